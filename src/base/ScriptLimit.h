#pragma once

#include <cstddef>
#include <string_view>

namespace tavilo {

// The most text a script may hold, in bytes of UTF-8: a long book is some 6 MB, so no talk
// comes near it, and a script this long still loads in well under two seconds. Text that
// would make a longer script (a document, a paste, an edit) is refused where it enters.
inline constexpr size_t kMaxScriptBytes = size_t { 16 } << 20;
// The same in whole megabytes of 2^20 bytes, as the refusal names it.
inline constexpr int kMaxScriptMegabytes = static_cast<int>(kMaxScriptBytes >> 20);

inline bool fitsInScript(std::string_view text) { return text.size() <= kMaxScriptBytes; }

} // namespace tavilo
