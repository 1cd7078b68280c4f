/*
 * Builds the script editor window and keeps it in step with m_editor, which the window asks for
 * the selection, the drafts, the alert and the file work. Widget signals pass edits and choices to
 * m_editor, and every change it reports runs refresh. refresh writes that state back into the
 * widgets with m_filling set, so their own change signals are ignored meanwhile. The m_shown
 * fields hold the last text exchanged with each field, so a field is rewritten only when
 * m_editor's value differs. Shortcuts are window-wide actions, and the file dialog and the alert
 * are modal to this window only.
 */
#include "ScriptEditorWindow.h"

#include "EditContextMenu.h"
#include "EditorSymbols.h"
#include "ScriptListDelegate.h"
#include "ui/KeptWindowFrame.h"
#include "ui/UiFont.h"
#include "ui/UiText.h"

#include "app/AppDelegate.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavilo {

namespace {

using RowKind = ScriptListDelegate::RowKind;



// The script is edited in the desktop's fixed-width font at the interface font's size.
QPlainTextEdit* scriptArea(const QWidget* window, const LocalizationManager& texts)
{
    auto* area = new QPlainTextEdit;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Takes the larger of the fixed font's size and the window's, so the script is never smaller
    // than the rest of the interface.
    font.setPointSizeF(std::max(font.pointSizeF(), window->font().pointSizeF()));
    area->setFont(font);
    // Tab moves on to the next control, so the keyboard can leave the text; scripts have no
    // use for tab characters typed by hand.
    area->setTabChangesFocus(true);
    useTranslatedEditMenu(area, texts);
    return area;
}

QLabel* syntaxHint(const QWidget* window)
{
    auto* hint = new QLabel;
    // 85% of the window font, in the placeholder colour, selectable but not editable.
    hint->setFont(scaledFont(window, 0.85));
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint->setWordWrap(true);
    return hint;
}

QString withShortcut(const std::string& text, const QKeySequence& shortcut)
{
    // The text, two spaces, then the shortcut in parentheses, written the way the platform writes
    // shortcuts.
    return qt(text) + QStringLiteral("  (") + shortcut.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

// The locale the dates are written in: the system's when it speaks the interface language,
// otherwise that language's usual one.
QLocale interfaceLocale(AppLanguage language)
{
    const QLocale system;
    // Any Chinese system locale is kept as it is; otherwise Simplified Chinese for China.
    if (language == AppLanguage::zhHans)
        return system.language() == QLocale::Chinese ? system
                                                     : QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    // Every language but zhHans takes the English path.
    return system.language() == QLocale::English ? system : QLocale(QLocale::English, QLocale::UnitedStates);
}

const QKeySequence kNewBlankKeys(Qt::CTRL | Qt::Key_N);
const QKeySequence kNewCueKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
const QKeySequence kImportKeys(Qt::CTRL | Qt::Key_O);
const QKeySequence kExportKeys(Qt::CTRL | Qt::Key_E);
const QKeySequence kSaveKeys(Qt::CTRL | Qt::Key_S);
// Return and the keypad's Enter are separate keys to Qt, so each needs its own sequence.
const QKeySequence kUseKeys(Qt::CTRL | Qt::Key_Return);
const QKeySequence kUseKeysKeypad(Qt::CTRL | Qt::Key_Enter);

} // namespace

ScriptEditorWindow::ScriptEditorWindow(AppDelegate& delegate, EditorFileOperations files, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_delegate(delegate)
    , m_editor(delegate.model(), delegate.library(), delegate.localization(), std::move(files))
{
    // The order matters: retitle and refresh at the end read widgets and actions made by
    // buildWidgets and buildActions, and the tab chain needs the widgets.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    buildWidgets();
    buildActions();
    setTabOrder();

    m_frame = new KeptWindowFrame(this, delegate.store(), kFrameKey, { kWidth, kHeight });
    m_frame->restore();

    m_subscriptions += delegate.localization().language().observeChanges([this](AppLanguage) { retitle(); });
    m_subscriptions += m_editor.changes().subscribe([this](Unit) { refresh(); });
    // Run once here so the window starts filled before any change is reported.
    retitle();
    refresh();
}

ScriptEditorWindow::~ScriptEditorWindow()
{
    // The widgets go first, while the editor they report to still exists.
    m_filling = true;
    delete m_splitter;
}

void ScriptEditorWindow::buildWidgets()
{
    const LocalizationManager& texts = m_delegate.localization();

    // Left: the list over a bar of buttons.
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("scriptList"));
    m_list->setItemDelegate(new ScriptListDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // The filter turns Delete in the list into deleting the selected script (eventFilter).
    m_list->installEventFilter(this);
    auto* current = new QListWidgetItem;
    current->setData(ScriptListDelegate::kindRole, static_cast<int>(RowKind::current));
    current->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* heading = new QListWidgetItem;
    heading->setData(ScriptListDelegate::kindRole, static_cast<int>(RowKind::heading));
    heading->setFlags(Qt::NoItemFlags);
    m_list->addItem(current);
    m_list->addItem(heading);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { takeSelectionFromList(); });

    m_new = new QToolButton;
    m_new->setObjectName(QStringLiteral("newScript"));
    // A click opens the menu of new-script actions at once; buildActions fills it.
    m_new->setPopupMode(QToolButton::InstantPopup);
    m_newMenu = new QMenu(m_new);
    m_new->setMenu(m_newMenu);
    m_delete = new QToolButton;
    m_delete->setObjectName(QStringLiteral("deleteScript"));
    connect(m_delete, &QToolButton::clicked, this, [this] { deleteSelected(); });
    m_import = new QPushButton;
    m_import->setObjectName(QStringLiteral("import"));
    connect(m_import, &QPushButton::clicked, this, [this] { chooseAndImport(); });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(6);
    bar->addWidget(m_new);
    bar->addWidget(m_delete);
    bar->addStretch(1);
    bar->addWidget(m_import);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* left = new QWidget;
    left->setMinimumWidth(210);
    left->setMaximumWidth(360);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(m_list, 1);
    leftColumn->addWidget(divider);
    leftColumn->addLayout(bar);

    // Right: one page for the current text, one for a saved script.
    auto* currentPage = new QWidget;
    auto* currentColumn = new QVBoxLayout(currentPage);
    currentColumn->setContentsMargins(14, 14, 14, 14);
    currentColumn->setSpacing(8);
    m_currentHeadline = new QLabel;
    m_currentHeadline->setFont(scaledFont(this, 1.15, QFont::DemiBold));
    m_currentText = scriptArea(this, texts);
    m_currentText->setObjectName(QStringLiteral("currentText"));
    // m_shownScript is updated before the editor hears of the text, so the refresh that follows
    // finds the same text and leaves the field, and its cursor, alone.
    connect(m_currentText, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        m_shownScript = m_currentText->toPlainText().toStdString();
        m_editor.setCurrentText(m_shownScript);
    });
    m_currentHint = syntaxHint(this);
    m_currentExport = new QPushButton;
    m_currentExport->setObjectName(QStringLiteral("currentExport"));
    connect(m_currentExport, &QPushButton::clicked, this, [this] { chooseAndExport(); });
    m_saveToLibrary = new QPushButton;
    m_saveToLibrary->setObjectName(QStringLiteral("saveToLibrary"));
    connect(m_saveToLibrary, &QPushButton::clicked, this, [this] { m_editor.saveCurrentToLibrary(); });
    auto* currentButtons = new QHBoxLayout;
    currentButtons->addStretch(1);
    currentButtons->addWidget(m_currentExport);
    currentButtons->addWidget(m_saveToLibrary);
    currentColumn->addWidget(m_currentHeadline);
    currentColumn->addWidget(m_currentText, 1);
    currentColumn->addWidget(m_currentHint);
    currentColumn->addLayout(currentButtons);

