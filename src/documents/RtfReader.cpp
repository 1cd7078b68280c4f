#include "documents/RtfReader.h"

#include "base/Hex.h"

#include "documents/IcuConversion.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavilo {

namespace {

// What a control word means to a reader that only wants the text.
enum class Word {
    skipDestination, // a group whose text is not body text
    fontTable,
    paragraph, // \par, \line: a line ends
    tab,
    rowStart, // \trowd: a table row's cells follow
    cell,
    row,
    pageOrSection, // ends the line if there is one
    character, // a character of its own (\emdash, \bullet…)
    unicode, // \uN
    unicodeSkip, // \ucN
    ansiCodePage, // \ansicpgN
    characterSet, // \ansi, \mac, \pc, \pca
    font, // \fN
    defaultFont, // \deffN
    fontCharset, // \fcharsetN
    fontCodePage, // \cpgN
    plain, // \plain: the default font again
    binary, // \binN: N raw bytes follow
};

struct WordMeaning {
    Word word;
    char32_t character = 0; // Word::character; the code page for Word::characterSet
};

const std::unordered_map<std::string_view, WordMeaning>& controlWords()
{
    // Never destroyed: an import still running on a worker thread while the process exits
    // may yet look words up.
    static const auto* table = new std::unordered_map<std::string_view, WordMeaning>([] {
        std::unordered_map<std::string_view, WordMeaning> words {
            { "fonttbl", { Word::fontTable } },
            { "par", { Word::paragraph } },
            { "line", { Word::paragraph } },
            { "tab", { Word::tab } },
            { "trowd", { Word::rowStart } },
            { "cell", { Word::cell } },
            { "nestcell", { Word::cell } },
            { "row", { Word::row } },
            { "nestrow", { Word::row } },
            { "page", { Word::pageOrSection } },
            { "sect", { Word::pageOrSection } },
            { "emdash", { Word::character, U'\u2014' } },
            { "endash", { Word::character, U'\u2013' } },
            { "bullet", { Word::character, U'\u2022' } },
            { "lquote", { Word::character, U'\u2018' } },
            { "rquote", { Word::character, U'\u2019' } },
            { "ldblquote", { Word::character, U'\u201C' } },
            { "rdblquote", { Word::character, U'\u201D' } },
            { "emspace", { Word::character, U'\u2003' } },
            { "enspace", { Word::character, U'\u2002' } },
            { "qmspace", { Word::character, U'\u2005' } },
            { "zwj", { Word::character, U'\u200D' } },
            { "zwnj", { Word::character, U'\u200C' } },
            { "u", { Word::unicode } },
            { "uc", { Word::unicodeSkip } },
            { "ansicpg", { Word::ansiCodePage } },
            { "ansi", { Word::characterSet, 1252 } },
            { "mac", { Word::characterSet, 10000 } },
            { "pc", { Word::characterSet, 437 } },
            { "pca", { Word::characterSet, 850 } },
            { "f", { Word::font } },
            { "deff", { Word::defaultFont } },
            { "fcharset", { Word::fontCharset } },
            { "cpg", { Word::fontCodePage } },
            { "plain", { Word::plain } },
            { "bin", { Word::binary } },
        };
        // Destinations that hold no body text: tables, document information, pictures and
        // embedded data, headers and footers, notes and comments, field instructions, shapes,
        // index and contents entries, list definitions and the list numbers written out for
        // readers without lists (the bullets and numbers are not text of the script).
        for (std::string_view name :
            { "colortbl", "stylesheet", "info", "pict", "objdata", "header", "headerl", "headerr", "headerf",
                "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor",
                "atndate", "atnref", "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore",
                "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "revtbl", "filetbl", "generator",
                "pgdsctbl", "xe", "tc", "txe", "bkmkstart", "bkmkend", "shp", "shpinst", "shppict",
                "nonshppict", "fldtype", "formfield", "datafield", "template", "userprops", "docvar", "pn",
                "pnseclvl", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "ftncn", "aftncn", "mmathPr",
                "passwordhash", "protusertbl", "wgrffmtfilter", "pntxta", "pntxtb", "nonesttables", "listtext", "pntext" })
            words.emplace(name, WordMeaning { Word::skipDestination });
        return words;
    }());
    return *table;
}

// The Windows code page of an RTF font character set (\fcharsetN); 0 for the document's own.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0; // ANSI (0), default (1), symbol (2) and the rest: the document's
    }
}

