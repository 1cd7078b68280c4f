#pragma once

class QLineEdit;
class QPlainTextEdit;

namespace tavilo {

class LocalizationManager;

// Gives a text field a right-click menu with undo, redo, cut, copy, paste and select all in the
// interface language, in place of Qt's own menu, whose texts follow the system's language
// rather than the one chosen in Tavilo. The texts are looked up when the menu opens.
void useTranslatedEditMenu(QLineEdit* field, const LocalizationManager& texts);
void useTranslatedEditMenu(QPlainTextEdit* field, const LocalizationManager& texts);

} // namespace tavilo
