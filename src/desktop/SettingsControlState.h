#pragma once

#include "core/PrompterSettings.h"
#include "desktop/SettingsCenter.h"
#include "follow/SphinxScriptModel.h"

#include <filesystem>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

class PrompterModel;

// How the settings window reads and writes the model through a control's binding, and what
// the control shows for the model as it is. Every limit, step and rounding comes from the
// settings table, so a widget only has to show the numbers it is given.

bool conditionMet(Condition condition, const PrompterModel& model);

// The settings whose changes can change whether the condition is met: the window refreshes a
// control's state when one of these changes.
std::vector<std::string_view> conditionInputs(Condition condition);

struct ControlState {
    bool shown = true;
    bool enabled = true;

    bool operator==(const ControlState&) const = default;
};
ControlState controlState(const SettingsControl& control, const PrompterModel& model);

// What a slider bound to that setting offers: the control range of its row.
SettingRange sliderRange(std::string_view settingKey);

// The number a slider shows, or nothing when the key names no number setting.
std::optional<double> sliderValue(const PrompterModel& model, std::string_view settingKey);

// Writes a slider's value: held within the control range, moved to the nearest step from its
// minimum and, for a whole-number setting, rounded to a whole number (halves away from zero).
// A value equal to the one held is not written again, so a widget echoing the model back
// changes nothing. Returns whether the model changed.
bool writeSliderValue(PrompterModel& model, std::string_view settingKey, double value);

// The text beside a slider for the model's current value.
std::string sliderValueText(const SettingsControl& control, const PrompterModel& model);

// A count-down target as the slider shows it: "1:30" below an hour, "1:00:00" from an hour on;
// negative values read as 0.
std::string timerTargetText(int64_t seconds);

std::optional<bool> toggleValue(const PrompterModel& model, std::string_view settingKey);
bool writeToggleValue(PrompterModel& model, std::string_view settingKey, bool value);

// The case name a picker shows selected ("stopAtEnd"), or nothing for a key that names no
// enumeration setting.
std::optional<std::string_view> pickerValue(const PrompterModel& model, std::string_view settingKey);
// Selects the case named `value`; an unknown name changes nothing. Returns whether the model changed.
bool writePickerValue(PrompterModel& model, std::string_view settingKey, std::string_view value);

// Whether this machine can run the voice engine a voice-page option stands for (its stored
// value, "appleEn"): each system engine for its own language; "auto" and the mixed local engine,
// which follow a script in its own language, when a Chinese or an English script can be
// followed. When it cannot (or, for those two, one language cannot): the missing model's locale
// and the folder where it would go.
struct VoiceEngineAvailability {
    bool runnable = false;
    std::string localeID;
    std::filesystem::path modelFolder;
};
VoiceEngineAvailability voiceEngineAvailability(std::string_view engineValue, const SphinxModelPaths& paths);

} // namespace tavilo
