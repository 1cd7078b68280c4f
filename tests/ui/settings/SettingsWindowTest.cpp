// The settings window offscreen: every page holds its bound controls, a control changes the
// model at once, a change made elsewhere shows in the control, and the window follows the
// interface language.

#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SettingsWidgets.h"

#include "FakeHotkeyBackend.h"
#include "PanelWorld.h"

#include "desktop/SettingsControlState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTest>

#include <fstream>
#include <set>

using namespace tavilo;

namespace {

// Builds on PanelWorld, whose app, home and loop members these tests drive, and adds helpers to
// find the login entry, read a page's card titles and send bare key presses.
class SettingsWindowTest : public PanelWorld {
protected:
    // The login entry's path under the fixture's home. Each test passes it to SettingsWindow and
    // then checks whether a file exists there.
    std::filesystem::path autostart() const { return home.path() / "autostart" / "tavilo.desktop"; }

    // Gathers the title of every QGroupBox under the page widget, in the order findChildren
    // returns them. The first test compares this list with the table's card order, so both the
    // order and the count matter.
    QStringList cardTitles(const SettingsWindow& window, SettingsCategory category) const
    {
        QStringList titles;
        for (const QGroupBox* box : window.pageWidget(category)->findChildren<QGroupBox*>())
            titles << box->title();
        return titles;
    }

