// The script editor window offscreen, driven by keys delivered the way the window system
// delivers them (so shortcuts and focus behave as for a person at the keyboard).

#include "ui/editor/ScriptEditorWindow.h"

#include "PanelWorld.h"
#include "app/FakeEditorFiles.h"
#include "base/ScriptLimit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>

using namespace tavilo;

namespace {

class ScriptEditorWindowTest : public PanelWorld {
protected:
    // The window gets this fake's operations; each import or export lands in its imports or
    // exports list and only finishes when a test calls answerImport or answerExport.
    FakeEditorFiles files;
    // Every file dialog kind the window asked the chooser for, in the order asked.
    std::vector<ScriptEditorWindow::FileDialogKind> asked;
    // What the chooser hands back; it starts as std::nullopt, which the window takes as a
    // cancelled dialog, so no file operation starts until a test sets a path.
    std::optional<std::filesystem::path> answer;

    // English from the start lets each test compare the English texts; the tests that check
    // Chinese switch the language later, on a window that is already open.
    ScriptEditorWindowTest() { app.localization().setLanguage(AppLanguage::en); }

    // The chooser is installed before open, so every dialog the window asks for from the start is
    // recorded; processEvents then runs what opening left pending, before the test reads sizes,
    // rows or focus.
    std::unique_ptr<ScriptEditorWindow> openWindow()
    {
        auto window = std::make_unique<ScriptEditorWindow>(app, files.operations());
        window->setFileChooser([this](ScriptEditorWindow::FileDialogKind kind) {
            asked.push_back(kind);
            return answer;
        });
        window->open();
        QApplication::processEvents();
        return window;
    }

    // Finds a descendant by object name; a missing one is reported as a failure with its name, and
    // nullptr comes back.
    template<typename T>
    static T* child(const QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // A key pressed and released on the focused widget, through the application's shortcut
    // handling first, as a key from the keyboard goes.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text)); }

    // processEvents lets the focus change take effect before the check; as with any gtest ASSERT
    // in a void helper, a failure ends only this helper, not the calling test.
    static void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(widget->hasFocus());
    }

    // Row texts top to bottom, including the two fixed rows for the current prompter text and the
    // saved-scripts heading, ahead of the saved scripts.
    static std::vector<std::string> rowTexts(const QListWidget& list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.item(i)->text().toStdString());
        return texts;
    }
};

} // namespace

// The inner scope destroys the first window before the second opens, so the geometry check at the
// end shows the size and place outliving the window that had them.
TEST_F(ScriptEditorWindowTest, OpensAtItsSizeKeepsItsFrameAndFollowsTheLanguage)
{
    {
        auto window = openWindow();
        EXPECT_EQ(window->size(), QSize(880, 600));
        EXPECT_EQ(window->minimumSize(), QSize(780, 500));
        EXPECT_EQ(window->windowTitle().toStdString(), "Tavilo Script Editor");
        EXPECT_EQ(child<QPushButton>(*window, "import")->text().toStdString(), "Import...");
        window->setGeometry(100, 80, 900, 640);
    }
    auto again = openWindow();
    EXPECT_EQ(again->geometry(), QRect(100, 80, 900, 640));

    // Switching the language on the open window changes its title, buttons and fixed list rows
    // without reopening it.
    app.localization().setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(again->windowTitle().toStdString(), "澜屿 · 脚本编辑器");
    EXPECT_EQ(child<QPushButton>(*again, "import")->text().toStdString(), "导入…");
    EXPECT_EQ(child<QPushButton>(*again, "saveToLibrary")->text().toStdString(), "保存到脚本库");
    EXPECT_EQ(rowTexts(*child<QListWidget>(*again, "scriptList")),
        (std::vector<std::string> { "当前提词内容", "已保存的脚本" }));
}

TEST_F(ScriptEditorWindowTest, TypingInASavedScriptWritesTheLibraryAndTheRowFollows)
{
    const Uuid talk = app.library().add("Talk", "Hello");
    app.library().add("Toast", "Cheers");
    app.model().script = "Prompter text";
    auto window = openWindow();
    auto* list = child<QListWidget>(*window, "scriptList");
    EXPECT_EQ(rowTexts(*list), (std::vector<std::string> { "Current prompter text", "Saved scripts", "Toast", "Talk" }));

    // Row 3 is Talk: rows 0 and 1 are fixed, and Toast, added after Talk, lists above it.
    list->setCurrentRow(3);
    EXPECT_EQ(window->editor().selection(), EditorSelection::record(talk));
    auto* title = child<QLineEdit>(*window, "title");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text().toStdString(), "Talk");
    QListWidgetItem* row = list->item(3);

    focus(title);
    // End then "s!" turns "Talk" into "Talks!"; the library title changes as the keys arrive, not
    // on leaving the field.
    press(Qt::Key_End);
    type("s!");
    EXPECT_EQ(app.library().title(talk), "Talks!");
    EXPECT_EQ(list->item(3), row); // changed in place, not rebuilt
    EXPECT_EQ(row->text().toStdString(), "Talks!");

    focus(child<QPlainTextEdit>(*window, "recordText"));
    // Ctrl+End moves the text cursor to the very end, so the typed text is appended to "Hello".
    press(Qt::Key_End, Qt::ControlModifier);
    type(" all");
    EXPECT_EQ(app.library().content(talk), "Hello all");
    EXPECT_EQ(app.model().script(), "Prompter text"); // the prompter is untouched
}

