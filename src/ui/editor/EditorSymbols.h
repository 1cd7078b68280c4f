#pragma once

#include <QIcon>

class QPainter;
class QPalette;
class QRectF;

namespace tavilo {

// The small symbols of the script editor, drawn in the palette's text colour so that they
// suit light and dark desktops alike. Icon themes are asked first where they have one.
enum class EditorSymbol { add, remove };

QIcon editorSymbol(EditorSymbol symbol, const QPalette& palette);

// The current prompter text's symbol: a dot with radio waves on both sides.
void drawBroadcastSymbol(QPainter& painter, const QRectF& box, const QColor& colour);

} // namespace tavilo