    // Sends a single KeyPress with sendEvent, so the widget handles it before the next line runs
    // and focus is not needed. No KeyRelease follows.
    void pressKey(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
};

} // namespace

// Walks the settingsPages table. Each page must show its cards' titles in order. Each control
// bound to a model setting must have a widget that sits on its own page and has the widget class
// its kind calls for.
TEST_F(SettingsWindowTest, EveryPageHoldsItsCardsAndBoundControls)
{
    // Set first, so the expected titles come from the same language the window is built in.
    app.localization().setLanguage(AppLanguage::en);
    SettingsWindow window(app, autostart());
    window.open();
    for (const SettingsPage& page : settingsPages()) {
        QStringList expected;
        for (const SettingsCard& card : page.cards)
            expected << QString::fromStdString(app.localization().text(card.titleKey));
        EXPECT_EQ(cardTitles(window, page.category), expected) << rawValue(page.category);
        for (const SettingsCard& card : page.cards) {
            for (const SettingsControl& control : card.controls) {
                // Controls bound to other targets have no controlWidget key. The language picker
                // and login toggle are checked through their own accessors at the end.
                if (control.binding.target != BindingTarget::modelSetting)
                    continue;
                const std::string key(control.binding.settingKey);
                QWidget* widget = window.controlWidget(key);
                ASSERT_NE(widget, nullptr) << key;
                EXPECT_TRUE(window.pageWidget(page.category)->isAncestorOf(widget)) << key;
                // Kinds not listed here get only the existence and placement checks above.
                switch (control.kind) {
                case ControlKind::toggle:
                    EXPECT_NE(qobject_cast<QCheckBox*>(widget), nullptr) << key;
                    break;
                case ControlKind::slider:
                    EXPECT_NE(qobject_cast<QSlider*>(widget), nullptr) << key;
                    break;
                case ControlKind::segmentedPicker:
                    EXPECT_NE(dynamic_cast<SegmentedPicker*>(widget), nullptr) << key;
                    break;
                case ControlKind::menuPicker:
                // Both menu kinds are expected to be plain combo boxes.
                case ControlKind::screenMenu:
                    EXPECT_NE(qobject_cast<QComboBox*>(widget), nullptr) << key;
                    break;
                default:
                    break;
                }
            }
        }
    }
    EXPECT_TRUE(window.pageWidget(SettingsCategory::general)->isAncestorOf(window.languagePicker()));
    EXPECT_TRUE(window.pageWidget(SettingsCategory::general)->isAncestorOf(window.loginToggle()));
}

// Each arrow key moves a slider by one step from the settings table. For the font size the step is
// one: 20, then 21, then 19 after two Left presses. For the speed the step is five: 100 becomes
// 105.
TEST_F(SettingsWindowTest, ArrowKeysMoveASliderByTheTablesStep)
{
    // Model fields are assigned with = and read by calling them. The window is built afterwards,
    // so its sliders start from these values.
    app.model().fontSize = 20;
    app.model().speedPointsPerSecond = 100;
    SettingsWindow window(app, autostart());
    window.open();
    window.showPage(SettingsCategory::appearance);

    auto* font = qobject_cast<QSlider*>(window.controlWidget("fontSize"));
    ASSERT_NE(font, nullptr);
    pressKey(font, Qt::Key_Right);
    // The model holds the new value as soon as the key event returns; no event loop has to run.
    EXPECT_EQ(app.model().fontSize(), 21);
    pressKey(font, Qt::Key_Left);
    pressKey(font, Qt::Key_Left);
    EXPECT_EQ(app.model().fontSize(), 19);

    // The speed moves in steps of five, from the table.
    auto* speed = qobject_cast<QSlider*>(window.controlWidget("speedPointsPerSecond"));
    ASSERT_NE(speed, nullptr);
    pressKey(speed, Qt::Key_Right);
    EXPECT_EQ(app.model().speedPointsPerSecond(), 105);
}

TEST_F(SettingsWindowTest, ChangesMadeElsewhereShowAtOnce)
{
    SettingsWindow window(app, autostart());
    window.open();

    // A value set by the model (a hotkey, the tray) moves the slider and its value text.
    app.model().fontSize = 30;
    auto* font = qobject_cast<QSlider*>(window.controlWidget("fontSize"));
    const SettingRange range = sliderRange("fontSize");
    // The slider stores a step index, not the setting's value, so the value is rebuilt as minimum
    // + index × step. For example, with minimum 50 and step 5, index 3 would stand for 65.
    EXPECT_EQ(range.minimum + font->value() * range.step, 30);
    bool valueShown = false;
    // The value text is looked for among the labels under the slider's parent and must read
    // exactly "30".
    for (const QLabel* label : font->parentWidget()->findChildren<QLabel*>())
        valueShown |= label->text() == QStringLiteral("30");
    EXPECT_TRUE(valueShown);

    app.model().privacyModeEnabled = false;
    EXPECT_FALSE(qobject_cast<QCheckBox*>(window.controlWidget("privacyModeEnabled"))->isChecked());
    app.model().scrollMode = ScrollMode::stopAtEnd;
    // stopAtEnd is the picker's second segment, index 1.
    EXPECT_EQ(dynamic_cast<SegmentedPicker*>(window.controlWidget("scrollMode"))->currentIndex(), 1);

    // Conditions: the countdown's length greys out with no countdown; the target shows only
    // for a count-down timer; the summary follows the statistics switch.
    window.showPage(SettingsCategory::prompting);
    // The same widget object is kept and rechecked, so the conditions switch its state in place
    // rather than rebuilding it.
    QWidget* duration = window.controlWidget("countdownSeconds");
    app.model().countdownBehavior = CountdownBehavior::never;
    EXPECT_FALSE(duration->isEnabled());
    app.model().countdownBehavior = CountdownBehavior::always;
    EXPECT_TRUE(duration->isEnabled());
    QWidget* target = window.controlWidget("timerTargetSeconds");
    app.model().timerMode = TimerMode::countUp;
    // isVisibleTo asks whether the widget would show within the window, so the check holds whether
    // or not the window is really mapped.
    EXPECT_FALSE(target->isVisibleTo(&window));
    app.model().timerMode = TimerMode::countDown;
    EXPECT_TRUE(target->isVisibleTo(&window));
    app.model().statsEnabled = false;
    // With statistics off, the summary switch stays in place but greys out.
    EXPECT_FALSE(window.controlWidget("showSessionSummary")->isEnabled());
}

TEST_F(SettingsWindowTest, TheLanguagePickerSwitchesTheInterfaceAndTheWindowRelabels)
{
    // The window opens in Chinese, and its title is kept so the switch to English can be seen to
    // relabel it.
    app.localization().setLanguage(AppLanguage::zhHans);
    SettingsWindow window(app, autostart());
    window.open();
    const QString chineseTitle = window.windowTitle();
    EXPECT_TRUE(cardTitles(window, SettingsCategory::general).contains(QStringLiteral("语言")));

    auto* picker = dynamic_cast<SegmentedPicker*>(window.languagePicker());
    ASSERT_NE(picker, nullptr);
    // Segment 1 is confirmed to be English before it is clicked, so a reordered picker fails here
    // instead of switching to another language.
    ASSERT_EQ(picker->segment(1)->text(), QStringLiteral("English"));
    picker->segment(1)->click();

    EXPECT_EQ(app.localization().currentLanguage(), AppLanguage::en);
    EXPECT_NE(window.windowTitle(), chineseTitle);
    // The new title must be exactly the English table's text, not merely some different string.
    EXPECT_EQ(window.windowTitle().toStdString(), app.localization().text(LK::winSettingsTitle));
    EXPECT_TRUE(cardTitles(window, SettingsCategory::general).contains(QStringLiteral("Language")));
    EXPECT_TRUE(cardTitles(window, SettingsCategory::appearance).contains(QStringLiteral("Preview")));

    // Switched back elsewhere (the tray), the picker follows.
    app.localization().setLanguage(AppLanguage::zhHans);
    // After a switch made outside the window, the picker selects segment 0 and its segment labels
    // are rewritten as well.
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(picker->segment(0)->text(), QStringLiteral("简体中文"));
    EXPECT_TRUE(cardTitles(window, SettingsCategory::general).contains(QStringLiteral("语言")));
}

TEST_F(SettingsWindowTest, TheLoginToggleWritesTheEntryAndShowsWhatTheDiskSays)
{
    SettingsWindow window(app, autostart());
    window.open();
    auto* toggle = qobject_cast<QCheckBox*>(window.loginToggle());
    ASSERT_NE(toggle, nullptr);
    // No entry exists yet at the path, so the toggle opens unchecked.
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(std::filesystem::exists(autostart()));
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(std::filesystem::exists(autostart()));

    // An entry written meanwhile by the desktop's own startup settings shows on reopening.
    AutostartEntry(autostart(), "/usr/bin/tavilo").setEnabled(true);
    // open() reads the disk again, so a file written while the window was closed turns the toggle
    // on.
    window.open();
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(SettingsWindowTest, ALoginEntryThatCannotBeChangedKeepsTheToggleAsTheDiskSaysWithTheReason)
{
    // Something that cannot be removed stands where the entry is: the desktop would try to
    // start it, so the toggle reads on, and switching it off fails.
    std::filesystem::create_directories(autostart() / "held");
    // English, so the reason can be matched by its opening words.
    app.localization().setLanguage(AppLanguage::en);
    SettingsWindow window(app, autostart());
    window.open();
    auto* toggle = qobject_cast<QCheckBox*>(window.loginToggle());
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    // The failed switch-off leaves the toggle on, because the disk still holds something at the
    // path.
    EXPECT_TRUE(toggle->isChecked());
    bool reasonShown = false;
    // The reason may be in any label of the window, but it must be one that would be shown.
    for (const QLabel* label : window.findChildren<QLabel*>())
        reasonShown |= label->isVisibleTo(&window) && label->text().startsWith(QStringLiteral("Could not change"));
    EXPECT_TRUE(reasonShown);
}

TEST_F(SettingsWindowTest, AStoredScreenThatIsGoneSelectsNothingAndAutomaticCanBeChosen)
{
    app.model().selectedScreenID = 0x5eed; // no connected screen has this id
    SettingsWindow window(app, autostart());
    window.open();
    auto* screens = qobject_cast<QComboBox*>(window.controlWidget("selectedScreenID"));
    ASSERT_NE(screens, nullptr);
    // The stored id matches no entry, so the combo selects nothing (-1) instead of falling back to
    // some screen.
    EXPECT_EQ(screens->currentIndex(), -1);
    // There is always at least the automatic entry at index 0.
    EXPECT_GE(screens->count(), 1);

    screens->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to act like
    // a user's choice. Entry 0 writes id 0, the automatic screen.
    emit screens->activated(0);
    EXPECT_EQ(app.model().selectedScreenID(), 0u);
    EXPECT_EQ(screens->currentIndex(), 0);
}

TEST_F(SettingsWindowTest, EveryControlIsReachedWithTabAndSegmentsMoveWithTheArrowKeys)
{
    SettingsWindow window(app, autostart());
    window.open();
    for (const SettingsPage& page : settingsPages()) {
        window.showPage(page.category);
        // The widgets Tab visits on this page, in the order it visits them.
        std::set<QWidget*> reached;
        // Follows the focus chain from the window all the way round back to it. Only widgets that
        // take Tab focus, would be visible and are enabled count as reached.
        QWidget* at = &window;
        do {
            at = at->nextInFocusChain();
            if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(&window) && at->isEnabled())
                reached.insert(at);
        } while (at != &window);
        for (const SettingsCard& card : page.cards) {
            for (const SettingsControl& control : card.controls) {
                if (control.binding.target != BindingTarget::modelSetting)
                    continue;
                QWidget* widget = window.controlWidget(control.binding.settingKey);
                // Hidden or disabled controls are skipped, since Tab passes them by.
                if (!widget->isVisibleTo(&window) || !widget->isEnabled())
                    continue;
                std::vector<QWidget*> focusable { widget };
                // Tab lands on a segmented picker's segments and on the display-mode cards'
                // buttons, not on their containers, so those inner widgets are checked instead.
                if (auto* segments = dynamic_cast<SegmentedPicker*>(widget)) {
                    focusable.clear();
                    for (int i = 0; i < segments->count(); ++i)
                        focusable.push_back(segments->segment(i));
                } else if (control.kind == ControlKind::displayModeCards) {
                    focusable.clear();
                    for (QPushButton* modeCard : widget->findChildren<QPushButton*>())
                        focusable.push_back(modeCard);
                }
                for (QWidget* each : focusable)
                    EXPECT_TRUE(reached.contains(each)) << control.binding.settingKey;
            }
        }
    }

    // From the sidebar, Tab goes to the page's first control.
    window.showPage(SettingsCategory::appearance);
    // Without an active window, focusWidget stays null and the key click would reach nothing.
    QApplication::setActiveWindow(&window);
    // The sidebar is found as the window's QListWidget.
    window.findChild<QListWidget*>()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.controlWidget("fontSize"));

