#pragma once

#include "base/MainLoop.h"
#include "base/Uuid.h"
#include "follow/FollowFrameDiagnostics.h"
#include "follow/FollowHighlight.h"
#include "follow/FollowScroll.h"
#include "follow/FollowTextLines.h"
#include "follow/Utf16Offsets.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTextLayout;

namespace tavilo {

class FollowDiagnostics;

// One frame of input of the following text: the controller's state as the view reads it.
struct FollowingTextView {
    // The prepared script, lines joined with "\n". Shared, so that a frame compares and copies
    // a pointer rather than the script.
    std::shared_ptr<const std::string> text;
    double fontSize = 20;
    double highlight = 0; // character offset of the reading position
    double scrollLead = 0; // character offset to scroll to
    double anchorFraction = 0.2;
    Uuid reset;
    int64_t reread = 0;
    int64_t confirmedOffset = 0; // characters
    int64_t diagnosticSequence = 0;
    double recognitionTime = 0; // seconds of the main loop's clock
};

// The voice-follow text: white on the panel, read text dimmed, the last six characters read
// green, scrolled so the reading line sits near an anchor height and glides after it.
//
// The text is laid out once per text, font size and width (one layout per line of the
// script). A move of the reading position recolours only the band between the old and new
// position. A frame finds the lines in view by binary search and puts them on the view from
// pictures of single lines, drawn at the device's scale in white once when the line comes
// into view, and once more in green when it is being read; where a line changes colour, each
// part comes from its picture through a clip. So a frame costs the same however long the
// script is, and about as much as copying the lines in view; glyphs are drawn again only for
// a line newly in view. The arithmetic lives in the follow library; this widget measures,
// draws and times.
//
// Transparent: it draws no background of its own.
class FollowingTextCanvas final : public QWidget {
public:
    static constexpr double kLineSpacing = 0.24; // of the font size
    static constexpr double kReadOpacity = 0.48;

    FollowingTextCanvas(MainLoop& loop, FollowDiagnostics& diagnostics, QWidget* parent = nullptr);
    ~FollowingTextCanvas() override;

    // Takes a new frame of input: a new text is laid out, a new reset goes back to the top, a
    // new reread lets the scroll move back; then the highlight and the scroll follow.
    void apply(const FollowingTextView& input);

    // ---- What a frame shows, for tests and diagnostics ----
    double scrollY() const { return m_scroll.scrollY(); }
    double targetY() const { return m_scroll.targetY(); }
    bool relocating() const { return m_scroll.relocating(); }
    // The reading position last painted; -1 before the first.
    int64_t paintedHighlight() const { return m_lastHighlight; }
    const FollowTextLines& lines() const { return m_lines; }
    const Utf16Text& utf16() const { return m_utf16; }
    // The line box and position along it of a character, as the scroll measures it.
    std::optional<LeadLine> leadLineOf(int64_t character) const;

    static QColor toneColour(HighlightTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Paragraph {
        int64_t start; // UTF-16 offset in the whole text
        double top;
        size_t firstLine; // index in m_lines
        std::unique_ptr<QTextLayout> layout;
        // Holds right-to-left text: a run of characters may then fall apart on screen, so its
        // lines are drawn with their colours rather than cut from single-colour pictures.
        bool bidirectional;
    };

    void setText(const std::string& text, double fontSize);
    void ensureWidth();
    void layOut();
    void updateHighlight();
    void updateScroll();
    size_t paragraphOf(size_t line) const;
    // Line `line` on a clear picture at the device scale: in `ink`, or, when `runs` are given,
    // in the colours of those runs. Drawn on first use, then kept while it is in use.
    const QImage& linePicture(size_t line, HighlightTone ink, const std::vector<HighlightTones::Run>& runs);
    double pictureMargin() const;
    // Where line `line`'s picture starts, from the top of the text.
    double pictureTop(size_t line) const;
    void putLine(QPainter& painter, size_t line, double y);
    void drawLine(QPainter& painter, size_t line, const std::vector<HighlightTones::Run>& runs) const;
    void logFrame();

    MainLoop& m_loop;
    FollowDiagnostics& m_diagnostics;

    std::optional<FollowingTextView> m_input;
    Utf16Text m_utf16;
    QString m_text;
    QFont m_font;
    double m_fontSize = 0;
    std::vector<Paragraph> m_paragraphs;
    FollowTextLines m_lines;
    double m_measuredWidth = -1;

    HighlightTones m_tones;
    int64_t m_lastHighlight = -1;
    FollowScroll m_scroll;
    // While the scroll has not settled, frames come from here between two inputs, so a glide
    // finishes also when the controller has stopped publishing.
    TimerHandle m_frame;
    FrameDiagnosticsSampler m_sampler;

    struct LinePicture {
        size_t line;
        HighlightTone ink; // unread (white) or reading (green)
        std::vector<HighlightTones::Run> runs; // or the colours of a bidirectional line
        QImage pixels;
        uint64_t lastUsed;
    };
    // Pictures of the lines in view and a few more; dropped on a new layout or device scale.
    std::vector<LinePicture> m_pictures;
    double m_pictureScale = 0;
    uint64_t m_frameNumber = 0;
};

} // namespace tavilo
