#include "AutostartEntry.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>
#include <system_error>

namespace tavilo {

namespace {

// An entry is a few hundred bytes; anything far larger is not one we could have written.
constexpr std::uintmax_t kMaxEntryBytes = 64 * 1024;

// The Exec value for one program path, after the desktop entry rules: an argument holding a
// reserved character is double-quoted, with ", `, $ and \ escaped inside the quotes; then the
// value itself escapes \ once more and doubles % (field codes).
std::optional<std::string> execValue(const std::string& program)
{
    constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    if (program.find_first_of("\n\r") != std::string::npos)
        return std::nullopt;
    std::string argument;
    if (program.find_first_of(reserved) == std::string::npos) {
        argument = program;
    } else {
        argument = "\"";
        for (char c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                argument += '\\';
            argument += c;
        }
        argument += '"';
    }
    std::string value;
    for (char c : argument) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Whether the [Desktop Entry] group switches the entry off.
bool switchedOff(const std::string& contents)
{
    std::istringstream lines(contents);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(lines, line)) {
        const std::string_view text = trimmed(line);
        if (text.starts_with('[')) {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(text.substr(0, equals));
        const std::string_view value = trimmed(text.substr(equals + 1));
        if (key == "Hidden" && value == "true")
            return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return true;
    }
    return false;
}

} // namespace

std::filesystem::path AutostartEntry::fileFor(const AppPaths& paths)
{
    return paths.configDir.parent_path() / "autostart" / "tavilo.desktop";
}

AutostartEntry::AutostartEntry(std::filesystem::path file, std::filesystem::path executable)
    : m_file(std::move(file))
    , m_executable(std::move(executable))
{
}

bool AutostartEntry::isEnabled() const
{
    const ReadResult read = readWholeFile(m_file, kMaxEntryBytes);
    // An entry we cannot read (or one far too large to be an entry) still exists, and the
    // desktop may well start it: say it is on rather than offer to add a second one.
    // A file where the autostart folder should be means there is no entry either.
    if (read.status == ReadStatus::missing || (read.error && read.error->code == ENOTDIR))
        return false;
    if (read.status != ReadStatus::ok)
        return true;
    return !switchedOff(read.contents);
}

std::optional<std::string> AutostartEntry::contents() const
{
    const auto exec = execValue(m_executable.string());
    if (!exec || m_executable.empty())
        return std::nullopt;
    // Keep these in step with the launcher entry that is installed (resources/tavilo.desktop).
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavilo\n"
           "Name[zh_CN]=澜屿\n"
           "Comment=Read your script right under the camera while you speak\n"
           "Comment[zh_CN]=在摄像头正下方显示稿件，边看边讲\n"
           "Exec="
        + *exec
        + "\n"
          "Icon=tavilo\n"
          "Terminal=false\n"
          "StartupNotify=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

std::optional<FileError> AutostartEntry::setEnabled(bool enabled) const
{
    if (enabled) {
        const auto text = contents();
        if (!text)
            return FileError { "cannot start \"" + m_executable.string() + "\" from an autostart entry", EINVAL };
        return writeFileAtomically(m_file, *text,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read
                | std::filesystem::perms::others_read);
    }
    std::error_code error;
    std::filesystem::remove(m_file, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return FileError { "cannot remove " + m_file.string() + ": " + error.message(), error.value() };
    return std::nullopt;
}

} // namespace tavilo