    // The scroll mode's segments: Right picks the next one, Left the one before.
    window.showPage(SettingsCategory::prompting);
    // The test starts on segment 0.
    app.model().scrollMode = ScrollMode::infinite;
    auto* scrollMode = dynamic_cast<SegmentedPicker*>(window.controlWidget("scrollMode"));
    ASSERT_NE(scrollMode, nullptr);
    pressKey(scrollMode->segment(0), Qt::Key_Right);
    EXPECT_EQ(app.model().scrollMode(), ScrollMode::stopAtEnd);
    // Right on the last segment keeps it selected; the segments do not wrap around.
    pressKey(scrollMode->segment(1), Qt::Key_Right);
    EXPECT_EQ(app.model().scrollMode(), ScrollMode::stopAtEnd);
    pressKey(scrollMode->segment(1), Qt::Key_Left);
    EXPECT_EQ(app.model().scrollMode(), ScrollMode::infinite);
}

TEST_F(SettingsWindowTest, EscapeAndControlWCloseTheWindow)
{
    SettingsWindow window(app, autostart());
    // The same window is reopened for each key combination, so each one must close a window that
    // has already been closed once.
    for (const QKeyCombination keys : { QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W) }) {
        window.open();
        QApplication::setActiveWindow(&window);
        // Focus is put in a child control, so each key must close the window from inside a page,
        // not only when the window itself has focus.
        window.controlWidget("adaptiveFontSize")->setFocus();
        // Lets the activation and focus change settle before visibility is checked.
        QApplication::processEvents();
        ASSERT_TRUE(window.isVisible());
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible()) << QKeySequence(keys).toString().toStdString();
    }
}

