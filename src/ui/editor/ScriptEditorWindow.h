#pragma once

#include "app/EditorFileOperations.h"
#include "app/ScriptEditorModel.h"
#include "base/Subscription.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace tavilo {

class AppDelegate;
class KeptWindowFrame;

// The script editor: on the left the current prompter text and the saved scripts, with
// buttons for a new script, delete and import; on the right the editor of the selected entry,
// with export, save to library (the current text) and use in prompter (a saved script, also
// on Return). Closing only hides it, so it opens again as it was left.
class ScriptEditorWindow final : public QWidget {
public:
    static constexpr const char* kFrameKey = "TaviloScriptEditorWindow";
    static constexpr int kWidth = 880;
    static constexpr int kHeight = 600;
    static constexpr int kMinimumWidth = 780;
    static constexpr int kMinimumHeight = 500;

    enum class FileDialogKind : std::uint8_t { import, exportTo };
    // Asks the person for a document to import or a destination to export to; none when they
    // cancel.
    using FileChooser = std::function<std::optional<std::filesystem::path>(FileDialogKind)>;

    ScriptEditorWindow(AppDelegate& delegate, EditorFileOperations files, QWidget* parent = nullptr);
    ~ScriptEditorWindow() override;

    // Shows the window in front, with the keyboard focus.
    void open();

    void setFileOperations(EditorFileOperations files) { m_editor.setFileOperations(std::move(files)); }
    // The window's own file dialogs unless replaced (for tests).
    void setFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }

    // What the import and export buttons do: ask for a file, then hand it to the editor.
    void chooseAndImport();
    void chooseAndExport();

    ScriptEditorModel& editor() { return m_editor; }
    // The failure alert while it shows.
    QMessageBox* alertBox() const { return m_alert.data(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWidgets();
    void buildActions();
    void setTabOrder();
    void retitle();
    void refresh();
    void refreshList();
    void showSelectionInList();
    void takeSelectionFromList();
    void showAlert();
    void newScript(bool fromCueTemplate);
    void deleteSelected();
    std::optional<std::filesystem::path> chooseWithDialog(FileDialogKind kind);
    QString dateText(const Date& date) const;

    AppDelegate& m_delegate;
    ScriptEditorModel m_editor;
    FileChooser m_chooseFile;
    KeptWindowFrame* m_frame = nullptr;
    QString m_lastFolder;

    QSplitter* m_splitter = nullptr;
    QListWidget* m_list = nullptr;
    QToolButton* m_new = nullptr;
    QMenu* m_newMenu = nullptr;
    QAction* m_newBlank = nullptr;
    QAction* m_newCue = nullptr;
    QToolButton* m_delete = nullptr;
    QPushButton* m_import = nullptr;
    QStackedWidget* m_panes = nullptr;
    // The current text's pane.
    QLabel* m_currentHeadline = nullptr;
    QPlainTextEdit* m_currentText = nullptr;
    QLabel* m_currentHint = nullptr;
    QPushButton* m_currentExport = nullptr;
    QPushButton* m_saveToLibrary = nullptr;
    // A saved script's pane.
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_recordText = nullptr;
    QLabel* m_recordHint = nullptr;
    QPushButton* m_recordExport = nullptr;
    QPushButton* m_useInPrompter = nullptr;
    QPointer<QMessageBox> m_alert;

    // The texts last put into or taken from the fields. Comparing the model with these, not
    // with what a field hands back (which may differ in its line breaks), keeps a field from
    // being refilled, and its cursor moved, while the person types.
    std::string m_shownScript;
    std::string m_shownTitle;
    std::string m_shownContent;
    // Set while the window itself fills the fields or the list.
    bool m_filling = false;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