    auto* recordPage = new QWidget;
    auto* recordColumn = new QVBoxLayout(recordPage);
    recordColumn->setContentsMargins(14, 14, 14, 14);
    recordColumn->setSpacing(8);
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("title"));
    useTranslatedEditMenu(m_title, texts);
    // textEdited fires only for the user's edits, not for setText in refresh, so this handler
    // needs no m_filling check.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_shownTitle = text.toStdString();
        m_editor.setDraftTitle(m_shownTitle);
    });
    m_recordText = scriptArea(this, texts);
    m_recordText->setObjectName(QStringLiteral("recordText"));
    connect(m_recordText, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        m_shownContent = m_recordText->toPlainText().toStdString();
        m_editor.setDraftContent(m_shownContent);
    });
    m_recordHint = syntaxHint(this);
    m_recordExport = new QPushButton;
    m_recordExport->setObjectName(QStringLiteral("recordExport"));
    connect(m_recordExport, &QPushButton::clicked, this, [this] { chooseAndExport(); });
    m_useInPrompter = new QPushButton;
    m_useInPrompter->setObjectName(QStringLiteral("useInPrompter"));
    // Drawn as the default button: Return anywhere outside the text runs it (keyPressEvent).
    m_useInPrompter->setDefault(true);
    connect(m_useInPrompter, &QPushButton::clicked, this, [this] { m_editor.useInPrompter(); });
    auto* recordButtons = new QHBoxLayout;
    recordButtons->addStretch(1);
    recordButtons->addWidget(m_recordExport);
    recordButtons->addWidget(m_useInPrompter);
    recordColumn->addWidget(m_title);
    recordColumn->addWidget(m_recordText, 1);
    recordColumn->addWidget(m_recordHint);
    recordColumn->addLayout(recordButtons);

    m_panes = new QStackedWidget;
    m_panes->setMinimumWidth(460);
    // Page 0 shows the current text and page 1 a saved script; refresh picks a page by this index.
    m_panes->addWidget(currentPage);
    m_panes->addWidget(recordPage);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_panes);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The list starts 250 wide and the text pane takes the rest.
    m_splitter->setSizes({ 250, kWidth - 250 });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Drawn from the palette; changeEvent draws them again when the palette changes.
    m_new->setIcon(editorSymbol(EditorSymbol::add, palette()));
    m_delete->setIcon(editorSymbol(EditorSymbol::remove, palette()));
}

