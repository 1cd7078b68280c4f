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

// How the readers that walk a document's tree lay out blocks: paragraphs are lines, table
// cells are separated by a tab, and within a cell its paragraphs by a space.
class BlockLayout {
public:
    explicit BlockLayout(ExtractedText& out)
        : m_out(out)
    {
    }

    // Before a paragraph. `joinToPrevious`: no line break before it (its predecessor's
    // paragraph mark was deleted); within a cell it changes nothing.
    void startBlock(bool joinToPrevious = false)
    {
        if (inCell()) {
            if (m_out.size() > m_cellStart && m_out.back() != ' ' && m_out.back() != '\t')
                m_out.append(' ');
            return;
        }
        if (m_anyBlock && !joinToPrevious)
            m_out.append('\n');
        m_anyBlock = true;
    }

    // One table cell: a tab before every cell of the row but the first, then `walkCell`.
    template<typename Walk>
    void cell(bool& firstCell, Walk&& walkCell)
    {
        if (!firstCell)
            m_out.append('\t');
        firstCell = false;
        ++m_cellDepth;
        const size_t outerCellStart = m_cellStart;
        m_cellStart = m_out.size();
        walkCell();
        m_cellStart = outerCellStart;
        --m_cellDepth;
    }

    bool inCell() const { return m_cellDepth > 0; }

private:
    ExtractedText& m_out;
    bool m_anyBlock = false;
    int m_cellDepth = 0;
    size_t m_cellStart = 0;
};

// `text` (UTF-8) without white space and line breaks (Unicode White_Space) at either end.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

inline bool isBlank(std::string_view text) { return trimWhitespaceAndNewlines(text).empty(); }

} // namespace tavilo
