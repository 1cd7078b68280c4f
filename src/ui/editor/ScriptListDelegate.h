#pragma once

#include <QStyledItemDelegate>

namespace tavilo {

// The rows of the editor's list: the current prompter text with its symbol, the heading of
// the saved scripts, and a saved script with its title, its cue or read badge and the time it
// was last changed under them. The data sit in the item under the roles below.
class ScriptListDelegate final : public QStyledItemDelegate {
public:
    enum class RowKind { current, heading, record };
    enum Role {
        kindRole = Qt::UserRole + 1, // RowKind as int
        recordIdRole, // the saved script's id as text
        badgeRole, // the badge's text
        isCueRole, // bool: the script has an outline
        updatedRole, // the date and time as shown
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The colour of the cue badge, on any palette.
    static QColor cueColour();
};

} // namespace tavilo