TEST_F(SettingsWindowTest, ThePreviewSpringsToANewSizeOrJumpsWhenMotionIsMinimal)
{
    app.model().overlayWidth = 600;
    app.model().overlayHeight = 150;
    app.model().fontSize = 20;
    app.model().motionStyle = MotionStyle::standard;
    SettingsWindow window(app, autostart());
    window.open();
    // The view has no meta-object of its own, so it is found by its C++ type.
    SettingsPreviewView* preview = nullptr;
    for (QWidget* child : window.pageWidget(SettingsCategory::appearance)->findChildren<QWidget*>())
        preview = preview ? preview : dynamic_cast<SettingsPreviewView*>(child);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->shownGeometry(), previewGeometry(600, 150, 20));
    // An overlay 150 high gives a preview 90 high, and 300 gives 180, so in these cases the
    // preview is 0.6 of the overlay's height.
    EXPECT_EQ(preview->height(), 90);

    app.model().overlayHeight = 300; // 180 high
    // With standard motion, a model change starts a spring at once instead of resizing.
    EXPECT_TRUE(preview->isAnimating());
    // loop runs on virtual time. 48 ms into the spring, the height must lie strictly between the
    // old 90 and the new 180.
    loop.advance(std::chrono::milliseconds(48));
    EXPECT_GT(preview->height(), 90);
    EXPECT_LT(preview->height(), 180);
    // Two seconds is long enough for the spring to settle on exactly 180 and stop.
    loop.advance(std::chrono::seconds(2));
    EXPECT_FALSE(preview->isAnimating());
    EXPECT_EQ(preview->height(), 180);

    // Under minimal motion, the new font size is shown at once with no animation. The shown size
    // must equal the geometry computed for the new values.
    app.model().motionStyle = MotionStyle::minimal;
    app.model().fontSize = 30;
    EXPECT_FALSE(preview->isAnimating());
    EXPECT_DOUBLE_EQ(preview->shownGeometry().fontSize, previewGeometry(600, 300, 30).fontSize);
}

