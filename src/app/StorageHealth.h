#pragma once

#include "base/StoreFile.h"
#include "strings/LocalizationManager.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavilo {

// The stores a user's words live in, as the state report and the notices name them.
enum class StoreName { preferences, library, statistics };

struct NamedStoreHealth {
    StoreName store = StoreName::preferences;
    StoreHealth health;
};

std::string_view storeKey(StoreName store); // "preferences", "library", "statistics"

// What the user is told about the stores: a title, the message, the details (kept files) and
// the folder a "Show Folder" button opens.
struct StorageNotice {
    std::string title;
    std::string message;
    std::string details;
    std::filesystem::path folder;
    bool warning = false; // something is wrong now, not only repaired
    bool atLaunch = false; // what launch found, rather than a save failing or succeeding again

    bool operator==(const StorageNotice&) const = default;
};

// What launch found, in one notice, or nothing when every store was read whole.
std::optional<StorageNotice> launchNotice(const std::vector<NamedStoreHealth>& stores, const LocalizationManager& texts);

// A store's save started failing (a warning with the reason) or succeeded again after failing;
// nothing for any other change.
std::optional<StorageNotice> saveNotice(
    StoreName store, const StoreHealth& before, const StoreHealth& after, const LocalizationManager& texts);

// "2026-12-13 10:15" in local time.
std::string localDateTimeText(const Date& date);

} // namespace tavilo
