#pragma once

#include "base/ScriptLimit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// The text a reader takes out of a document, collected up to a limit: markup can multiply its
// input (one short element standing for a billion spaces), so the output is bounded on its own.
class ExtractedText {
public:
    // The most a script may hold: a document with more text could not be a script anyway.
    static constexpr size_t kDefaultLimit = kMaxScriptBytes;

    explicit ExtractedText(size_t limit = kDefaultLimit)
        : m_limit(limit)
    {
    }

    void append(std::string_view text);
    void append(char c) { appendRepeated(c, 1); }
    void appendRepeated(char c, size_t count);
    // Appends a code point as UTF-8; code points XML cannot carry are left out.
    void appendCodePoint(char32_t c);
    void removeLast()
    {
        if (!m_text.empty())
            m_text.pop_back();
    }

    bool empty() const { return m_text.empty(); }
    size_t size() const { return m_text.size(); }
    char back() const { return m_text.back(); }
    // Whether more text was offered than the limit allows; the text is then incomplete.
    bool overflowed() const { return m_overflowed; }

    // The text when it is complete and not blank, otherwise nothing.
    std::optional<std::string> take();

private:
    std::string m_text;
    size_t m_limit;
    bool m_overflowed = false;
};

// `text` (UTF-8) without white space and line breaks (Unicode White_Space) at either end.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

inline bool isBlank(std::string_view text) { return trimWhitespaceAndNewlines(text).empty(); }

} // namespace tavilo