void appendCodePoint(std::string& out, char32_t c)
{
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
    if (error) {
        length = 0;
        U8_APPEND_UNSAFE(buffer, length, 0xFFFD);
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class RtfTextReader {
public:
    explicit RtfTextReader(std::string_view input)
        : m_in(input)
    {
    }

    std::optional<std::string> read();

private:
    std::string finish();
    // What a group inherits from the one around it and loses when it closes.
    struct Group {
        enum class Kind { body, skipped, fontTable } kind = Kind::body;
        int unicodeSkip = 1; // \ucN: characters of fallback after each \uN
        int font = -1; // \fN in effect; -1 for the default font
    };

    struct Font {
        int charset = 0;
        int codePage = 0; // \cpgN, which wins over the character set
    };

    struct ControlWord {
        std::string_view name;
        std::optional<int> parameter;
    };

    Group& group() { return m_groups.back(); }
    bool inBody() const { return m_groups.back().kind == Group::Kind::body; }

    ControlWord readControlWord();
    void controlWord(const ControlWord& word);
    void controlSymbol(char symbol);
    void textByte(char byte);
    void flushBytes();
    void appendText(std::string_view utf8);
    void appendCharacter(char32_t c);
    void appendUtf16Unit(int unit);
    void endLine();
    // A character of body text (or a control word standing for one) consumes fallback first.
    bool consumedAsFallback();
    int codePage();
    UConverter* converterFor(int codePage);

    std::string_view m_in;
    size_t m_pos = 0;
    std::vector<Group> m_groups;
    std::string m_out;
    std::string m_pendingBytes; // 8-bit text not yet decoded: a double-byte character may span \'hh pairs
    int m_pendingCodePage = 0;
    int m_fallbackLeft = 0;
    char16_t m_highSurrogate = 0;
    bool m_lastWasCell = false;
    size_t m_cellStart = 0; // where the text of the table cell being read starts
    bool m_starred = false; // \* seen: the group is an optional destination
    int m_documentCodePage = 1252;
    int m_defaultFont = -1;
    int m_fontBeingDefined = -1;
    std::map<int, Font> m_fonts;
    std::map<int, ConverterPtr> m_converters;
};

std::optional<std::string> RtfTextReader::read()
{
    size_t start = m_in.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || m_in.substr(start, 5) != "{\\rtf")
        return std::nullopt;
    m_pos = start;

    while (m_pos < m_in.size()) {
        const char c = m_in[m_pos++];
        switch (c) {
        case '{':
            flushBytes();
            if (static_cast<int>(m_groups.size()) >= kMaxRtfGroupDepth)
                return std::nullopt;
            m_groups.push_back(m_groups.empty() ? Group {} : m_groups.back());
            m_fallbackLeft = 0;
            m_starred = false;
            break;
        case '}':
            flushBytes();
            m_fallbackLeft = 0;
            m_groups.pop_back();
            if (m_groups.empty()) // the document's own group closed: what follows is not the document
                return finish();
            break;
        case '\\':
            if (m_pos < m_in.size() && isLetter(m_in[m_pos])) {
                controlWord(readControlWord());
            } else if (m_pos < m_in.size()) {
                controlSymbol(m_in[m_pos++]);
            }
            break;
        case '\r':
        case '\n':
            break;
        default:
            m_starred = false;
            if (!m_groups.empty())
                textByte(c);
            break;
        }
    }
    // A document cut short keeps what it had.
    return finish();
}

std::string RtfTextReader::finish()
{
    flushBytes();
    if (std::exchange(m_highSurrogate, char16_t(0)))
        appendCodePoint(m_out, 0xFFFD);
    return std::move(m_out);
}

RtfTextReader::ControlWord RtfTextReader::readControlWord()
{
    const size_t nameStart = m_pos;
    while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
        ++m_pos;
    ControlWord word { m_in.substr(nameStart, m_pos - nameStart), std::nullopt };
    bool negative = false;
    if (m_pos + 1 < m_in.size() && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
        int64_t value = 0;
        while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            value = std::min<int64_t>(value * 10 + (m_in[m_pos] - '0'), INT32_MAX);
            ++m_pos;
        }
        word.parameter = static_cast<int>(negative ? -value : value);
    }
    // One space ends a control word and is part of it.
    if (m_pos < m_in.size() && m_in[m_pos] == ' ')
        ++m_pos;
    return word;
}