void ScriptEditorWindow::buildActions()
{
    // Every shortcut works anywhere in the window, so no action needs the mouse.
    auto windowAction = [this](const QKeySequence& keys, std::function<void()> run) {
        // Added to the window with window context, each action fires whichever child has focus.
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
        return action;
    };
    m_newBlank = windowAction(kNewBlankKeys, [this] { newScript(false); });
    m_newCue = windowAction(kNewCueKeys, [this] { newScript(true); });
    m_newMenu->addAction(m_newBlank);
    m_newMenu->addAction(m_newCue);
    windowAction(kImportKeys, [this] { chooseAndImport(); });
    windowAction(kExportKeys, [this] { chooseAndExport(); });
    windowAction(kSaveKeys, [this] {
        // The shortcut fires even when the button is disabled, so the state is checked here.
        if (m_editor.actionStates().saveToLibrary)
            m_editor.saveCurrentToLibrary();
    });
    // In the text Return starts a new line; Ctrl+Return uses the script from there.
    windowAction(kUseKeys, [this] { m_editor.useInPrompter(); });
    windowAction(kUseKeysKeypad, [this] { m_editor.useInPrompter(); });
    // Ctrl+W closes on every desktop, whatever the platform's own close keys are.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& keys : { QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape) }) {
        if (!closeKeys.contains(keys))
            closeKeys.append(keys);
    }
    // The loop leaves at least two sequences, so front() always exists; it becomes the primary
    // shortcut and setShortcuts then installs the whole list.
    auto* closing = windowAction(closeKeys.front(), [this] { close(); });
    closing->setShortcuts(closeKeys);
}

