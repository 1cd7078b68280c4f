#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavilo {

// LK stands for localization key: the keys of the string table, one per text the interface
// shows, in declaration order. Code names a text by its key (LK::menuStart) and asks the
// LocalizationManager for it in the current language. A key's raw value is its case name
// ("menuStart").
//
// To add a key, add one LK_ROW(key, Simplified Chinese, English) line to
// strings/StringTableRows.inc where it belongs; the enumeration, the raw values and both texts
// all come from that line. Both texts must carry the same placeholders (%@, %d). The string
// table tests pin the keys' order and count: add the name to kExpectedKeyOrder in
// tests/strings/ExpectedTexts.h and raise the count in StringTableTest.cpp.
enum class LK : uint16_t {
#define LK_ROW(key, zhHans, en) key,
#include "strings/StringTableRows.inc"
#undef LK_ROW
};

inline constexpr size_t kLKCount = 0
#define LK_ROW(key, zhHans, en) +1
#include "strings/StringTableRows.inc"
#undef LK_ROW
    ;

std::string_view rawValue(LK key);
std::optional<LK> lkFromRawValue(std::string_view raw);
// Every key, in declaration order.
std::span<const LK> allLKKeys();

} // namespace tavilo
