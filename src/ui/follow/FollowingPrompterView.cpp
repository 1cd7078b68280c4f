/*
 * Feeds the following text canvas from the voice follow controller. Each observed change only asks
 * for a refresh, and the posted refresh builds one frame from the controller's state at that
 * moment. The joined script is cached in m_text and rebuilt only after a follow reset. No frame is
 * sent before the first resize gives the canvas its geometry.
 */
#include "FollowingPrompterView.h"

#include "base/MainLoop.h"
#include "follow/VoiceFollowController.h"

#include <QResizeEvent>

namespace tavilo {

FollowingPrompterView::FollowingPrompterView(VoiceFollowController& controller, MainLoop& loop,
    FollowDiagnostics& diagnostics, double fontSize, double anchorFraction, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_loop(loop)
    , m_fontSize(fontSize)
    , m_anchorFraction(anchorFraction)
    , m_canvas(new FollowingTextCanvas(loop, diagnostics, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);

    auto soon = [this](const auto&) { refreshSoon(); };
    // A reset brings a new script, so the cached text is dropped and the next frame joins the
    // controller's lines again.
    m_subscriptions += m_controller.followReset().observeChanges([this](const Uuid&) {
        m_text.reset();
        refreshSoon();
    });
    m_subscriptions += m_controller.displayCharOffset().observeChanges(soon);
    m_subscriptions += m_controller.scrollCharOffset().observeChanges(soon);
    m_subscriptions += m_controller.rereadRevision().observeChanges(soon);
    m_subscriptions += m_controller.cursor().observeChanges(soon);
    // Set on every recognition result: the frame diagnostics count results.
    m_subscriptions += m_controller.recognizedText().observeChanges(soon);
    // The first frame comes with the first size (see refresh).
}

FollowingPrompterView::~FollowingPrompterView()
{
    m_subscriptions.cancelAll();
}

void FollowingPrompterView::setFontSize(double points)
{
    if (points == m_fontSize)
        return;
    m_fontSize = points;
    refresh();
}

void FollowingPrompterView::setAnchorFraction(double fraction)
{
    if (fraction == m_anchorFraction)
        return;
    m_anchorFraction = fraction;
    refresh();
}

FollowingTextView FollowingPrompterView::frame()
{
    if (!m_text) {
        std::string joined;
        for (const std::string& line : m_controller.lines()) {
            // Compares addresses, not text, so every line but the first gets a separator even when
            // two lines are equal: lines "a", "a" give "a\na".
            if (&line != &m_controller.lines().front())
                joined += '\n';
            joined += line;
        }
        m_text = std::make_shared<const std::string>(std::move(joined));
    }
    FollowingTextView frame;
    frame.text = m_text;
    frame.fontSize = m_fontSize;
    frame.highlight = m_controller.displayCharOffset().get();
    frame.scrollLead = m_controller.scrollCharOffset().get();
    frame.anchorFraction = m_anchorFraction;
    frame.reset = m_controller.followReset().get();
    frame.reread = m_controller.rereadRevision().get();
    frame.confirmedOffset = m_controller.confirmedCharOffset();
    frame.diagnosticSequence = m_controller.diagnosticSequence();
    frame.recognitionTime = m_controller.diagnosticRecognitionTime();
    return frame;
}

void FollowingPrompterView::refreshSoon()
{
    // Changes made in one controller step yield a single posted refresh, and its frame reads the
    // state after all of them.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The task holds only a weak pointer to m_alive, so after the view is destroyed it returns
    // without touching this.
    std::weak_ptr<bool> alive = m_alive;
    m_loop.post([this, alive] {
        if (alive.expired())
            return;
        m_refreshPending = false;
        refresh();
    });
}

void FollowingPrompterView::refresh()
{
    // Before the first resize no frame is built; resizeEvent sets m_sized and sends it.
    if (m_sized)
        m_canvas->apply(frame());
}

void FollowingPrompterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The canvas is sized before the refresh so it lays the text out at its real width.
    m_canvas->setGeometry(rect());
    m_sized = true;
    refresh();
}

} // namespace tavilo
