// The tray menu as data, built from a launched delegate whose hotkeys go through a fake
// window system, and the actions its items perform.

#include "app/AppDelegate.h"
#include "app/MenuActionDispatcher.h"
#include "app/StatusMenuModel.h"
#include "base/ManualLoop.h"
#include "desktop/FakeHotkeyBackend.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

using Chord = FakeHotkeyBackend::Chord;

// home is declared before app because app's paths are built from home.path(), and model is bound
// only after app exists, since members are built in declaration order.
struct MenuWorld {
    TempDir home;
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    FakeHotkeyBackend hotkeys;
    AppDelegate app { loop, store, notifications, AppPaths::underRoot(home.path()) };
    PrompterModel& model = app.model();

    // `heldByOthers` are chords another program has taken before launch.
    explicit MenuWorld(std::set<Chord> heldByOthers = {}, AppLanguage language = AppLanguage::en)
    {
        // Language and held chords are set and the fake backend installed before launch, so hotkey
        // registration at launch meets the taken chords and the menu starts in the chosen
        // language.
        app.localization().setLanguage(language);
        hotkeys.heldByOthers = std::move(heldByOthers);
        app.setHotkeyBackend(&hotkeys);
        app.applicationDidFinishLaunching();
    }
};

// One line per entry, the way a person reads the menu: "[x]" for a check mark, the chord
// after a tab, "›" for a submenu, "(off)" for a line that cannot be chosen.
std::vector<std::string> lines(const std::vector<MenuEntry>& entries)
{
    // The "(off)" prefix applies to every kind of entry; plain lines and actions share one format,
    // with the check mark before the title and the chord after a tab.
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) {
        std::string line = e.enabled ? "" : "(off) ";
        switch (e.kind) {
        case MenuEntryKind::separator:
            line += "---";
            break;
        case MenuEntryKind::submenu:
            line += e.title + " ›";
            break;
        case MenuEntryKind::disabledLine:
        case MenuEntryKind::action:
            if (e.checkable)
                line += e.checked ? "[x] " : "[ ] ";
            line += e.title;
            if (!e.chordHint.empty())
                line += "\t" + e.chordHint;
            break;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> head(std::vector<std::string> all, size_t n)
{
    // Clamps n to the size, so asking for more lines than exist returns them all.
    all.resize(std::min(n, all.size()));
    return all;
}

// The full menu with no taken chords and the default set of windows, which has no "Generate from
// Template…" line.
const std::vector<std::string> kEnglishMenu {
    "Start\tCtrl+Alt+P",
    "Reset Scroll\tCtrl+Alt+R",
    "Jump Back 5s\tCtrl+Alt+J",
    "[x] Privacy Mode\tCtrl+Alt+H",
    "[x] Show Overlay\tCtrl+Alt+O",
    "[ ] Toggle Window Mode",
    "[ ] Cue Mode (Outline Cards)\tCtrl+Alt+G",
    "[ ] Mini Prompter (single line)",
    "Increase Speed\tCtrl+Alt+=",
    "Decrease Speed\tCtrl+Alt+-",
    "---",
    "Scripts ›",
    "Script Editor…",
    "Voice Follow (Beta)…",
    "---",
    "Rehearsal Stats…",
    "Settings…",
    "Check for Updates…",
    "---",
    "Quit Tavilo\tCtrl+Q",
};

} // namespace

// One taken chord adds a disabled line and a separator; two add a count line, a line listing the
// chords, and a separator. The chords are given as o, h but listed as H, O.
TEST(StatusMenu, ShortcutWarningsHeadTheMenuForNoneOneAndTwoTakenChords)
{
    const Chord p { HotkeyKey::p, HotkeyModifiers::controlAlt };
    const Chord h { HotkeyKey::h, HotkeyModifiers::controlAlt };
    const Chord o { HotkeyKey::o, HotkeyModifiers::controlAlt };
    const struct {
        std::set<Chord> taken;
        std::vector<std::string> top;
    } cases[] = {
        { {}, { "Start\tCtrl+Alt+P" } },
        { { p }, { "(off) Shortcut unavailable: Ctrl+Alt+P (in use by another app)", "---", "Start\tCtrl+Alt+P" } },
        { { o, h },
            { "(off) Shortcuts unavailable (2)", "(off) In use by another app: Ctrl+Alt+H, Ctrl+Alt+O", "---",
                "Start\tCtrl+Alt+P" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top.front());
        MenuWorld w(c.taken);
        const auto menu = lines(StatusMenuModel(w.app).build());
        EXPECT_EQ(head(menu, c.top.size()), c.top);
        // top ends with the first regular line, so the warnings add top.size() - 1 lines: 3 for
        // two chords, giving 23.
        EXPECT_EQ(menu.size(), c.top.size() - 1 + kEnglishMenu.size());
    }
}

TEST(StatusMenu, OffersTheWindowsThatExistWithTheirChords)
{
    MenuWorld w;
    EXPECT_EQ(lines(StatusMenuModel(w.app).build()), kEnglishMenu);

    const StatusMenuModel withEveryWindow(w.app,
        { SecondaryWindow::scriptEditor, SecondaryWindow::scriptStudio, SecondaryWindow::voiceFollowTest,
            SecondaryWindow::stats, SecondaryWindow::settings });
    const auto all = lines(withEveryWindow.build());
    // Skips the ten command lines and the separator, then takes the nine window lines and the
    // separator after them.
    const std::vector<std::string> windows(all.begin() + 11, all.begin() + 20);
    EXPECT_EQ(windows,
        (std::vector<std::string> { "Scripts ›", "Script Editor…", "Generate from Template…", "Voice Follow (Beta)…",
            "---", "Rehearsal Stats…", "Settings…", "Check for Updates…", "---" }));
}

TEST(StatusMenu, RebuiltAfterALanguageChangeInTheNewLanguageWithTheWarningsKept)
{
    MenuWorld w({ { HotkeyKey::p, HotkeyModifiers::controlAlt } }, AppLanguage::zhHans);
    // The same StatusMenuModel is built again after the language change, so build reads the
    // language each time.
    const StatusMenuModel menu(w.app);
    EXPECT_EQ(head(lines(menu.build()), 4),
        (std::vector<std::string> { "(off) 快捷键不可用：Ctrl+Alt+P（被其他应用占用）", "---", "开始\tCtrl+Alt+P",
            "重置滚动\tCtrl+Alt+R" }));
    EXPECT_EQ(lines(menu.build()).back(), "退出 澜屿\tCtrl+Q");

    w.app.localization().setLanguage(AppLanguage::en);
    auto english = lines(menu.build());
    EXPECT_EQ(english.front(), "(off) Shortcut unavailable: Ctrl+Alt+P (in use by another app)");
    // Dropping the warning and its separator leaves exactly the English menu.
    english.erase(english.begin(), english.begin() + 2);
    EXPECT_EQ(english, kEnglishMenu);
}

TEST(StatusMenu, StartItemReadsPauseWhileCountingDownAndRunning)
{
    MenuWorld w;
    const StatusMenuModel menu(w.app);
    auto entries = menu.build();
    // A one-second countdown, so advancing the loop by 1s moves from counting down to running.
    w.model.countdownSeconds = 1;
    w.model.start();
    EXPECT_TRUE(w.model.isCountingDown());
    // refresh updates the entries already built, in place.
    menu.refresh(entries);
    EXPECT_EQ(entries.front().title, "Pause");
    w.loop.advance(1s);
    EXPECT_TRUE(w.model.isRunning());
    menu.refresh(entries);
    EXPECT_EQ(entries.front().title, "Pause");
    w.model.pause();
    menu.refresh(entries);
    EXPECT_EQ(entries.front().title, "Start");
}

TEST(StatusMenu, ScriptsSubmenuForAnEmptyAndAFullLibraryChecksTheActiveScript)
{
    MenuWorld w;
    const StatusMenuModel menu(w.app, { SecondaryWindow::stats });
    // Without script windows the submenu holds only a disabled empty line; with the editor and
    // studio windows a separator and their items follow.
    EXPECT_EQ(lines(menu.scriptsSubmenu()), (std::vector<std::string> { "(off) (library is empty)" }));
    const StatusMenuModel withScriptWindows(w.app,
        { SecondaryWindow::scriptEditor, SecondaryWindow::scriptStudio, SecondaryWindow::stats });
    EXPECT_EQ(lines(withScriptWindows.scriptsSubmenu()),
        (std::vector<std::string> {
            "(off) (library is empty)", "---", "Script Editor…", "Generate from Template…" }));

    // New scripts go in front.
    const Uuid first = w.app.library().add("Keynote", "Good morning.");
    const Uuid second = w.app.library().add("", "Untitled text.");
    MenuActionDispatcher dispatch(w.app, {});
    // Each step selects the given id string, if any, before reading the submenu; "not a uuid" is
    // ignored, so Keynote stays checked.
    const struct {
        std::string chosen;
        std::vector<std::string> submenu;
    } steps[] = {
        { "", { "[ ] Untitled script", "[ ] Keynote" } },
        { first.toString(), { "[ ] Untitled script", "[x] Keynote" } },
        { "not a uuid", { "[ ] Untitled script", "[x] Keynote" } },
        { second.toString(), { "[x] Untitled script", "[ ] Keynote" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chosen);
        if (!step.chosen.empty())
            dispatch.perform(MenuAction::selectScript, step.chosen);
        const auto submenu = menu.scriptsSubmenu();
        EXPECT_EQ(lines(submenu), step.submenu);
        // The first row is the newest script, carried by its id string.
        EXPECT_EQ(submenu[0].scriptID, second.toString());
    }
    // Selecting a script loads its content into the prompter.
    EXPECT_EQ(w.model.script(), "Untitled text.");
}

TEST(StatusMenu, ActionsChangeTheModelAndTheCheckMarksFollow)
{
    MenuWorld w;
    const StatusMenuModel menu(w.app);
    MenuActionDispatcher dispatch(w.app, {});
    auto entries = menu.build();
    const double speed = w.model.speedPointsPerSecond();
    // Each toggle flips its mode once, and the speed gets two increases and one decrease.
    for (auto action : { MenuAction::togglePrivacyMode, MenuAction::toggleOverlayVisibility,
             MenuAction::toggleWindowMode, MenuAction::toggleCueMode, MenuAction::toggleMiniPrompter,
             MenuAction::increaseSpeed, MenuAction::increaseSpeed, MenuAction::decreaseSpeed })
        dispatch.perform(action);
    menu.refresh(entries);
    EXPECT_EQ(head(lines(entries), 8),
        (std::vector<std::string> { "Start\tCtrl+Alt+P", "Reset Scroll\tCtrl+Alt+R", "Jump Back 5s\tCtrl+Alt+J",
            "[ ] Privacy Mode\tCtrl+Alt+H", "[ ] Show Overlay\tCtrl+Alt+O", "[x] Toggle Window Mode",
            "[x] Cue Mode (Outline Cards)\tCtrl+Alt+G", "[x] Mini Prompter (single line)" }));
    EXPECT_EQ(w.model.speedPointsPerSecond(), speed + 5);

    // Performing the first entry, Start, starts the prompter, counting down or running depending
    // on countdown settings.
    dispatch.perform(entries.front());
    EXPECT_TRUE(w.model.isCountingDown() || w.model.isRunning());
    // Reset and jump back each show up as a new token.
    const Uuid resetBefore = w.model.resetToken();
    dispatch.perform(MenuAction::resetScroll);
    EXPECT_NE(w.model.resetToken(), resetBefore);
    const Uuid jumpBefore = w.model.jumpBackToken();
    dispatch.perform(MenuAction::jumpBack);
    EXPECT_NE(w.model.jumpBackToken(), jumpBefore);
    // The jump distance is five seconds at the new speed, matching "Jump Back 5s".
    EXPECT_EQ(w.model.jumpBackDistancePoints(), (speed + 5) * 5);
}

TEST(StatusMenu, WindowsOpenOnTheNextTurnOfTheLoopAndTheRestGoToTheShell)
{
    MenuWorld w;
    std::vector<SecondaryWindow> opened;
    int checks = 0;
    int quits = 0;
    MenuActionDispatcher dispatch(w.app,
        { .openWindow = [&](SecondaryWindow window) { opened.push_back(window); },
            .checkForUpdates = [&] { ++checks; },
            .quit = [&] { ++quits; } });
    // Window actions are posted to the loop, so nothing opens until runPending; openMainWindow
    // opens the settings window.
    dispatch.perform(MenuAction::openStatsWindow);
    dispatch.perform(MenuAction::openMainWindow);
    EXPECT_TRUE(opened.empty());
    w.loop.runPending();
    EXPECT_EQ(opened, (std::vector { SecondaryWindow::stats, SecondaryWindow::settings }));
    // Checking for updates and quitting call their handlers at once.
    dispatch.perform(MenuAction::checkForUpdates);
    dispatch.perform(MenuAction::quitApp);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(quits, 1);

    // Without a shell the items do nothing rather than call an empty handler.
    MenuActionDispatcher bare(w.app, {});
    bare.perform(MenuAction::openStatsWindow);
    bare.perform(MenuAction::checkForUpdates);
    bare.perform(MenuAction::quitApp);
    // Running the posted opens with no openWindow handler must not call anything.
    w.loop.runPending();
}
