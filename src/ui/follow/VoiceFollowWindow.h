#pragma once

#include "base/Subscription.h"

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace tavilo {

class AppDelegate;
class KeptWindowFrame;
class VoiceFollowController;

// The script's lines while following: read characters fade from green to grey behind the
// reading position, unread ones stay in the text colour, and the line being read is
// semibold. Lays each line out once per width and font; a move of the position only
// repaints.
class FollowLinesView final : public QWidget {
public:
    static constexpr int kSpacing = 10;
    static constexpr int kPadding = 12;
    static constexpr double kFontSize = 22;

    explicit FollowLinesView(QWidget* parent = nullptr);

    void setLines(const std::vector<std::string>& lines, const std::vector<int64_t>& lineStarts);
    void setPosition(double displayCharOffset, int64_t currentLine);
    // Where line `index` lies in the view, for scrolling it to the middle.
    QRect lineRect(int64_t index) const;
    int64_t currentLine() const { return m_currentLine; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        std::vector<int> characterEnds; // UTF-16 end of each character (grapheme cluster)
        int64_t start = 0;
        int top = 0;
        int height = 0;
    };
    void relayout();

    std::vector<Line> m_lines;
    double m_offset = 0;
    int64_t m_currentLine = 0;
    int m_laidOutWidth = -1;
};

// The voice-follow test window: pick a language, start and stop following, read the script
// and watch the reading position, the microphone level and what the recogniser heard.
class VoiceFollowWindow final : public QWidget {
public:
    static constexpr const char* kFrameKey = "TaviloVoiceFollowWindow";

    explicit VoiceFollowWindow(AppDelegate& delegate, QWidget* parent = nullptr);
    ~VoiceFollowWindow() override;

    // Shows the window in front; with an empty script it takes the prompter's script first.
    void open();

    // For tests and the state report.
    std::string languageChoice() const { return m_language; }
    void setLanguageChoice(const std::string& choice);
    void setScript(const QString& text);
    void startOrStop();
    bool showsLines() const;
    const FollowLinesView& linesView() const { return *m_lines; }
    QString statusText() const;
    bool languagePickerEnabled() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void retitle();
    void refresh();
    void reloadScript();
    void centreCurrentLine();

    AppDelegate& m_delegate;
    VoiceFollowController& m_controller;
    std::string m_language = "zh-CN";
    KeptWindowFrame* m_frame = nullptr;
    QButtonGroup* m_languages = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_startStop = nullptr;
    QStackedWidget* m_main = nullptr;
    QLabel* m_hint = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QScrollArea* m_scroll = nullptr;
    FollowLinesView* m_lines = nullptr;
    QVariantAnimation* m_scrollAnimation = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_level = nullptr;
    QLabel* m_heard = nullptr;
    QLabel* m_recognizerHint = nullptr;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
