#pragma once

#include "app/CommandLine.h"
#include "base/MainLoop.h"
#include "base/PreferencesStore.h"
#include "studio/StudioClient.h"
#include "studio/StudioFormats.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tavilo {

class LocalizationManager;
class NotificationCenter;

// `tavilo studio …`: builds the request from the template and the fields given, as the wizard
// would, and prints the script as it streams from the gateway that "studioGatewayURL" names
// (the offline sample when that is not an address the client can use). Problems are printed
// with the studio's own texts in the interface language.
class StudioCommand {
public:
    using Sink = std::function<void(std::string_view text)>;

    // loop, preferences and catalog must outlive the command.
    StudioCommand(MainLoop& loop, PreferencesStore& preferences, const TemplateCatalog& catalog,
        CommandLine::Studio arguments, Sink out, Sink errors, StudioClient::Options clientOptions = {});
    ~StudioCommand();
    StudioCommand(const StudioCommand&) = delete;
    StudioCommand& operator=(const StudioCommand&) = delete;

    // Starts generating. Returns the exit status when the command is over at once (2 for a
    // request that cannot be built, 1 for a missing catalog); otherwise `finished` runs later
    // on the loop with 0 after the whole script, or 1 after an error.
    std::optional<int> start(std::function<void(int status)> finished);

private:
    std::optional<int> refuse(int status, const std::string& message);

    MainLoop& m_loop;
    PreferencesStore& m_preferences;
    const TemplateCatalog& m_catalog;
    CommandLine::Studio m_arguments;
    Sink m_out;
    Sink m_errors;
    StudioClient::Options m_clientOptions;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<LocalizationManager> m_localization;
    std::unique_ptr<StudioGenerating> m_generator;
    std::unique_ptr<StudioStream> m_stream;
    bool m_endsWithNewline = true;
};

} // namespace tavilo
