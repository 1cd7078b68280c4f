/*
 * Turns the health of each store into what the user is told. launchNotice walks every store and
 * adds one paragraph for each store that was restored, recovered, unreadable or too large. These
 * paragraphs form a single notice, whose details list the files set aside and whose folder is the
 * first place worth showing. saveNotice reports only the moment a store's saving starts or stops
 * failing. All texts come from the LocalizationManager, with store names from displayName and
 * system error codes from reason, while storeKey gives the fixed key a store goes by in any
 * interface language.
 */
#include "app/StorageHealth.h"

#include <cerrno>
#include <ctime>

namespace tavilo {

// The keys are fixed and not localized; an enum value outside the three cases falls back to
// "preferences", so a caller always gets a non-empty key.
std::string_view storeKey(StoreName store)
{
    switch (store) {
    case StoreName::preferences:
        return "preferences";
    case StoreName::library:
        return "library";
    case StoreName::statistics:
        return "statistics";
    }
    return "preferences";
}

namespace {

// The store's name in the interface language, for use inside notice texts; a value outside the
// three cases gives an empty name.
std::string displayName(StoreName store, const LocalizationManager& texts)
{
    switch (store) {
    case StoreName::preferences:
        return texts.text(LK::storeNamePreferences);
    case StoreName::library:
        return texts.text(LK::storeNameLibrary);
    case StoreName::statistics:
        return texts.text(LK::storeNameStatistics);
    }
    return {};
}

// The system's reason in the interface's language; the full message stays in the state report.
std::string reason(const StoreHealth& health, const LocalizationManager& texts)
{
    // With no recorded error, the store is described as an I/O failure, so a notice always has a
    // reason to show.
    const int code = health.lastError ? health.lastError->code : EIO;
    switch (code) {
    case ENOSPC:
        return texts.text(LK::storageErrNoSpace);
    case EACCES:
    case EPERM:
        return texts.text(LK::storageErrPermission);
    case EROFS:
        return texts.text(LK::storageErrReadOnly);
    case EDQUOT:
        return texts.text(LK::storageErrQuota);
    case EIO:
        return texts.text(LK::storageErrIO);
    default:
        // A code with no text of its own is passed by number to the storageErrOther text, so the
        // user still sees which system error it was.
        return texts.format(LK::storageErrOther, { static_cast<int64_t>(code) });
    }
}

} // namespace

// localtime_r converts the date's Unix seconds, so the text follows the process's local time zone;
// "YYYY-MM-DD HH:MM" is 16 characters plus the terminator, well inside the 32-byte buffer.
std::string localDateTimeText(const Date& date)
{
    const std::time_t t = static_cast<std::time_t>(date.unixSeconds());
    std::tm tm {};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm);
    return buffer;
}

std::optional<StorageNotice> launchNotice(const std::vector<NamedStoreHealth>& stores, const LocalizationManager& texts)
{
    StorageNotice notice;
    notice.title = texts.text(LK::storageNoticeTitle);
    notice.atLaunch = true;
    std::vector<std::string> paragraphs;
    // Set-aside files are collected across all stores and listed in the details only after every
    // paragraph is built.
    std::vector<std::filesystem::path> kept;
    for (const NamedStoreHealth& named : stores) {
        const StoreHealth& h = named.health;
        const std::string name = displayName(named.store, texts);
        // A restore counts as a recovery when the file it came from has ".recovery-" in its name;
        // any other restore came from an earlier copy and is reported with that copy's date.
        const bool recovered = h.restoredFrom && h.restoredFrom->filename().string().find(".recovery-") != std::string::npos;
        switch (h.condition) {
        case StoreCondition::ok:
        // These conditions add no paragraph of their own here; a failing save is reported by
        // saveNotice instead.
        case StoreCondition::saveFailing:
            break;
        case StoreCondition::restored:
            if (recovered) {
                paragraphs.push_back(texts.format(LK::storageRecovered, { name, h.restoredFrom->string() }));
            } else {
                const std::string when = h.restoredCopyDate ? localDateTimeText(*h.restoredCopyDate) : std::string("?");
                paragraphs.push_back(texts.format(LK::storageRestored, { name, when }));
            }
            break;
        case StoreCondition::unreadable:
            // Set-aside files with no recorded error mean the damaged file was moved away and the
            // store started empty, which is a repair and not a warning. A recorded error means the
            // read itself failed, so the notice warns and names the reason and the path.
            if (!h.keptAside.empty() && !h.lastError) {
                paragraphs.push_back(texts.format(LK::storageStartedEmpty, { name }));
            } else {
                paragraphs.push_back(texts.format(LK::storageCannotRead, { name, reason(h, texts), h.path.string() }));
                notice.warning = true;
            }
            break;
        case StoreCondition::tooLarge:
            paragraphs.push_back(texts.format(LK::storageTooLarge, { name, h.path.string() }));
            notice.warning = true;
            break;
        }
        // A recovery file that was not loaded is mentioned whatever the store's condition.
        if (h.recoveryNotLoaded)
            paragraphs.push_back(texts.format(LK::storageRecoveryKept, { name, h.recoveryNotLoaded->string() }));
        // The damaged files are named when this launch found damage; older ones are only listed
        // in the state report.
        if ((h.condition == StoreCondition::restored && !recovered) || (h.condition == StoreCondition::unreadable && !h.lastError))
            kept.insert(kept.end(), h.keptAside.begin(), h.keptAside.end());
        // The first store with anything to report picks the folder: its unloaded recovery file's
        // folder if there is one, otherwise its own folder. For example, if library is restored
        // and statistics is unreadable, the library folder is shown.
        if (notice.folder.empty() && (h.condition != StoreCondition::ok || h.recoveryNotLoaded))
            notice.folder = h.recoveryNotLoaded ? h.recoveryNotLoaded->parent_path() : h.path.parent_path();
    }
    // A store that is only saveFailing sets the folder but adds no paragraph, so on its own it
    // produces no notice.
    if (paragraphs.empty())
        return std::nullopt;
    for (const std::string& paragraph : paragraphs)
        notice.message += (notice.message.empty() ? "" : "\n\n") + paragraph;
    if (!kept.empty()) {
        // The heading comes first, then one path per line.
        notice.details = texts.text(LK::storageKeptAside);
        for (const auto& path : kept)
            notice.details += "\n" + path.string();
    }
    return notice;
}

std::optional<StorageNotice> saveNotice(
    StoreName store, const StoreHealth& before, const StoreHealth& after, const LocalizationManager& texts)
{
    // Only a change into or out of saveFailing yields a notice. For example, ok to saveFailing
    // gives a warning, saveFailing to ok gives the cleared message, and restored to ok gives
    // nothing.
    const bool wasFailing = before.condition == StoreCondition::saveFailing;
    const bool isFailing = after.condition == StoreCondition::saveFailing;
    if (wasFailing == isFailing)
        return std::nullopt;
    StorageNotice notice;
    notice.folder = after.path.parent_path();
    if (isFailing) {
        notice.title = texts.text(LK::storageSaveFailingTitle);
        notice.message = texts.format(LK::storageSaveFailing, { displayName(store, texts), reason(after, texts), after.path.string() });
        notice.warning = true;
    } else {
        notice.title = texts.text(LK::storageSaveClearedTitle);
        notice.message = texts.format(LK::storageSaveCleared, { displayName(store, texts) });
    }
    return notice;
}

} // namespace tavilo
