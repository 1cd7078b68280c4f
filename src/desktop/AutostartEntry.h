#pragma once

#include "base/AppPaths.h"
#include "base/DurableFile.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tavilo {

// "Start Tavilo when I log in": an XDG autostart entry, $XDG_CONFIG_HOME/autostart/tavilo.desktop.
// Desktops start every entry of that folder at login, so the entry's presence is the setting;
// nothing else is stored, and the state shown is always read back from the disk.
class AutostartEntry {
public:
    // The entry's file for these paths: an "autostart" folder beside Tavilo's own config folder.
    static std::filesystem::path fileFor(const AppPaths& paths);

    AutostartEntry(std::filesystem::path file, std::filesystem::path executable);

    const std::filesystem::path& file() const { return m_file; }

    // Whether the desktop will start Tavilo at login: the entry exists and is not switched off
    // (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false, which desktops' startup
    // settings write instead of deleting the file).
    bool isEnabled() const;

    // Writes the entry (durably, replacing a switched-off one) or removes it. Removing an entry
    // that is not there succeeds.
    std::optional<FileError> setEnabled(bool enabled) const;

    // The entry as written: the launcher entry's name, icon and comment, started with the full
    // path of this binary so that a build that is not installed starts itself too.
    std::optional<std::string> contents() const;

private:
    std::filesystem::path m_file;
    std::filesystem::path m_executable;
};

} // namespace tavilo