void ScriptEditorWindow::setTabOrder()
{
    const QWidget* chain[] = { m_list, m_new, m_delete, m_import, m_currentText, m_currentExport, m_saveToLibrary,
        m_title, m_recordText, m_recordExport, m_useInPrompter };
    // Links each widget to the next; widgets on the hidden page are passed over, since Qt gives no
    // focus to hidden widgets.
    for (size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
}

void ScriptEditorWindow::open()
{
    show();
    raise();
    activateWindow();
    // Focus goes to the list only when nothing in the window had it, so reopening keeps the last
    // focused control.
    if (!focusWidget())
        m_list->setFocus(Qt::ActiveWindowFocusReason);
}

void ScriptEditorWindow::retitle()
{
    const LocalizationManager& texts = m_delegate.localization();
    setWindowTitle(qt(texts.text(LK::winScriptEditorTitle)));
    // Rows 0 and 1 are the fixed current and heading rows made in buildWidgets.
    m_list->item(0)->setText(qt(texts.text(LK::libCurrent)));
    m_list->item(1)->setText(qt(texts.text(LK::libSavedRecords)));
    m_list->setAccessibleName(qt(texts.text(LK::libScripts)));

    m_new->setToolTip(qt(texts.text(LK::libNewScript)));
    m_new->setAccessibleName(qt(texts.text(LK::libNewScript)));
    m_newBlank->setText(qt(texts.text(LK::libNewBlank)));
    m_newCue->setText(qt(texts.text(LK::libNewCue)));
    // The tooltip names Delete, which eventFilter handles in the list.
    m_delete->setToolTip(withShortcut(texts.text(LK::libDelete), QKeySequence(Qt::Key_Delete)));
    m_delete->setAccessibleName(qt(texts.text(LK::libDelete)));
    m_import->setText(qt(texts.text(LK::edImport)));
    m_import->setToolTip(withShortcut(texts.text(LK::edImport), kImportKeys));

    m_currentHeadline->setText(qt(texts.text(LK::libCurrent)));
    m_currentText->setAccessibleName(qt(texts.text(LK::libCurrent)));
    m_currentHint->setText(qt(texts.text(LK::cueSyntaxHint)));
    m_recordHint->setText(qt(texts.text(LK::cueSyntaxHint)));
    for (QPushButton* button : { m_currentExport, m_recordExport }) {
        button->setText(qt(texts.text(LK::edExport)));
        button->setToolTip(withShortcut(texts.text(LK::edExport), kExportKeys));
    }
    m_saveToLibrary->setText(qt(texts.text(LK::libSaveToLibrary)));
    m_saveToLibrary->setToolTip(withShortcut(texts.text(LK::libSaveToLibrary), kSaveKeys));
    m_title->setPlaceholderText(qt(texts.text(LK::libTitle)));
    m_title->setAccessibleName(qt(texts.text(LK::libTitle)));
    m_useInPrompter->setText(qt(texts.text(LK::libUseInPrompter)));
    // The bare Return named here is the one keyPressEvent handles.
    m_useInPrompter->setToolTip(withShortcut(texts.text(LK::libUseInPrompter), QKeySequence(Qt::Key_Return)));
    // An open alert takes its texts afresh from m_editor, so it follows the language change too.
    if (m_alert)
        showAlert();
}

void ScriptEditorWindow::refresh()
{
    // While m_filling is set, the text and selection handlers ignore the signals that the writes
    // below cause.
    m_filling = true;
    refreshList();
    const bool record = m_editor.pane() == EditorPane::record;
    m_panes->setCurrentIndex(record ? 1 : 0);

    const std::string& script = m_delegate.model().script();
    // Each field is rewritten only when its source differs from what it last showed, so a refresh
    // caused by typing leaves text and cursor in place.
    if (script != m_shownScript) {
        m_shownScript = script;
        m_currentText->setPlainText(qt(script));
    }
    if (m_editor.draftTitle() != m_shownTitle) {
        m_shownTitle = m_editor.draftTitle();
        m_title->setText(qt(m_shownTitle));
    }
    if (m_editor.draftContent() != m_shownContent) {
        m_shownContent = m_editor.draftContent();
        m_recordText->setPlainText(qt(m_shownContent));
    }
    m_filling = false;

    const EditorActionStates states = m_editor.actionStates();
    m_delete->setEnabled(states.deleteScript);
    m_currentExport->setEnabled(states.exportText);
    m_recordExport->setEnabled(states.exportText);
    m_saveToLibrary->setEnabled(states.saveToLibrary);
    m_useInPrompter->setEnabled(states.useInPrompter);

    // Import and export run in the background; the window stays usable meanwhile.
    if (m_editor.fileOperationsRunning() > 0)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // Shows, updates or closes the alert to match m_editor.
    showAlert();
}

void ScriptEditorWindow::refreshList()
{
    const std::vector<EditorListRow> rows = m_editor.rows();
    // The scripts count as the same when the list has the two fixed rows plus one per record and
    // each record row holds the matching id in order; three records need five rows.
    bool sameScripts = m_list->count() == static_cast<int>(rows.size()) + 2;
    for (size_t i = 0; sameScripts && i < rows.size(); ++i)
        sameScripts = m_list->item(static_cast<int>(i) + 2)->data(ScriptListDelegate::recordIdRole).toString()
            == qt(rows[i].id.toString());
    // Typing changes one row's texts in place; only a script added or removed anywhere
    // rebuilds the rows.
    if (!sameScripts) {
        // takeItem hands the item back, so it is deleted here; removal stops at the two fixed
        // rows.
        while (m_list->count() > 2)
            delete m_list->takeItem(2);
        for (const EditorListRow& row : rows) {
            auto* item = new QListWidgetItem;
            item->setData(ScriptListDelegate::kindRole, static_cast<int>(RowKind::record));
            item->setData(ScriptListDelegate::recordIdRole, qt(row.id.toString()));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_list->addItem(item);
        }
    }
    // Texts, badges and dates are written to every row on each refresh, whether or not the rows
    // were rebuilt.
    for (size_t i = 0; i < rows.size(); ++i) {
        QListWidgetItem* item = m_list->item(static_cast<int>(i) + 2);
        const EditorListRow& row = rows[i];
        item->setText(qt(row.title));
        item->setData(ScriptListDelegate::badgeRole, qt(row.badge));
        item->setData(ScriptListDelegate::isCueRole, row.isCue);
        const QString updated = dateText(row.updatedAt);
        item->setData(ScriptListDelegate::updatedRole, updated);
        item->setToolTip(qt(row.title) + QLatin1Char('\n') + updated);
        // The accessible text joins title, badge and date with commas for screen readers.
        item->setData(Qt::AccessibleTextRole, qt(row.title) + QStringLiteral(", ") + qt(row.badge) + QStringLiteral(", ") + updated);
    }
    showSelectionInList();
}

void ScriptEditorWindow::showSelectionInList()
{
    const auto& selection = m_editor.selection();
    QListWidgetItem* target = nullptr;
    // No selection, or a record id not in the list, leaves target null and clears the list's
    // selection.
    if (selection && selection->isCurrent()) {
        target = m_list->item(0);
    } else if (selection) {
        const QString id = qt(selection->recordID->toString());
        for (int i = 2; i < m_list->count() && !target; ++i) {
            if (m_list->item(i)->data(ScriptListDelegate::recordIdRole).toString() == id)
                target = m_list->item(i);
        }
    }
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!target) {
        if (!selected.isEmpty())
            m_list->clearSelection();
        return;
    }
    // The target is already the only selected row, so there is nothing to change or scroll.
    if (selected.size() == 1 && selected.front() == target)
        return;
    // This emits itemSelectionChanged, which takeSelectionFromList ignores because refresh holds
    // m_filling.
    m_list->setCurrentItem(target);
    m_list->scrollToItem(target);
}