TEST_F(ScriptEditorWindowTest, DeleteAfterTheListHasFocusRemovesTheSelectedScript)
{
    app.library().add("Talk", "Hello");
    const Uuid toast = app.library().add("Toast", "Cheers");
    auto window = openWindow();
    auto* list = child<QListWidget>(*window, "scriptList");

    // Delete in the title field edits the title; it deletes no script.
    list->setCurrentRow(3);
    // Home then Delete removes the leading "T", leaving "alk"; items() lists Toast first, so index
    // 1 is Talk.
    focus(child<QLineEdit>(*window, "title"));
    press(Qt::Key_Home);
    press(Qt::Key_Delete);
    EXPECT_EQ(app.library().items().size(), 2u);
    EXPECT_EQ(app.library().items()[1].title, "alk");

    focus(list);
    press(Qt::Key_Up); // from Talk to Toast
    EXPECT_EQ(window->editor().selection(), EditorSelection::record(toast));
    // Deleting the selected saved script moves the selection to the current prompter text in row
    // 0, whose text field is then shown.
    press(Qt::Key_Delete);
    ASSERT_EQ(app.library().items().size(), 1u);
    EXPECT_EQ(app.library().items()[0].title, "alk");
    EXPECT_EQ(window->editor().selection(), EditorSelection::current());
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(child<QPlainTextEdit>(*window, "currentText")->isVisible());

    // With the current text selected Delete removes nothing.
    press(Qt::Key_Delete);
    EXPECT_EQ(app.library().items().size(), 1u);
}

TEST_F(ScriptEditorWindowTest, ReturnUsesTheSavedScriptInThePrompterExceptInsideTheText)
{
    const Uuid talk = app.library().add("Talk", "Hello there");
    auto window = openWindow();
    auto* list = child<QListWidget>(*window, "scriptList");
    list->setCurrentRow(2);

    focus(child<QPlainTextEdit>(*window, "recordText"));
    // The text cursor starts at the beginning, so Return inserts a line break before "Hello there"
    // rather than loading the script.
    press(Qt::Key_Return);
    EXPECT_NE(app.model().activeScriptID(), talk);
    EXPECT_EQ(app.library().content(talk), "\nHello there"); // a new line at the cursor

    // Ctrl+Return works inside the text, making Talk the prompter's active script with its edited
    // content.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(app.model().activeScriptID(), talk);
    EXPECT_EQ(app.model().script(), "\nHello there");

    // The prompter now shows other text; Return on the list must load Talk again.
    app.model().pasteScript("Something else");
    focus(list);
    press(Qt::Key_Return);
    EXPECT_EQ(app.model().script(), "\nHello there");
    EXPECT_EQ(app.model().activeScriptID(), talk);
    EXPECT_TRUE(window->isVisible()); // the window stays open
}

