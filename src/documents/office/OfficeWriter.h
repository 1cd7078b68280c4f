#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// A minimal DOCX ("docx") or ODT ("odt") package holding `text` (UTF-8): a paragraph per line,
// tabs as tabs, spaces as they are, no fonts named, so the program that opens it uses its own
// defaults. Lines end at "\n", "\r\n" or "\r". Characters XML cannot carry (control
// characters other than tab) are left out and invalid UTF-8 becomes U+FFFD. Nothing for
// another extension.
std::optional<std::string> officeDocumentBytes(std::string_view text, std::string_view extension);

// Writes that package to `destination` atomically: a temporary file beside it is written,
// synced and renamed over it, so nothing is left in any temporary folder and a failure leaves
// the old file as it was. The new file keeps the permissions of the file it replaces, or
// takes the usual ones for a new document (read-write for the owner, readable by others as
// the umask allows). False on failure or for another extension.
bool writeOfficeDocument(const std::string& text, const std::filesystem::path& destination, std::string_view extension);

} // namespace tavilo