void RtfTextReader::controlWord(const ControlWord& word)
{
    const bool starred = std::exchange(m_starred, false);
    if (m_groups.empty())
        return;
    if (starred) {
        // Optional destinations (\*\name) hold what a reader may ignore: bookmarks, shapes,
        // list and style definitions, document data. None is body text.
        flushBytes();
        group().kind = Group::Kind::skipped;
        return;
    }
    const auto& table = controlWords();
    const auto found = table.find(word.name);
    if (found == table.end()) {
        // Formatting, which means nothing for the text.
        if (inBody())
            consumedAsFallback();
        return;
    }
    const WordMeaning meaning = found->second;
    const int parameter = word.parameter.value_or(0);

    switch (meaning.word) {
    case Word::binary: {
        // Raw data follows, which must not be read as RTF.
        flushBytes();
        const size_t length = static_cast<size_t>(std::max(parameter, 0));
        m_pos += std::min(length, m_in.size() - m_pos);
        return;
    }
    case Word::skipDestination:
        flushBytes();
        group().kind = Group::Kind::skipped;
        return;
    case Word::fontTable:
        flushBytes();
        group().kind = Group::Kind::fontTable;
        return;
    case Word::ansiCodePage:
        flushBytes();
        if (parameter > 0)
            m_documentCodePage = parameter;
        return;
    case Word::characterSet:
        flushBytes();
        m_documentCodePage = static_cast<int>(meaning.character);
        return;
    case Word::defaultFont:
        m_defaultFont = parameter;
        return;
    case Word::font:
        if (group().kind == Group::Kind::fontTable) {
            m_fontBeingDefined = parameter;
            m_fonts[parameter];
        } else {
            flushBytes();
            group().font = parameter;
        }
        return;
    case Word::fontCharset:
        if (group().kind == Group::Kind::fontTable && m_fontBeingDefined >= 0)
            m_fonts[m_fontBeingDefined].charset = parameter;
        return;
    case Word::fontCodePage:
        if (group().kind == Group::Kind::fontTable && m_fontBeingDefined >= 0)
            m_fonts[m_fontBeingDefined].codePage = parameter;
        return;
    case Word::plain:
        flushBytes();
        group().font = -1;
        return;
    case Word::unicodeSkip:
        // A hostile count would swallow the text after every \u.
        group().unicodeSkip = std::clamp(parameter, 0, 16);
        return;
    default:
        break;
    }

    if (!inBody() || consumedAsFallback())
        return;
    flushBytes();
    switch (meaning.word) {
    case Word::paragraph:
        endLine();
        break;
    case Word::tab:
        appendText("\t");
        break;
    case Word::rowStart:
        flushBytes();
        m_cellStart = m_out.size();
        break;
    case Word::cell:
        flushBytes();
        // A cell's last paragraph mark ends the cell, not a line of it.
        if (m_out.size() > m_cellStart && m_out.back() == '\n')
            m_out.pop_back();
        appendText("\t");
        m_lastWasCell = true;
        m_cellStart = m_out.size();
        break;
    case Word::row:
        if (m_lastWasCell && !m_out.empty() && m_out.back() == '\t')
            m_out.pop_back();
        endLine();
        m_cellStart = m_out.size();
        break;
    case Word::pageOrSection:
        flushBytes();
        if (!m_out.empty() && m_out.back() != '\n')
            endLine();
        break;
    case Word::character:
        appendCharacter(meaning.character);
        break;
    case Word::unicode:
        if (word.parameter)
            appendUtf16Unit(parameter);
        m_fallbackLeft = group().unicodeSkip;
        break;
    default:
        break;
    }
}

