/*
 * Shows the statistics as one scrollable page that is thrown away and built again from
 * statsViewContent whenever the store's sessions or the app's language change. The constructor
 * sets up the scroll area and the kept frame, subscribes to both kinds of change and sets the
 * title. rebuild refreshes m_content and m_chart, lays out the header, then either the empty state
 * or the tiles, chart and recent runs, and swaps the new page into the scroll area. The clear
 * button goes through clearAfterConfirmation, which takes its answer from the injected callback or
 * from a modal dialog.
 */
#include "StatsWindow.h"

#include "StatsChart.h"
#include "StatsSymbols.h"
#include "ui/KeptWindowFrame.h"
#include "ui/UiFont.h"
#include "ui/UiText.h"

#include "app/AppDelegate.h"

#include <QDateTime>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tavilo {

namespace {



// Secondary labels take the palette's placeholder-text role, a paler shade that follows light and
// dark themes.
QLabel* label(const QString& text, const QFont& font, bool secondary = false)
{
    auto* l = new QLabel(text);
    l->setFont(font);
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// The length only fixes the height of a vertical line, and 0 leaves it to the layout; horizontal
// lines always stretch with the layout.
QFrame* divider(Qt::Orientation orientation, int length = 0)
{
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    if (orientation == Qt::Vertical && length > 0)
        line->setFixedHeight(length);
    return line;
}

// A symbol drawn in the window's palette.
class SymbolView final : public QWidget {
public:
    enum class Kind { barChart, checkCircle };
    SymbolView(Kind kind, int size)
        : m_kind(kind)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The circle is inset half a pixel on every side so its antialiased edge is not clipped by
        // the widget's bounds, and it is always the fixed green. The bar chart instead uses the
        // window text colour at 45 % opacity, so it follows the theme.
        if (m_kind == Kind::checkCircle) {
            drawCheckCircle(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSuccessGreen);
            return;
        }
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.45f);
        drawBarChart(painter, QRectF(rect()), colour);
    }

private:
    Kind m_kind;
};

// Figures side by side, each a value over its label, with dividers between them.
QWidget* tileRow(const QWidget* window, const std::vector<StatsTile>& tiles)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Dividers go only between tiles, so n tiles get n − 1 of them. Every tile has stretch 1,
        // which gives all tiles equal widths.
        if (i > 0)
            layout->addWidget(divider(Qt::Vertical, 36));
        auto* tile = new QWidget;
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        QLabel* value = label(qt(tiles[i].value), scaledFont(window, 1.45, QFont::DemiBold));
        QLabel* name = label(qt(tiles[i].label), scaledFont(window, 0.9), true);
        value->setAlignment(Qt::AlignCenter);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        column->addWidget(name);
        layout->addWidget(tile, 1);
    }
    return row;
}

QGroupBox* group(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

QString shortDateTime(const Date& date)
{
    // unixSeconds is scaled to milliseconds and truncated by the cast, so 1.5 s becomes 1500 ms.
    // The text uses the default locale's short format.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0));
    return QLocale().toString(when, QLocale::ShortFormat);
}

} // namespace

