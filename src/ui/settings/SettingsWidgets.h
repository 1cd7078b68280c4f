#pragma once

#include "base/MainLoop.h"
#include "core/SpringValue.h"
#include "desktop/SettingsCenter.h"
#include "desktop/SettingsPreview.h"

#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tavilo {

// The settings pages' layout blocks, in the desktop's own style and palette.

// A card: a group box whose rows stack 12 points apart.
class SettingsCardBox final : public QGroupBox {
public:
    SettingsCardBox();
    void addRow(QWidget* row);

private:
    QVBoxLayout* m_rows;
};

// A row: the title in a 150-point column, then the control, then free space.
class SettingsRow final : public QWidget {
public:
    static constexpr int kTitleWidth = 150;
    SettingsRow(QLabel* title, QWidget* control);
};

// A slider row: the title in a 150-point column, the slider, and its value in a 56-point
// column aligned right.
class SettingsSliderRow final : public QWidget {
public:
    static constexpr int kValueWidth = 56;
    SettingsSliderRow(QLabel* title, QWidget* slider, QLabel* value);
};

// One of the two display mode cards: selectable, with the mode's drawn symbol, title and
// description, tinted with the accent colour while selected.
class DisplayModeCardButton final : public QPushButton {
public:
    explicit DisplayModeCardButton(bool notch);
    void setTexts(const QString& title, const QString& description);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_notch;
    QString m_title;
    QString m_description;
};

// A segmented picker: one checkable button per option side by side, at most one checked (none
// when the stored value is none of the options). Each segment takes Tab; the arrow keys move
// the choice to the neighbouring segment, as in a radio group.
class SegmentedPicker final : public QWidget {
public:
    SegmentedPicker();

    void addItem(const QString& text);
    void setItemText(int index, const QString& text);
    int count() const { return static_cast<int>(m_buttons.size()); }
    QPushButton* segment(int index) const { return m_buttons[static_cast<size_t>(index)]; }
    // -1 when none is checked.
    int currentIndex() const;
    // Checks the segment without reporting it; -1 unchecks all.
    void setCurrentIndex(int index);

    // Called when the user picks a segment (click, Space or an arrow key).
    std::function<void(int)> onActivated;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate(int index);

    QHBoxLayout* m_row;
    QButtonGroup* m_group;
    std::vector<QPushButton*> m_buttons;
};

// The miniature of the prompter panel: a black rounded rectangle of the preview's size with
// the sample text in white at the preview's font size. A new size springs there on the main
// loop's clock, or jumps when the motion style or the desktop asks for no animation.
class SettingsPreviewView final : public QWidget {
public:
    explicit SettingsPreviewView(MainLoop& loop);
    void show(const PreviewGeometry& geometry, const QString& sample, const PreviewAnimation& animation);

    // Where the preview is drawn now, and where it is going.
    PreviewGeometry shownGeometry() const;
    PreviewGeometry targetGeometry() const { return m_target; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFrame();
    void scheduleFrame();

    MainLoop& m_loop;
    PreviewGeometry m_target;
    PreviewAnimation m_animation;
    std::optional<SpringValue> m_height;
    std::optional<SpringValue> m_font;
    QString m_sample;
    TimerHandle m_nextFrame;
};

// Whether the desktop asks applications to keep still (GNOME's "enable-animations" off, or
// KDE's animation speed at "instant"). Read when asked; cheap enough for a window's opening.
bool desktopReducesMotion();

// A category's sidebar badge: a rounded square of its colour with the category's white symbol.
QPixmap badgePixmap(SettingsCategory category, BadgeColour colour, int size, qreal devicePixelRatio);

} // namespace tavilo