TEST_F(SettingsWindowTest, WhereTheDesktopOwnsTheKeysTheShortcutsPageSaysHowToBindEachCommand)
{
    FakeHotkeyBackend backend;
    // A backend where the desktop binds the keys makes the shortcuts page add the Wayland hint and
    // a command line for each action.
    backend.desktopBindsKeys = true;
    app.setHotkeyBackend(&backend);
    app.localization().setLanguage(AppLanguage::en);
    SettingsWindow window(app, autostart());
    window.open();
    QWidget* page = window.pageWidget(SettingsCategory::shortcuts);
    // The hint is found by its object name.
    auto* hint = page->findChild<QLabel*>(QStringLiteral("shortcutsWaylandHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("This is a Wayland session")));
    QStringList commands;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("tavilo --command ")))
            commands << label->text();
    }
    EXPECT_TRUE(commands.contains(QStringLiteral("tavilo --command startPause")));
    const auto rows = shortcutReferenceRows();
    // There must be exactly one command label for each reference row that has a command.
    EXPECT_EQ(commands.size(), std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.command.has_value(); }));

    // On X11 neither shows.
    FakeHotkeyBackend x11;
    app.setHotkeyBackend(&x11);
    SettingsWindow plain(app, autostart());
    EXPECT_EQ(plain.pageWidget(SettingsCategory::shortcuts)->findChild<QLabel*>(QStringLiteral("shortcutsWaylandHint")), nullptr);
}

TEST_F(SettingsWindowTest, TheVoicePageMarksTheEnginesThisMachineCannotRunAndSaysWhatIsMissing)
{
    app.localization().setLanguage(AppLanguage::en);
    app.model().voiceEngine = VoiceEngine::appleZh; // no Mandarin model in this home
    SettingsWindow window(app, autostart());
    window.open();
    window.showPage(SettingsCategory::voice);
    auto* engines = qobject_cast<QComboBox*>(window.controlWidget("voiceEngine"));
    ASSERT_NE(engines, nullptr);
    // The mark appended to the name of an engine that cannot run here.
    const QString notHere = QString::fromStdString(app.localization().text(LK::voiceEngineNotHere));
    const SettingsControl* control = controlForSetting("voiceEngine");
    for (int i = 0; i < engines->count(); ++i) {
        // Combo items follow the table's options in order. Each item carries the mark exactly when
        // voiceEngineAvailability says that option cannot run with the app's model paths.
        const bool runnable = voiceEngineAvailability(control->options[size_t(i)].value, app.speechModelPaths()).runnable;
        EXPECT_EQ(engines->itemText(i).endsWith(notHere), !runnable) << engines->itemText(i).toStdString();
    }
    // Confirms item 1 is the Mandarin engine before its mark is checked.
    ASSERT_EQ(control->options[1].value, "appleZh");
    EXPECT_TRUE(engines->itemText(1).endsWith(notHere));

    auto* hint = window.pageWidget(SettingsCategory::voice)->findChild<QLabel*>(QStringLiteral("voiceEngineMissingModel"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisibleTo(&window));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("zh-CN")));
    // The hint names both the missing language and the user folder where its model is looked for.
    EXPECT_TRUE(hint->text().contains(QString::fromStdString(app.speechModelPaths().userFolderFor("zh-CN").string())));

    // Once a Mandarin model is in place, reopening the window finds it.
    const auto model = app.speechModelPaths().userFolderFor("zh-CN");
    // A Mandarin model counts as present once acoustic/mdef and zh.dict exist. Their contents here
    // are only a placeholder byte.
    std::filesystem::create_directories(model / "acoustic");
    std::ofstream(model / "acoustic" / "mdef") << "x";
    std::ofstream(model / "zh.dict") << "x";
    // open() checks availability again; the same hint and combo item update in place.
    window.open();
    EXPECT_FALSE(hint->isVisibleTo(&window));
    EXPECT_FALSE(engines->itemText(1).endsWith(notHere));
}
