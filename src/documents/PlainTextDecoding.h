#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// Text is blank when nothing but white space and line breaks is left: the Unicode space
// separators, line and paragraph separators, tab, line feed, vertical tab, form feed, carriage
// return and next line (U+0085). Invalid UTF-8 counts as not blank.
bool isBlankDocumentText(std::string_view utf8);

// `utf8` without the white space and line breaks (as isBlankDocumentText counts them) at either end.
std::string trimmedDocumentText(std::string_view utf8);

// The bytes as UTF-8 text, without a leading byte-order mark; nothing when they are not
// well-formed UTF-8 (overlong forms, surrogates and code points past U+10FFFF included).
std::optional<std::string> decodeUtf8(std::string_view bytes);

// UTF-16 that starts with a byte-order mark, either endianness, as UTF-8 without the mark;
// nothing without a mark, with an odd number of bytes or with an unpaired surrogate.
std::optional<std::string> decodeUtf16(std::string_view bytes);

// The bytes in a single-byte encoding named as ICU names its converters ("ISO-8859-1",
// "macintosh"), as UTF-8; nothing when a byte has no character there or the converter is
// unknown.
std::optional<std::string> decodeSingleByte(std::string_view bytes, const char* converterName);

// Whether decoded text can be what a text file holds: no NUL, no other C0 control but tab, the
// line breaks, form feed and escape, no DEL. ISO Latin 1 takes any byte, so without this any
// binary file would "decode" as text.
bool looksLikeText(std::string_view utf8);

// A plain-text file's contents: the first of UTF-8, UTF-16, ISO Latin 1 and Mac OS Roman that
// decodes the bytes to text that is not blank and looks like text, untrimmed. Nothing when
// none does.
std::optional<std::string> decodePlainText(std::string_view bytes);

// The conversion tool's output: UTF-8, else UTF-16, the first that is not blank and looks like
// text, untrimmed.
std::optional<std::string> decodeToolOutput(std::string_view bytes);

} // namespace tavilo