TEST_F(ScriptEditorWindowTest, EveryActionHasAKeyAndTabReachesTheButtons)
{
    app.model().script = "My talk";
    auto window = openWindow();
    auto* list = child<QListWidget>(*window, "scriptList");
    auto* title = child<QLineEdit>(*window, "title");

    // The new script's title field gets focus with the whole title selected, so typing replaces
    // it.
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(app.library().items().size(), 1u);
    EXPECT_EQ(app.library().items()[0].title, "Untitled script");
    EXPECT_TRUE(title->hasFocus());
    EXPECT_EQ(title->selectedText(), "Untitled script");

    // The example script is added first in the library and so takes row 2, right below the two
    // fixed rows.
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(app.library().items().size(), 2u);
    EXPECT_EQ(app.library().items()[0].title, "Cue example");
    EXPECT_EQ(list->item(2)->data(Qt::UserRole + 3).toString().toStdString(), "Cue");

    list->setCurrentRow(0);
    focus(child<QPlainTextEdit>(*window, "currentText"));
    // Ctrl+S with the current text selected saves a copy of the prompter text as a new library
    // script.
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(app.library().items().size(), 3u);
    EXPECT_EQ(app.library().items()[0].content, app.model().script());

    // Tab from the list: the new-script menu, delete (a saved script is selected), import,
    // then the editor's fields and buttons.
    focus(list);
    std::vector<std::string> chain;
    // Six Tabs, noting the object name of each widget that gets focus.
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        chain.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(chain,
        (std::vector<std::string> { "newScript", "deleteScript", "import", "title", "recordText", "recordExport" }));

    // answer is still std::nullopt here, so both dialogs come back cancelled and only the kinds
    // they asked for are recorded.
    press(Qt::Key_O, Qt::ControlModifier);
    press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(asked,
        (std::vector { ScriptEditorWindow::FileDialogKind::import, ScriptEditorWindow::FileDialogKind::exportTo }));

    // Ctrl+W hides the window rather than destroying it; the test still holds it.
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ScriptEditorWindowTest, ImportAndExportGoThroughTheChosenFileAndFailuresShowTheAlert)
{
    const Uuid talk = app.library().add("Talk", "Saved text");
    auto window = openWindow();
    auto* list = child<QListWidget>(*window, "scriptList");
    list->setCurrentRow(2);

    // Set before the click, because the chooser returns answer synchronously when the import
    // button asks.
    answer = "/docs/talk.docx";
    child<QPushButton>(*window, "import")->click();
    ASSERT_EQ(files.imports.size(), 1u);
    EXPECT_EQ(files.imports.front().document, "/docs/talk.docx");
    // The imported text replaces the current prompter text and the selection moves to row 0.
    files.answerImport({ .text = "Imported words" });
    EXPECT_EQ(child<QPlainTextEdit>(*window, "currentText")->toPlainText().toStdString(), "Imported words");
    EXPECT_EQ(list->currentRow(), 0);

    list->setCurrentRow(2);
    answer = "/out/talk.pdf";
    child<QPushButton>(*window, "recordExport")->click();
    ASSERT_EQ(files.exports.size(), 1u);
    EXPECT_EQ(files.exports.front().text, "Saved text");
    EXPECT_EQ(files.exports.front().destination, "/out/talk.pdf");
    // The failure message becomes the alert's informative text under a fixed heading.
    files.answerExport("Export format .pdf is not supported.");
    QMessageBox* alert = window->alertBox();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text().toStdString(), "File Operation Failed");
    EXPECT_EQ(alert->informativeText().toStdString(), "Export format .pdf is not supported.");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text().toStdString(), "OK");
    // processEvents after OK lets the window close the alert and clear the editor's alert state
    // together.
    alert->buttons().front()->click();
    QApplication::processEvents();
    EXPECT_FALSE(window->alertBox());
    EXPECT_FALSE(window->editor().alert());

    // A cancelled dialog does nothing.
    answer = std::nullopt;
    child<QPushButton>(*window, "recordExport")->click();
    EXPECT_TRUE(files.exports.empty());
    EXPECT_EQ(app.library().content(talk), "Saved text");
}

TEST_F(ScriptEditorWindowTest, APasteLongerThanAScriptMayBeIsTakenBackAndTheAlertSaysWhy)
{
    app.model().script = "Prompter text";
    auto window = openWindow();
    auto* text = child<QPlainTextEdit>(*window, "currentText");
    // Each line is 63 characters plus a newline, 64 bytes; kMaxScriptBytes / 64 + 1 lines always
    // exceed the limit, e.g. a limit of 640 bytes gives 11 lines, 704 bytes.
    const QString line = QString(63, QLatin1Char('x')) + QLatin1Char('\n');
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(line.repeated(static_cast<qsizetype>(kMaxScriptBytes / 64) + 1));
    // processEvents lets the window take the paste back and show its alert.
    QApplication::processEvents();
    EXPECT_EQ(text->toPlainText().toStdString(), "Prompter text");
    EXPECT_EQ(app.model().script(), "Prompter text");
    QMessageBox* alert = window->alertBox();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text().toStdString(), "Text Too Long");
    EXPECT_EQ(alert->informativeText().toStdString(), "A script can hold at most 16 MB of text.");
}

TEST_F(ScriptEditorWindowTest, TextFieldsOfferTheEditMenuInTheInterfaceLanguage)
{
    app.library().add("Talk", "Hello");
    auto window = openWindow();
    child<QListWidget>(*window, "scriptList")->setCurrentRow(2);
    // Empty strings stand for menu separators.
    const struct {
        AppLanguage language;
        std::vector<std::string> entries;
    } cases[] = {
        { AppLanguage::en, { "Undo", "Redo", "", "Cut", "Copy", "Paste", "", "Select All" } },
        { AppLanguage::zhHans, { "撤销", "重做", "", "剪切", "复制", "粘贴", "", "全选" } },
    };
    for (const auto& c : cases) {
        app.localization().setLanguage(c.language);
        for (const char* field : { "title", "recordText" }) {
            SCOPED_TRACE(field);
            std::vector<std::string> shown;
            // The zero-delay timer runs only once Qt processes events while the menu is up; it
            // reads the active popup, records each entry with separators as empty strings, and
            // closes the menu so the request returns. Without a popup it records nothing and the
            // comparison fails.
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (const QAction* action : menu->actions())
                    shown.push_back(action->isSeparator() ? "" : action->text().toStdString());
                menu->close();
            });
            auto* widget = window->findChild<QWidget*>(QString::fromLatin1(field));
            // Emitting the signal directly stands in for a right click at (5, 5), without a real
            // mouse event.
            emit widget->customContextMenuRequested(QPoint(5, 5));
            EXPECT_EQ(shown, c.entries);
        }
    }
}