void ScriptEditorWindow::takeSelectionFromList()
{
    if (m_filling)
        return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // An emptied selection deselects in m_editor as well.
    if (selected.isEmpty()) {
        m_editor.select(std::nullopt);
        return;
    }
    const QListWidgetItem* item = selected.front();
    if (static_cast<RowKind>(item->data(ScriptListDelegate::kindRole).toInt()) == RowKind::current) {
        m_editor.select(EditorSelection::current());
        return;
    }
    // A row whose id does not parse changes nothing; the heading row cannot be selected, having no
    // flags.
    if (auto id = Uuid::fromString(item->data(ScriptListDelegate::recordIdRole).toString().toStdString()))
        m_editor.select(EditorSelection::record(*id));
}

void ScriptEditorWindow::showAlert()
{
    const std::optional<EditorAlert> alert = m_editor.alert();
    // With no alert, any open box is closed.
    if (!alert) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (!m_alert) {
        // Made once and reused: later calls only update its texts. It is window-modal and opened
        // with open(), so nothing here waits for it.
        m_alert = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, this);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setWindowModality(Qt::WindowModal);
        // Its one button is both default and escape, so Return and Escape both dismiss the box.
        QPushButton* ok = m_alert->addButton(QString(), QMessageBox::RejectRole);
        m_alert->setDefaultButton(ok);
        m_alert->setEscapeButton(ok);
        // Whichever way the box ends, m_alert is cleared before m_editor hears of the dismissal.
        connect(m_alert, &QMessageBox::finished, this, [this] {
            m_alert = nullptr;
            m_editor.dismissAlert();
        });
        m_alert->open();
    }
    m_alert->setWindowTitle(qt(alert->title));
    // The title also serves as the main text, with the message as the detail beneath it.
    m_alert->setText(qt(alert->title));
    m_alert->setInformativeText(qt(alert->message));
    if (!m_alert->buttons().isEmpty())
        m_alert->buttons().front()->setText(qt(alert->button));
}