void RtfTextReader::controlSymbol(char symbol)
{
    if (m_groups.empty())
        return;
    if (symbol == '*') {
        m_starred = true;
        return;
    }
    if (symbol == '\'') {
        int value = -1;
        if (m_pos + 1 < m_in.size()) {
            const int high = hexDigitValue(m_in[m_pos]);
            const int low = hexDigitValue(m_in[m_pos + 1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                m_pos += 2;
            }
        }
        if (value >= 0)
            textByte(static_cast<char>(value));
        return;
    }
    if (symbol == '\\' || symbol == '{' || symbol == '}') {
        textByte(symbol);
        return;
    }
    if (!inBody() || consumedAsFallback())
        return;
    flushBytes();
    switch (symbol) {
    case '\n':
    case '\r':
        endLine();
        break;
    case '~':
        appendCharacter(0x00A0);
        break;
    case '_':
        appendCharacter(0x2011);
        break;
    default: // \- (optional hyphen), \: (index subentry), \| and the rest show nothing
        break;
    }
}

bool RtfTextReader::consumedAsFallback()
{
    if (m_fallbackLeft <= 0)
        return false;
    --m_fallbackLeft;
    return true;
}

void RtfTextReader::textByte(char byte)
{
    if (!inBody() || consumedAsFallback())
        return;
    const int page = codePage();
    if (!m_pendingBytes.empty() && page != m_pendingCodePage)
        flushBytes();
    m_pendingCodePage = page;
    m_pendingBytes.push_back(byte);
}

void RtfTextReader::flushBytes()
{
    if (m_pendingBytes.empty())
        return;
    std::string bytes;
    bytes.swap(m_pendingBytes);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        appendText(bytes);
        return;
    }
    std::string utf8;
    UConverter* converter = converterFor(m_pendingCodePage);
    if (!converter || !appendAsUtf8(converter, bytes, utf8)) {
        // The substituting converter only fails on an ICU fault; keep the line readable.
        utf8.clear();
        for (char c : bytes)
            appendCodePoint(utf8, static_cast<unsigned char>(c) < 0x80 ? static_cast<char32_t>(c) : char32_t(0xFFFD));
    }
    appendText(utf8);
}

void RtfTextReader::appendText(std::string_view utf8)
{
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        appendCodePoint(m_out, 0xFFFD);
    }
    m_out.append(utf8);
    m_lastWasCell = false;
}

void RtfTextReader::appendCharacter(char32_t c)
{
    flushBytes();
    std::string utf8;
    appendCodePoint(utf8, c);
    appendText(utf8);
}

void RtfTextReader::appendUtf16Unit(int value)
{
    flushBytes();
    // RTF writes units above 32767 as negative numbers.
    const auto unit = static_cast<char16_t>(((value % 65536) + 65536) % 65536);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (std::exchange(m_highSurrogate, char16_t(0)))
            appendCharacter(0xFFFD);
        m_highSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!m_highSurrogate) {
            appendCharacter(0xFFFD);
            return;
        }
        const char32_t c = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        m_highSurrogate = 0;
        appendCharacter(c);
        return;
    }
    if (unit != 0)
        appendCharacter(unit);
}

void RtfTextReader::endLine()
{
    flushBytes();
    appendText("\n");
}

int RtfTextReader::codePage()
{
    const int fontNumber = group().font >= 0 ? group().font : m_defaultFont;
    const auto font = m_fonts.find(fontNumber);
    if (font != m_fonts.end()) {
        if (font->second.codePage > 0)
            return font->second.codePage;
        if (const int page = codePageOfCharset(font->second.charset))
            return page;
    }
    return m_documentCodePage;
}

UConverter* RtfTextReader::converterFor(int page)
{
    auto& converter = m_converters[page];
    if (!converter) {
        std::vector<std::string> names;
        if (page == 65001)
            names = { "UTF-8" };
        else if (page == 10000)
            names = { "macintosh" };
        else
            names = { "windows-" + std::to_string(page), "cp" + std::to_string(page), "ibm-" + std::to_string(page) };
        names.push_back("windows-1252"); // an unknown code page reads as the most common one
        for (const auto& name : names) {
            if ((converter = openConverter(name.c_str(), InvalidBytes::substitute)))
                break;
        }
    }
    return converter.get();
}

} // namespace

std::optional<std::string> readRtf(std::string_view bytes)
{
    return RtfTextReader(bytes).read();
}

} // namespace tavilo
