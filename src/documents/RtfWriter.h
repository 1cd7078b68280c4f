#pragma once

#include <string>
#include <string_view>

namespace tavilo {

// An RTF document of the text in the default font: a paragraph per line (lines end at "\n",
// "\r\n" or "\r"), tabs as \tab, "\", "{" and "}" escaped, control characters as \'hh and every
// character beyond ASCII as \uN (UTF-16 units, those above 32767 as negative numbers) with "?"
// (as \'3f) for readers that do not know \u. readRtf gives the text back with "\n" line ends.
std::string rtfFromText(std::string_view utf8);

} // namespace tavilo
