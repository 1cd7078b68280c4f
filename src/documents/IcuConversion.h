#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

namespace tavilo {

// An ICU converter, closed when it goes.
struct UConverterCloser {
    void operator()(UConverter* converter) const;
};
using ConverterPtr = std::unique_ptr<UConverter, UConverterCloser>;

enum class InvalidBytes { fail, substitute };

// Opens ICU's converter of that name (any of its aliases); nothing when ICU knows none. With
// InvalidBytes::fail a byte sequence the encoding does not define makes the conversion fail;
// with substitute it becomes U+FFFD.
ConverterPtr openConverter(const char* name, InvalidBytes invalid);

// Appends the bytes, read through `converter`, to `utf8`. False when the converter stops on
// bytes it does not accept (the text appended so far stays). The converter is reset first, so
// a sequence cut at the end of `bytes` counts as invalid.
bool appendAsUtf8(UConverter* converter, std::string_view bytes, std::string& utf8);

// The bytes, read through the named converter with InvalidBytes::fail, as UTF-8.
std::optional<std::string> convertToUtf8(std::string_view bytes, const char* converterName);

} // namespace tavilo
