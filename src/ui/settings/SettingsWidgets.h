#pragma once

#include "desktop/SettingsCenter.h"
#include "desktop/SettingsPreview.h"

#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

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

// The miniature of the prompter panel: a black rounded rectangle of the preview's size with
// the sample text in white at the preview's font size.
class SettingsPreviewView final : public QWidget {
public:
    SettingsPreviewView();
    void show(const PreviewGeometry& geometry, const QString& sample);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PreviewGeometry m_geometry;
    QString m_sample;
};

// A category's sidebar badge: a rounded square of its colour with the category's white symbol.
QPixmap badgePixmap(SettingsCategory category, BadgeColour colour, int size, qreal devicePixelRatio);

} // namespace tavilo
