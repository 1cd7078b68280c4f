/*
 * Builds and drives the card that sums up a run. The constructor lays out a header with a check
 * seal and a title, a row of stat tiles and a dismiss button, then subscribes to the summary
 * controller's session and visibility values. A new session rebuilds the tiles through
 * showSession, and a visibility change either hides the card or recentres and raises it. Every way
 * of dismissing (button, Return, Enter, Escape) goes through the controller rather than hiding the
 * window, so the controller's visible value alone hides it. paintEvent draws the rounded card
 * itself over a translucent background.
 */
#include "SessionSummaryWindow.h"

#include "StatsSymbols.h"
#include "ui/UiFont.h"
#include "ui/UiText.h"
#include "ui/WindowShape.h"

#include "app/AppDelegate.h"
#include "stats/StatsViewContent.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavilo {

namespace {

constexpr int kWidth = 320;
constexpr double kCornerRadius = 16;


// A fixed 18x18 badge that draws the check seal in the success green beside the title.
class SealView final : public QWidget {
public:
    SealView() { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The rectangle is shrunk by half a pixel on each side, so the 18x18 widget gives the seal
        // a 17x17 rectangle starting at (0.5, 0.5).
        drawCheckSeal(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSuccessGreen);
    }
};

} // namespace

// As a frameless tool window kept on top, the card has no title bar and stays above the prompter
// and other windows.
SessionSummaryWindow::SessionSummaryWindow(AppDelegate& delegate)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_delegate(delegate)
{
    // Showing without activating leaves the keyboard with the speaker's current app, and the
    // translucent background lets the corners outside the painted rounded card stay see-through.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QString::fromStdString(delegate.localization().text(LK::summaryTitle)));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SealView);
    m_title = new QLabel;
    m_title->setFont(scaledFont(this, 1.1, QFont::DemiBold));
    header->addWidget(m_title, 1);
    column->addLayout(header);
    m_tiles = new QWidget;
    new QHBoxLayout(m_tiles);
    m_tiles->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tiles);
    m_dismiss = new QPushButton;
    m_dismiss->setDefault(true);
    // The button only tells the controller; the window hides when the controller's visible value
    // turns false and the observer below runs.
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_delegate.sessionSummary().dismiss(); });
    column->addWidget(m_dismiss);

    SessionSummaryController& summary = delegate.sessionSummary();
    // Only a present session rebuilds the tiles; when the session is cleared, the last tiles stay
    // in place.
    m_subscriptions += summary.session().observeChanges([this](const std::optional<RehearsalSession>& session) {
        if (session)
            showSession(*session);
    });
    m_subscriptions += summary.visible().observeChanges([this](bool visible) {
        if (!visible) {
            hide();
            return;
        }
        // The card is recentred before each show because new tiles may have changed its size.
        centreOnPrimaryScreen();
        show();
        raise();
    });
}

SessionSummaryWindow::~SessionSummaryWindow() = default;

void SessionSummaryWindow::showSession(const RehearsalSession& session)
{
    const auto& texts = m_delegate.localization();
    m_title->setText(QString::fromStdString(texts.text(LK::summaryTitle)));
    m_dismiss->setText(QString::fromStdString(texts.text(LK::summaryDismiss)));
    QLayout* row = m_tiles->layout();
    // takeAt(0) returns null once the row is empty, which ends the loop; the separator lines are
    // taken and deleted along with the tiles.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto tiles = sessionTiles(session, PaceUnit::bare, texts);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // A separator goes before every tile except the first, so three tiles give two lines.
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Mid);
            line->setFixedHeight(34);
            row->addWidget(line);
        }
        auto* tile = new QWidget;
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        auto* value = new QLabel(QString::fromStdString(tiles[i].value));
        value->setFont(scaledFont(this, 1.35, QFont::DemiBold));
        value->setAlignment(Qt::AlignCenter);
        auto* name = new QLabel(QString::fromStdString(tiles[i].label));
        name->setFont(scaledFont(this, 0.8));
        name->setForegroundRole(QPalette::PlaceholderText);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        column->addWidget(name);
        // The row is the QHBoxLayout set on m_tiles in the constructor, so the cast holds; a
        // stretch of 1 gives each tile an equal share of the width.
        static_cast<QHBoxLayout*>(row)->addWidget(tile, 1);
    }
    // The size is refitted to the new tiles. A hidden card is not moved here, because the
    // visibility observer centres it when it next shows.
    adjustSize();
    if (isVisible())
        centreOnPrimaryScreen();
}

void SessionSummaryWindow::centreOnPrimaryScreen()
{
    // The size is settled first, so that the rounded shape and the centring both use the final
    // geometry.
    adjustSize();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The window is cut to the same rounded outline that paintEvent draws.
    cutShapeWithoutCompositor(*this, outline);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->geometry().center());
        setGeometry(frame);
    }
}

void SessionSummaryWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, kCornerRadius, kCornerRadius);
    // The window's own colour, slightly see-through, stands in for a translucent material.
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.96f);
    painter.fillPath(outline, fill);
    QColor edge = palette().color(QPalette::WindowText);
    // The edge alpha comes to 0.12 of the text colour, a faint outline.
    edge.setAlphaF(0.2f * 0.6f);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(outline);
}

void SessionSummaryWindow::mousePressEvent(QMouseEvent*)
{
    // Shown without the keyboard; a click hands it over so Return can dismiss.
    activateWindow();
    // Focus goes to the dismiss button, which is also the default button.
    m_dismiss->setFocus(Qt::MouseFocusReason);
}

void SessionSummaryWindow::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Escape all dismiss through the controller; any other key goes to the base
    // handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        m_delegate.sessionSummary().dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavilo
