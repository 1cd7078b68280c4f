// Renders the cue views as the panels show them, into PNGs to look at: the card with a running
// and an over-budget timer, the overview, the progress bar of a long outline, the no-outline
// hint and the hint to enter cue mode, on the notch panel and on the floating one, in both
// interface languages. Usage: cue_view_shots OUTPUT_FOLDER

#include "app/AppDelegate.h"
#include "base/ManualLoop.h"
#include "ui/FloatingPanel.h"
#include "ui/NotchPanel.h"

#include "TempDir.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace tavilo;

namespace {

const char* kChineseTalk = "## 开场：一句话主题 [1:00]\n"
                           "> 今天只讲一件事：把发布流程从半天缩短到十分钟\n"
                           "> 先讲结果，再讲过程\n"
                           "## 痛点：为什么现在的发布这么慢 [2:00]\n"
                           "> 三个审批环节，平均每次等待四十分钟\n"
                           ">? 可选：讲上周凌晨三点回滚的那次经历，"
                           "以及我们从中学到的三件事\n"
                           "> 手工核对清单，每个季度至少漏掉两项\n"
                           "> 每次发布占用两名工程师半天\n"
                           ">? 引用团队调查里的一句原话\n"
                           "> 结论：慢的不是代码，是流程\n"
                           "## 方案：一条自动化流水线 [3:00]\n"
                           "> 审批改为规则检查\n"
                           "## 现场演示 [2:30]\n"
                           "## 上线计划与时间表 [1:30]\n"
                           "## 风险与应对 [1:00]\n"
                           "## 需要大家支持的三件事 [1:00]\n"
                           "## 收尾与提问 [1:00]\n";

const char* kEnglishTalk = "## Opening: one-line theme [1:00]\n"
                           "> Today is about one thing: releases in ten minutes, not half a day\n"
                           "> Results first, then the process\n"
                           "## Why releases are slow today [2:00]\n"
                           "> Three approval steps, forty minutes of waiting each time\n"
                           ">? Optional: the 3 a.m. rollback last week, and the three things we learned from it\n"
                           "> Manual checklists miss at least two items a quarter\n"
                           "> Every release ties up two engineers for half a day\n"
                           ">? Quote one line from the team survey\n"
                           "> Bottom line: the process is slow, not the code\n"
                           "## The fix: one automated pipeline [3:00]\n"
                           "> Approvals become rule checks\n"
                           "## Live demo [2:30]\n"
                           "## Rollout plan and timeline [1:30]\n"
                           "## Risks and mitigations [1:00]\n"
                           "## Three things we need from you [1:00]\n"
                           "## Wrap-up and questions [1:00]\n";

// An outline long enough for the progress bar.
std::string longOutline(bool chinese)
{
    std::string text;
    for (int i = 1; i <= 16; ++i)
        text += chinese ? "## 第 " + std::to_string(i) + " 点 [0:45]\n> 要点\n"
                        : "## Point " + std::to_string(i) + " [0:45]\n> Key line\n";
    return text;
}

class Shooter {
public:
    explicit Shooter(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        m_app.model().countdownBehavior = CountdownBehavior::never;
        m_floating.resize(1220, 728);
    }

    void setLanguage(AppLanguage language) { m_app.localization().setLanguage(language); }
    PrompterModel& model() { return m_app.model(); }
    ManualLoop& loop() { return m_loop; }

    // Shows only the given panel, lets the views settle, and saves it on a desktop-like grey.
    void shoot(PanelSurface surface, const std::string& name)
    {
        const bool notch = surface == PanelSurface::notch;
        PanelWindow& panel = notch ? static_cast<PanelWindow&>(m_notch) : m_floating;
        (notch ? static_cast<PanelWindow&>(m_floating) : m_notch).hide();
        panel.show();
        if (notch)
            m_notch.place();
        else
            panel.resize(1220, 728);
        settle();
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(58, 63, 75));
        {
            QPainter painter(&image);
            painter.drawImage(0, 0, panel.grab().toImage());
        }
        const auto path = m_folder / (name + ".png");
        image.save(QString::fromStdString(path.string()));
        std::printf("%s\n", path.c_str());
    }

    // Runs what the loop and Qt have pending, including a glide to its end.
    void settle()
    {
        for (int i = 0; i < 30; ++i) {
            m_loop.advance(std::chrono::milliseconds(16));
            QCoreApplication::processEvents();
        }
    }

private:
    std::filesystem::path m_folder;
    TempDir m_home;
    ManualLoop m_loop;
    PreferencesStore m_store;
    NotificationCenter m_notifications;
    AppDelegate m_app { m_loop, m_store, m_notifications, AppPaths::underRoot(m_home.path()) };
    NotchPanel m_notch { m_app };
    FloatingPanel m_floating { m_app };
};

void shootLanguage(Shooter& s, bool chinese)
{
    const std::string lang = chinese ? "zh" : "en";
    s.setLanguage(chinese ? AppLanguage::zhHans : AppLanguage::en);
    PrompterModel& model = s.model();
    for (auto surface : { PanelSurface::notch, PanelSurface::floating }) {
        const std::string where = surface == PanelSurface::notch ? "notch" : "floating";
        if (model.readingMode() == ReadingMode::cue)
            model.exitCue();

        // Outline only, normal mode: the hint to enter cue mode.
        model.script = chinese ? kChineseTalk : kEnglishTalk;
        s.shoot(surface, where + "-enter-hint-" + lang);

        // The second point with its materials, 47 seconds in, scrolled to the fourth material.
        model.showCueTotalTimer = true;
        model.enterCue();
        model.jumpToCuePoint(0);
        s.loop().advanceSeconds(95);
        model.nextCuePoint();
        s.loop().advanceSeconds(47.3);
        for (int i = 0; i < 3; ++i)
            model.scrollCue(1);
        s.shoot(surface, where + "-card-running-" + lang);

        // Past its two-minute budget.
        s.loop().advanceSeconds(86);
        s.shoot(surface, where + "-card-over-budget-" + lang);

        // The overview, on the sixth of eight points.
        for (int i = 0; i < 4; ++i)
            model.nextCuePoint();
        model.toggleCueOverview();
        s.shoot(surface, where + "-overview-" + lang);
        model.toggleCueOverview();

        // The last point: its footer, and no materials.
        model.jumpToCuePoint(static_cast<int64_t>(model.cueScript().sections.size()) - 1);
        s.shoot(surface, where + "-card-last-" + lang);

        // A long outline: the progress bar.
        model.script = longOutline(chinese);
        model.jumpToCuePoint(6);
        s.shoot(surface, where + "-card-bar-" + lang);

        // No headings at all.
        model.script = chinese ? "这份稿子没有标题。" : "A script without headings.";
        s.shoot(surface, where + "-no-outline-" + lang);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cue_view_shots OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::filesystem::create_directories(argv[1]);
    Shooter shooter(argv[1]);
    shootLanguage(shooter, true);
    shootLanguage(shooter, false);
    return 0;
}
