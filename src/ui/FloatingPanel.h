#pragma once

#include "PanelWindow.h"

#include <QPoint>
#include <QRect>

namespace tavilo {

// The prompter as a dark rounded card above normal windows, which the speaker drags by its
// background and resizes from its edges and corners; its frame is kept in the settings.
class FloatingPanel final : public PanelWindow {
public:
    explicit FloatingPanel(AppDelegate& delegate, std::function<void()> quit = {});
    ~FloatingPanel() override;

protected:
    void paintDecoration(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeOnce();
    void persistFrame();

    bool m_suppressPersist = false;
    // A drag or resize this panel carries out itself, where the window manager would not.
    unsigned m_grabbedEdges = 0;
    bool m_dragging = false;
    QPoint m_pressPosition;
    QRect m_pressFrame;
};

} // namespace tavilo
