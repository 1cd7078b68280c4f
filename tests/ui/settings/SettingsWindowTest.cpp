// The settings window offscreen: every page holds its bound controls, a control changes the
// model at once, a change made elsewhere shows in the control, and the window follows the
// interface language.

#include "ui/settings/SettingsWindow.h"

#include "PanelWorld.h"

#include "desktop/SettingsControlState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>

using namespace tavilo;

namespace {

class SettingsWindowTest : public PanelWorld {
protected:
    std::filesystem::path autostart() const { return home.path() / "autostart" / "tavilo.desktop"; }

    QStringList cardTitles(const SettingsWindow& window, SettingsCategory category) const
    {
        QStringList titles;
        for (const QGroupBox* box : window.pageWidget(category)->findChildren<QGroupBox*>())
            titles << box->title();
        return titles;
    }

    void pressKey(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
};

} // namespace

TEST_F(SettingsWindowTest, EveryPageHoldsItsCardsAndBoundControls)
{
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
                if (control.binding.target != BindingTarget::modelSetting)
                    continue;
                const std::string key(control.binding.settingKey);
                QWidget* widget = window.controlWidget(key);
                ASSERT_NE(widget, nullptr) << key;
                EXPECT_TRUE(window.pageWidget(page.category)->isAncestorOf(widget)) << key;
                switch (control.kind) {
                case ControlKind::toggle:
                    EXPECT_NE(qobject_cast<QCheckBox*>(widget), nullptr) << key;
                    break;
                case ControlKind::slider:
                    EXPECT_NE(qobject_cast<QSlider*>(widget), nullptr) << key;
                    break;
                case ControlKind::segmentedPicker:
                case ControlKind::menuPicker:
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

TEST_F(SettingsWindowTest, ArrowKeysMoveASliderByTheTablesStep)
{
    app.model().fontSize = 20;
    app.model().speedPointsPerSecond = 100;
    SettingsWindow window(app, autostart());
    window.open();
    window.showPage(SettingsCategory::appearance);

    auto* font = qobject_cast<QSlider*>(window.controlWidget("fontSize"));
    ASSERT_NE(font, nullptr);
    pressKey(font, Qt::Key_Right);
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
    EXPECT_EQ(range.minimum + font->value() * range.step, 30);
    bool valueShown = false;
    for (const QLabel* label : font->parentWidget()->findChildren<QLabel*>())
        valueShown |= label->text() == QStringLiteral("30");
    EXPECT_TRUE(valueShown);

    app.model().privacyModeEnabled = false;
    EXPECT_FALSE(qobject_cast<QCheckBox*>(window.controlWidget("privacyModeEnabled"))->isChecked());
    app.model().scrollMode = ScrollMode::stopAtEnd;
    EXPECT_EQ(qobject_cast<QComboBox*>(window.controlWidget("scrollMode"))->currentIndex(), 1);

    // Conditions: the countdown's length greys out with no countdown; the target shows only
    // for a count-down timer; the summary follows the statistics switch.
    window.showPage(SettingsCategory::prompting);
    QWidget* duration = window.controlWidget("countdownSeconds");
    app.model().countdownBehavior = CountdownBehavior::never;
    EXPECT_FALSE(duration->isEnabled());
    app.model().countdownBehavior = CountdownBehavior::always;
    EXPECT_TRUE(duration->isEnabled());
    QWidget* target = window.controlWidget("timerTargetSeconds");
    app.model().timerMode = TimerMode::countUp;
    EXPECT_FALSE(target->isVisibleTo(&window));
    app.model().timerMode = TimerMode::countDown;
    EXPECT_TRUE(target->isVisibleTo(&window));
    app.model().statsEnabled = false;
    EXPECT_FALSE(window.controlWidget("showSessionSummary")->isEnabled());
}

TEST_F(SettingsWindowTest, TheLanguagePickerSwitchesTheInterfaceAndTheWindowRelabels)
{
    app.localization().setLanguage(AppLanguage::zhHans);
    SettingsWindow window(app, autostart());
    window.open();
    const QString chineseTitle = window.windowTitle();
    EXPECT_TRUE(cardTitles(window, SettingsCategory::general).contains(QStringLiteral("语言")));

    auto* picker = qobject_cast<QComboBox*>(window.languagePicker());
    ASSERT_NE(picker, nullptr);
    const int english = picker->findText(QStringLiteral("English"));
    ASSERT_GE(english, 0);
    picker->setCurrentIndex(english);
    emit picker->activated(english);

    EXPECT_EQ(app.localization().currentLanguage(), AppLanguage::en);
    EXPECT_NE(window.windowTitle(), chineseTitle);
    EXPECT_EQ(window.windowTitle().toStdString(), app.localization().text(LK::winSettingsTitle));
    EXPECT_TRUE(cardTitles(window, SettingsCategory::general).contains(QStringLiteral("Language")));
    EXPECT_TRUE(cardTitles(window, SettingsCategory::appearance).contains(QStringLiteral("Preview")));

    // Switched back elsewhere (the tray), the picker follows.
    app.localization().setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(picker->currentText(), QStringLiteral("简体中文"));
    EXPECT_TRUE(cardTitles(window, SettingsCategory::general).contains(QStringLiteral("语言")));
}

TEST_F(SettingsWindowTest, TheLoginToggleWritesTheEntryAndShowsWhatTheDiskSays)
{
    SettingsWindow window(app, autostart());
    window.open();
    auto* toggle = qobject_cast<QCheckBox*>(window.loginToggle());
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(std::filesystem::exists(autostart()));
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(std::filesystem::exists(autostart()));

    // An entry written meanwhile by the desktop's own startup settings shows on reopening.
    AutostartEntry(autostart(), "/usr/bin/tavilo").setEnabled(true);
    window.open();
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(SettingsWindowTest, ALoginEntryThatCannotBeChangedKeepsTheToggleAsTheDiskSaysWithTheReason)
{
    // Something that cannot be removed stands where the entry is: the desktop would try to
    // start it, so the toggle reads on, and switching it off fails.
    std::filesystem::create_directories(autostart() / "held");
    app.localization().setLanguage(AppLanguage::en);
    SettingsWindow window(app, autostart());
    window.open();
    auto* toggle = qobject_cast<QCheckBox*>(window.loginToggle());
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    bool reasonShown = false;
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
    EXPECT_EQ(screens->currentIndex(), -1);
    EXPECT_GE(screens->count(), 1);

    screens->setCurrentIndex(0);
    emit screens->activated(0);
    EXPECT_EQ(app.model().selectedScreenID(), 0u);
    EXPECT_EQ(screens->currentIndex(), 0);
}