StatsWindow::StatsWindow(AppDelegate& delegate, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_delegate(delegate)
{
    setMinimumSize(460, 480);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_frame = new KeptWindowFrame(this, delegate.store(), kFrameKey, { 520, 560 });
    m_frame->restore();

    // The subscriptions live in m_subscriptions for as long as the window does. A language change
    // also rebuilds the page, because every label's text comes from the localization.
    m_subscriptions += delegate.statsStore().sessions().observe([this](const auto&) { rebuild(); });
    m_subscriptions += delegate.localization().language().observeChanges([this](AppLanguage) {
        retitle();
        rebuild();
    });
    // This call sets the first title; the subscription calls retitle only on later language
    // changes.
    retitle();
}

StatsWindow::~StatsWindow() = default;

void StatsWindow::open()
{
    show();
    raise();
    activateWindow();
}

bool StatsWindow::chartShown() const
{
    // m_chart is null before the first rebuild and after any rebuild that found no records.
    return m_chart && !m_chart->isHidden();
}

void StatsWindow::retitle()
{
    setWindowTitle(qt(m_delegate.localization().text(LK::winStatsTitle)));
}

ClearConfirmation StatsWindow::askWithDialog()
{
    const auto& texts = m_delegate.localization();
    // The confirmation title serves as both the window title and the main text; the message goes
    // in the informative text below it.
    QMessageBox box(QMessageBox::Warning, qt(texts.text(LK::statsClearConfirmTitle)),
        qt(texts.text(LK::statsClearConfirmTitle)), QMessageBox::NoButton, this);
    box.setInformativeText(qt(texts.text(LK::statsClearConfirmMsg)));
    QPushButton* clear = box.addButton(qt(texts.text(LK::statsClear)), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(qt(texts.text(LK::statsCancel)), QMessageBox::RejectRole);
    // Return must not wipe the records: the safe answer is the default.
    box.setDefaultButton(cancel);
    box.exec();
    // Anything other than a click on the clear button, including closing the dialog, counts as
    // cancel.
    return box.clickedButton() == clear ? ClearConfirmation::clear : ClearConfirmation::cancel;
}

void StatsWindow::clearAfterConfirmation()
{
    // A callback set through setClearConfirmation replaces the dialog, so tests can answer without
    // a modal loop.
    const ClearConfirmation answer = m_askToClear ? m_askToClear() : askWithDialog();
    answerClearConfirmation(m_delegate.statsStore(), answer);
}

void StatsWindow::rebuild()
{
    const auto& texts = m_delegate.localization();
    m_content = statsViewContent(m_delegate.statsStore(), texts);
    // The old chart dies with the old page at the end of this method, so the pointer is reset
    // first. It stays null when the empty state is shown.
    m_chart = nullptr;

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // Header: title and subtitle, the clear button on the right.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(qt(texts.text(LK::statsTitle)), scaledFont(this, 1.6, QFont::DemiBold)));
    QLabel* subtitle = label(qt(texts.text(LK::statsSubtitle)), scaledFont(this, 1.0), true);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* clear = new QPushButton(
        QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)), qt(texts.text(LK::statsClear)));
    // The button belongs to the page, so this connection is made again on every rebuild and ends
    // when the old page is deleted.
    connect(clear, &QPushButton::clicked, this, [this] { clearAfterConfirmation(); });
    header->addWidget(clear, 0, Qt::AlignTop);
    column->addLayout(header);

    if (m_content.isEmpty) {
        auto* empty = new QWidget;
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setContentsMargins(0, 60, 0, 60);
        emptyColumn->setSpacing(10);
        emptyColumn->addWidget(new SymbolView(SymbolView::Kind::barChart, 34), 0, Qt::AlignHCenter);
        QLabel* message = label(qt(texts.text(LK::statsEmpty)), scaledFont(this, 1.0), true);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(message);
        column->addWidget(empty);
    } else {
        // The tile entries are copied into a vector because tileRow takes one.
        column->addWidget(group(qt(texts.text(LK::statsThisSession)),
            tileRow(this, { m_content.thisSession.begin(), m_content.thisSession.end() })));
        column->addWidget(
            group(qt(texts.text(LK::statsTotals)), tileRow(this, { m_content.totals.begin(), m_content.totals.end() })));

        auto* recent = new QWidget;
        auto* rows = new QVBoxLayout(recent);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        m_chart = new StatsChart;
        m_chart->setPoints(m_content.chart, qt(texts.text(LK::statsChartPace)), qt(texts.text(LK::statsChartCompletion)),
            qt(texts.format(LK::statsChartCaption, { static_cast<int64_t>(m_content.chart.size()) })));
        rows->addWidget(m_chart);
        if (m_content.chart.size() >= 2)
            rows->addSpacing(8);
        for (size_t i = 0; i < m_content.recent.size(); ++i) {
            const StatsRecentRow& run = m_content.recent[i];
            if (i > 0)
                rows->addWidget(divider(Qt::Horizontal));
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 7, 0, 7);
            auto* names = new QVBoxLayout;
            names->setSpacing(1);
            QLabel* title = label(qt(run.scriptTitle), scaledFont(this, 1.0));
            // Plain text, so a script title that contains markup characters is shown as written
            // and not as rich text.
            title->setTextFormat(Qt::PlainText);
            names->addWidget(title);
            names->addWidget(label(shortDateTime(run.startedAt), scaledFont(this, 0.82), true));
            line->addLayout(names, 1);
            line->addWidget(label(qt(run.duration), scaledFont(this, 1.0)));
            QLabel* pace = label(qt(run.pace), scaledFont(this, 0.9), true);
            pace->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A fixed width keeps the pace column aligned from row to row.
            pace->setFixedWidth(78);
            line->addWidget(pace);
            // A fixed slot, so durations line up whether or not the run reached the end.
            auto* mark = new QWidget;
            mark->setFixedSize(16, 16);
            // The 12-pixel circle inside 2-pixel margins exactly fills the 16-pixel slot.
            if (run.reachedEnd) {
                auto* markLayout = new QHBoxLayout(mark);
                markLayout->setContentsMargins(2, 2, 2, 2);
                markLayout->addWidget(new SymbolView(SymbolView::Kind::checkCircle, 12));
            }
            line->addWidget(mark);
            rows->addWidget(row);
        }
        column->addWidget(group(qt(texts.text(LK::statsRecent)), recent));
    }
    column->addStretch(1);
    // The old page goes with its widgets; the scroll position starts again at the top.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
}

} // namespace tavilo
