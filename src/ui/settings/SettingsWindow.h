#pragma once

#include "base/Subscription.h"
#include "desktop/AutostartEntry.h"
#include "desktop/SettingsCenter.h"
#include "desktop/SettingsControlState.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace tavilo {

class AppDelegate;
class KeptWindowFrame;

// Every setting on six pages chosen from a sidebar. The pages are built by walking the settings
// tables: one widget per control, each bound to the model (or the interface language, or the
// login entry) so that a change applies at once, and refreshed from the model so that a change
// made elsewhere (tray menu, hotkey, panel button) shows at once too. Created once and kept.
class SettingsWindow final : public QWidget {
public:
    static constexpr const char* kFrameKey = "TaviloSettingsWindow";

    // `autostartFile` is where the login entry lives (AutostartEntry::fileFor the app's paths).
    SettingsWindow(AppDelegate& delegate, std::filesystem::path autostartFile, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Shows the window in front, on the page last shown, with the login toggle read back from disk.
    void open();

    void showPage(SettingsCategory category);
    SettingsCategory currentPage() const { return m_current; }

    // The widget of the control bound to a model setting (the check box, combo box or slider),
    // for tests; nullptr when the pages hold none.
    QWidget* controlWidget(std::string_view settingKey) const;
    QWidget* languagePicker() const { return m_languagePicker; }
    QWidget* loginToggle() const { return m_loginToggle; }
    // The page's own widget (inside its scroll area), for tests.
    QWidget* pageWidget(SettingsCategory category) const;

private:
    struct Bound {
        const SettingsControl* control = nullptr;
        // What is shown or hidden, enabled or greyed out by the control's condition.
        QWidget* row = nullptr;
        QWidget* widget = nullptr;
        std::function<void()> refresh;
    };

    void buildSidebar();
    QWidget* buildPage(const SettingsPage& page);
    QWidget* buildControl(const SettingsControl& control);
    QWidget* sliderRow(const SettingsControl& control);
    QWidget* pickerRow(const SettingsControl& control);
    QWidget* screenRow(const SettingsControl& control);
    QWidget* toggleControl(const SettingsControl& control);
    QWidget* displayModeCardsControl(const SettingsControl& control);
    QWidget* previewControl();
    QWidget* shortcutReference();
    QWidget* titledRow(const SettingsControl& control, QWidget* field);
    // The voice engine picker with a line under it saying what the chosen engine lacks here.
    QWidget* withVoiceEngineHint(QWidget* pickerRow);
    // The user chose option `index` of a picker.
    void pick(const SettingsControl& control, int index);
    QLabel* relabelled(LK key, QLabel* label);
    void relabel();
    void refreshAll();
    void refreshScreens();
    void applyLoginToggle(bool enabled);
    void observeSettings();

    AppDelegate& m_delegate;
    AutostartEntry m_autostart;
    KeptWindowFrame* m_frame = nullptr;
    QListWidget* m_sidebar = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<QWidget*> m_pageWidgets;
    SettingsCategory m_current = SettingsCategory::general;
    QWidget* m_languagePicker = nullptr;
    QWidget* m_loginToggle = nullptr;
    QLabel* m_loginError = nullptr;
    // Read from the desktop each time the window opens.
    bool m_reduceMotion = false;
    // What this machine can run of each voice engine, looked up on disk when the window is made
    // and each time it opens, not at every refresh.
    std::map<std::string, VoiceEngineAvailability, std::less<>> m_voiceEngines;
    const VoiceEngineAvailability& voiceEngine(std::string_view value);
    std::vector<Bound> m_bound;
    // Relabels a widget in the interface's language: run after every language change.
    std::vector<std::function<void()>> m_relabel;
    std::vector<std::function<void()>> m_screenMenus;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
