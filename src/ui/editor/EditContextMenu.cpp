/*
 * Replaces a text field's context menu with one that showMenu builds from six commands. Each
 * overload connects to customContextMenuRequested. When the menu is asked for, it reads the
 * field's current state to decide which commands are enabled, then passes the commands and the
 * click's global position on. showMenu adds one action per command, groups them with separators by
 * their index, and runs the menu with exec, which returns once it closes.
 */
#include "EditContextMenu.h"

#include "strings/LocalizationManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <functional>
#include <vector>

namespace tavilo {

namespace {

struct EditCommand {
    LK label;
    QKeySequence::StandardKey key;
    bool enabled;
    std::function<void()> run;
};

// The menu is a local parented to the field, so it is destroyed when exec returns; each command's
// run is connected with the field as context.
void showMenu(QWidget* field, const LocalizationManager& texts, const std::vector<EditCommand>& commands, QPoint globalPos)
{
    QMenu menu(field);
    // The separator indices assume the order in which both callers list the commands.
    for (size_t i = 0; i < commands.size(); ++i) {
        const EditCommand& command = commands[i];
        // Undo and redo, then cut, copy and paste, then select all, as Qt's own menu groups them.
        if (i == 2 || i == 5)
            menu.addSeparator();
        QAction* action = menu.addAction(QString::fromStdString(texts.text(command.label)));
        // Setting the standard key lets the menu show the shortcut in the platform's own form.
        action->setShortcut(QKeySequence(command.key));
        action->setEnabled(command.enabled);
        QObject::connect(action, &QAction::triggered, field, command.run);
    }
    menu.exec(globalPos);
}

bool clipboardHasText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // A missing clipboard, or one with no text, leaves Paste disabled.
    return clipboard && !clipboard->text().isEmpty();
}

} // namespace

void useTranslatedEditMenu(QLineEdit* field, const LocalizationManager& texts)
{
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    // texts is captured by reference, so it has to outlive the field; the connection ends with the
    // field.
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field, &texts](const QPoint& pos) {
        const bool editable = !field->isReadOnly();
        const bool selected = field->hasSelectedText();
        // Cut and copy are enabled only in Normal echo mode, so a field that masks its text, as
        // Password does, offers neither.
        showMenu(field, texts,
            {
                { LK::editUndo, QKeySequence::Undo, editable && field->isUndoAvailable(), [field] { field->undo(); } },
                { LK::editRedo, QKeySequence::Redo, editable && field->isRedoAvailable(), [field] { field->redo(); } },
                { LK::editCut, QKeySequence::Cut, editable && selected && field->echoMode() == QLineEdit::Normal,
                    [field] { field->cut(); } },
                { LK::editCopy, QKeySequence::Copy, selected && field->echoMode() == QLineEdit::Normal,
                    [field] { field->copy(); } },
                { LK::editPaste, QKeySequence::Paste, editable && clipboardHasText(), [field] { field->paste(); } },
                { LK::editSelectAll, QKeySequence::SelectAll, !field->text().isEmpty(), [field] { field->selectAll(); } },
            },
            field->mapToGlobal(pos));
    });
}

void useTranslatedEditMenu(QPlainTextEdit* field, const LocalizationManager& texts)
{
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates.
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field, &texts](const QPoint& pos) {
        const bool editable = !field->isReadOnly();
        const bool selected = field->textCursor().hasSelection();
        QTextDocument* document = field->document();
        // Here paste follows canPaste and undo and redo follow the document, as QPlainTextEdit
        // exposes them.
        showMenu(field, texts,
            {
                { LK::editUndo, QKeySequence::Undo, editable && document->isUndoAvailable(), [field] { field->undo(); } },
                { LK::editRedo, QKeySequence::Redo, editable && document->isRedoAvailable(), [field] { field->redo(); } },
                { LK::editCut, QKeySequence::Cut, editable && selected, [field] { field->cut(); } },
                { LK::editCopy, QKeySequence::Copy, selected, [field] { field->copy(); } },
                { LK::editPaste, QKeySequence::Paste, editable && field->canPaste(), [field] { field->paste(); } },
                { LK::editSelectAll, QKeySequence::SelectAll, !document->isEmpty(), [field] { field->selectAll(); } },
            },
            field->viewport()->mapToGlobal(pos));
    });
}

} // namespace tavilo