void ScriptEditorWindow::newScript(bool fromCueTemplate)
{
    if (fromCueTemplate)
        m_editor.newCueScript();
    else
        m_editor.newBlankScript();
    // Ready to name it.
    m_title->setFocus(Qt::ShortcutFocusReason);
    m_title->selectAll();
}

void ScriptEditorWindow::deleteSelected()
{
    m_editor.deleteSelected();
}

void ScriptEditorWindow::chooseAndImport()
{
    // When m_chooseFile is set it supplies the path in place of the dialog; an empty result does
    // nothing.
    const auto document = m_chooseFile ? m_chooseFile(FileDialogKind::import) : chooseWithDialog(FileDialogKind::import);
    if (document)
        m_editor.importDocument(*document);
}

void ScriptEditorWindow::chooseAndExport()
{
    // The shortcut reaches here even when export is disabled, so the state is checked before any
    // dialog opens.
    if (!m_editor.actionStates().exportText)
        return;
    const auto destination
        = m_chooseFile ? m_chooseFile(FileDialogKind::exportTo) : chooseWithDialog(FileDialogKind::exportTo);
    if (destination)
        m_editor.exportDocument(*destination);
}

std::optional<std::filesystem::path> ScriptEditorWindow::chooseWithDialog(FileDialogKind kind)
{
    const LocalizationManager& texts = m_delegate.localization();
    // The first dialog opens in Documents when that folder exists, else in the home folder; later
    // ones open where the last file was chosen.
    if (m_lastFolder.isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        m_lastFolder = QDir(documents).exists() ? documents : QDir::homePath();
    }
    QFileDialog dialog(this);
    // Over this window only: the prompter panels go on working meanwhile.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setDirectory(m_lastFolder);
    if (kind == FileDialogKind::import) {
        // Any file: the reader decides by the extension and falls back to reading text.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setWindowTitle(qt(texts.text(LK::panelImportMsg)));
        dialog.setLabelText(QFileDialog::Accept, qt(texts.text(LK::panelImport)));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({ QStringLiteral("TXT (*.txt)"), QStringLiteral("Markdown (*.md)"),
            QStringLiteral("RTF (*.rtf)"), QStringLiteral("DOCX (*.docx)"), QStringLiteral("ODT (*.odt)") });
        dialog.selectFile(QStringLiteral("script.txt"));
        dialog.setWindowTitle(qt(texts.text(LK::panelExportMsg)));
        dialog.setLabelText(QFileDialog::Accept, qt(texts.text(LK::panelExport)));
    }
    // Cancelled, or accepted with no file: no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    m_lastFolder = QFileInfo(chosen).absolutePath();
    // encodeName converts to the file system's encoding, so the path names the same file on disk.
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}

QString ScriptEditorWindow::dateText(const Date& date) const
{
    // The locale follows the interface language, not only the system's.
    const QLocale locale = interfaceLocale(m_delegate.localization().currentLanguage());
    // unixSeconds is a double in seconds; for example 1.5 becomes 1500 milliseconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0));
    // Year, short month, day, then the locale's short time (with its AM/PM marker where it
    // uses one).
    const QString day = locale.language() == QLocale::Chinese ? QStringLiteral("yyyy年M月d日") : QStringLiteral("MMM d, yyyy");
    return locale.toString(when, day + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat));
}

void ScriptEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // Return that no control took (the text area takes it for a new line) is the default
    // button's: use the saved script in the prompter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Any modifier other than the keypad flag lets the event through, so Ctrl+Return goes to its
    // action; while use in prompter is disabled, Return passes on too.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && m_editor.actionStates().useInPrompter) {
        m_editor.useInPrompter();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ScriptEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Delete counts; the event is consumed so the list does not also see it.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScriptEditorWindow::changeEvent(QEvent* event)
{
    // A palette or style change redraws both icons in the new colours.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_new) {
        m_new->setIcon(editorSymbol(EditorSymbol::add, palette()));
        m_delete->setIcon(editorSymbol(EditorSymbol::remove, palette()));
    }
    QWidget::changeEvent(event);
}

} // namespace tavilo
