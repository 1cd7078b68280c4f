/*
 * Keeps one page child for the face the model asks for and replaces it when the outline or the
 * overview flag changes. The three page pointers are the only record of which page exists;
 * showFace leaves at most one set, and page() returns it. A new page gets the stored font size and
 * fills the view.
 */
#include "CueCardView.h"

#include "CueCardPage.h"
#include "CueOverviewPage.h"
#include "CueSymbolHint.h"

#include "core/PrompterModel.h"

namespace tavilo {

CueCardView::CueCardView(const PrompterModel& model, const LocalizationManager& texts, MainLoop& loop, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_texts(texts)
    , m_loop(loop)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    showFace();
    auto faceMayChange = [this](const auto&) { showFace(); };
    m_subscriptions += m_model.cueScript.observeChanges(faceMayChange);
    m_subscriptions += m_model.cueShowingOverview.observeChanges(faceMayChange);
}

QWidget* CueCardView::page() const
{
    if (m_card)
        return m_card;
    if (m_overview)
        return m_overview;
    return m_hint;
}

void CueCardView::showFace()
{
    const cuecard::Face wanted = cuecard::face(m_model);
    // The page stays when the face is unchanged and a page exists; the page() test makes the
    // constructor's first call build one even for the initial face.
    if (wanted == m_face && page())
        return;
    // The old page is deleted before the pointers are cleared, so no pointer is left to a freed
    // widget.
    delete page();
    m_card = nullptr;
    m_overview = nullptr;
    m_hint = nullptr;
    m_face = wanted;
    switch (wanted) {
    case cuecard::Face::noOutlineHint:
        m_hint = new CueSymbolHint({ .symbol = CueSymbol::listBulletRectangle,
                                       .symbolOpacity = 0.55,
                                       .text = LK::cueNoOutlineHint,
                                       .textOpacity = 0.75 },
            m_texts, this);
        break;
    case cuecard::Face::overview:
        m_overview = new CueOverviewPage(m_model, m_texts, m_loop, this);
        m_overview->setFontSize(m_fontSize);
        break;
    case cuecard::Face::card:
        m_card = new CueCardPage(m_model, m_texts, m_loop, this);
        m_card->setFontSize(m_fontSize);
        break;
    }
    page()->setGeometry(rect());
    page()->show();
}

void CueCardView::setFontSize(double points)
{
    // Stored even with neither a card nor an overview, so the next page made gets it.
    m_fontSize = points;
    if (m_card)
        m_card->setFontSize(points);
    if (m_overview)
        m_overview->setFontSize(points);
}

void CueCardView::resizeEvent(QResizeEvent*)
{
    page()->setGeometry(rect());
}

} // namespace tavilo
