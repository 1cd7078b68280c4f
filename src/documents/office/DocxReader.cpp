/*
 * Extracts the plain body text of a WordprocessingML document, either a DOCX package's main part
 * or a Word 2003 XML file. docxText finds the main part through the package's relationships and
 * reads it; bodyText then parses the XML as untrusted input and binds the Word, math,
 * markup-compatibility and annotation namespaces to tag tables through ElementNames. It also
 * checks that the root is a document and finds its body. WordWalker walks the body recursively,
 * writing characters into an ExtractedText and starting paragraphs, rows and cells through a
 * BlockLayout. A parse failure, an unknown root, a missing body or nesting deeper than kMaxDepth
 * gives nothing.
 */
#include "DocxReader.h"

#include "ExtractedText.h"
#include "UntrustedXml.h"
#include "ZipArchive.h"

#include <charconv>
#include <iterator>
#include <string_view>

namespace tavilo {

namespace {

// docxDocumentPartText binds both the transitional and the strict main namespace to the same
// wordNames table; wordprocessingMLText binds only the Word 2003 namespace.
constexpr std::string_view kMainTransitional = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kMainStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr std::string_view kWord2003 = "http://schemas.microsoft.com/office/word/2003/wordml";
// The math namespaces bind only "t", so math text is read and every other math element is walked
// as a plain container.
constexpr std::string_view kMathTransitional = "http://schemas.openxmlformats.org/officeDocument/2006/math";
constexpr std::string_view kMathStrict = "http://purl.oclc.org/ooxml/officeDocument/math";
constexpr std::string_view kMarkupCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kAnnotations2003 = "http://schemas.microsoft.com/aml/2001/core";

// Nesting deeper than any real document: the walk is recursive, so depth is bounded.
constexpr int kMaxDepth = 256;

// Tags that have no case of their own in WordWalker::element are walked as containers through its
// default case: other, document, body, table, hidden, a cell outside a row and a fallback outside
// AlternateContent.
enum Tag {
    other = 0,
    document,
    body,
    paragraph,
    paragraphProperties,
    runProperties,
    run,
    text,
    tab,
    lineBreak,
    symbol,
    noBreakHyphen,
    deletion,
    table,
    row,
    rowProperties,
    cell,
    hidden,
    skipped,
    annotation,
    alternateContent,
    fallback,
};

// Names shared by the Office Open XML main namespace and Word 2003's.
const ElementNames::Table& wordNames()
{
    // The function-local static is built once, on the first call, and shared by every later parse.
    static const ElementNames::Table names = {
        { "document", document },
        { "wordDocument", document },
        { "body", body },
        { "p", paragraph },
        { "pPr", paragraphProperties },
        { "rPr", runProperties },
        { "r", run },
        { "t", text },
        { "tab", tab },
        { "br", lineBreak },
        { "cr", lineBreak },
        { "sym", symbol },
        { "noBreakHyphen", noBreakHyphen },
        { "del", deletion },
        { "moveFrom", deletion },
        { "tbl", table },
        { "tr", row },
        { "trPr", rowProperties },
        { "tc", cell },
        { "vanish", hidden },
        // Deleted text, field instructions, notes, comments' marks, pictures and drawings
        // (with their text boxes), headers and footers, ruby annotations over the base text,
        // properties, and whole parts of a Word 2003 file that are not the body.
        { "delText", skipped },
        { "instrText", skipped },
        { "delInstrText", skipped },
        { "fldChar", skipped },
        { "footnoteReference", skipped },
        { "endnoteReference", skipped },
        { "commentReference", skipped },
        { "annotationRef", skipped },
        { "footnote", skipped },
        { "endnote", skipped },
        { "hdr", skipped },
        { "ftr", skipped },
        { "drawing", skipped },
        { "pict", skipped },
        { "object", skipped },
        { "binData", skipped },
        { "altChunk", skipped },
        { "rt", skipped },
        { "rubyPr", skipped },
        { "sectPr", skipped },
        { "tblPr", skipped },
        { "tblPrEx", skipped },
        { "tblGrid", skipped },
        { "tcPr", skipped },
        { "sdtPr", skipped },
        { "sdtEndPr", skipped },
    };
    return names;
}

const ElementNames::Table& mathNames()
{
    static const ElementNames::Table names = { { "t", text } };
    return names;
}

const ElementNames::Table& compatibilityNames()
{
    static const ElementNames::Table names = { { "AlternateContent", alternateContent }, { "Fallback", fallback } };
    return names;
}

const ElementNames::Table& annotationNames()
{
    static const ElementNames::Table names = { { "annotation", annotation } };
    return names;
}

// The Unicode characters of the Symbol font's codes 0x20 to 0x7E; its Greek letters and
// mathematical signs are what documents use it for.
constexpr char32_t kSymbolFont[] = {
    U' ', U'!', U'∀', U'#', U'∃', U'%', U'&', U'∋', U'(', U')', U'∗', U'+', U',', U'−', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'≅', U'Α', U'Β', U'Χ', U'Δ', U'Ε', U'Φ', U'Γ', U'Η', U'Ι', U'ϑ', U'Κ', U'Λ', U'Μ', U'Ν', U'Ο',
    U'Π', U'Θ', U'Ρ', U'Σ', U'Τ', U'Υ', U'ς', U'Ω', U'Ξ', U'Ψ', U'Ζ', U'[', U'∴', U']', U'⊥', U'_',
    U'‾', U'α', U'β', U'χ', U'δ', U'ε', U'φ', U'γ', U'η', U'ι', U'ϕ', U'κ', U'λ', U'μ', U'ν', U'ο',
    U'π', U'θ', U'ρ', U'σ', U'τ', U'υ', U'ϖ', U'ω', U'ξ', U'ψ', U'ζ', U'{', U'|', U'}', U'∼',
};
// Holds the table at exactly 95 entries, one for each code from 0x20 to 0x7E, so code - 0x20
// always indexes inside it.
static_assert(std::size(kSymbolFont) == 0x7F - 0x20);

// The Symbol font's upper codes that turn up in running text.
char32_t symbolFontUpper(unsigned code)
{
    // Any code not listed gives 0, which appendSymbol drops.
    switch (code) {
    case 0xA3: return U'≤';
    case 0xA5: return U'∞';
    case 0xAC: return U'←';
    case 0xAD: return U'↑';
    case 0xAE: return U'→';
    case 0xAF: return U'↓';
    case 0xB0: return U'°';
    case 0xB1: return U'±';
    case 0xB3: return U'≥';
    case 0xB4: return U'×';
    case 0xB7: return U'•';
    case 0xB8: return U'÷';
    case 0xB9: return U'≠';
    case 0xBA: return U'≡';
    case 0xBB: return U'≈';
    case 0xBC: return U'…';
    // Two codes each give ®, © and ™.
    case 0xD2: case 0xE2: return U'®';
    case 0xD3: case 0xE3: return U'©';
    case 0xD4: case 0xE4: return U'™';
    default: return 0;
    }
}

// Folds only ASCII letters, which is enough to match the font name "Symbol" in any case.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Every other value counts as on, including an empty one, so a vanish element with no val
// attribute hides its run.
bool isOff(std::string_view value)
{
    return value == "0" || value == "false" || value == "off";
}

// Holds the walk's state: the text written so far, the block layout, whether the next block joins
// the previous one, and whether the depth limit was passed. read takes the text out of m_out, so
// each walker reads one body.
class WordWalker {
public:
    // Attribute names are looked up with the prefix bound to the Word namespace. The prefix
    // carries its own separator, so an empty prefix gives the bare names.
    WordWalker(const ElementNames& names, std::string wordPrefix)
        : m_names(names)
        , m_val(wordPrefix + "val")
        , m_char(wordPrefix + "char")
        , m_font(wordPrefix + "font")
        , m_type(wordPrefix + "type")
    {
    }

    // If any element passed the depth limit, the text gathered so far is thrown away rather than
    // returned in part.
    std::optional<std::string> read(pugi::xml_node bodyElement)
    {
        walk(bodyElement, 0);
        if (m_tooDeep)
            return std::nullopt;
        return m_out.take();
    }

private:
    // Only element children are visited; character data counts only inside text elements, where
    // characterData reads it.
    void walk(pugi::xml_node parent, int depth)
    {
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                element(child, depth + 1);
        }
    }

    void element(pugi::xml_node node, int depth)
    {
        // Checked on entry, so the recursion stops at kMaxDepth + 1 levels however deep the input
        // nests.
        if (depth > kMaxDepth) {
            m_tooDeep = true;
            return;
        }
        switch (m_names.tag(node)) {
        case paragraph:
            // The block starts before the children are walked. The paragraph's own deleted mark is
            // read afterwards, so that it joins the next paragraph to this one.
            startBlock();
            walk(node, depth);
            m_joinNext = paragraphMarkDeleted(node);
            return;
        case row:
            // A row whose trPr holds a deletion is dropped with all its cells. firstCell is passed
            // by reference through cells, so it stays correct across wrapper elements.
            if (!rowDeleted(node)) {
                startBlock();
                bool firstCell = true;
                cells(node, depth, firstCell);
            }
            return;
        case run:
            if (!runHidden(node))
                walk(node, depth);
            return;
        case text:
            m_out.append(characterData(node));
            return;
        case tab:
            m_out.append('\t');
            return;
        case lineBreak:
            // Inside a cell a break becomes a space rather than a line end.
            m_out.append(m_blocks.inCell() ? ' ' : '\n');
            return;
        case symbol:
            appendSymbol(node);
            return;
        case noBreakHyphen:
            m_out.appendCodePoint(U'\u2011');
            return;
        case annotation: {
            // Word 2003 keeps deletions and comments in annotations; insertions are read.
            const std::string_view type = node.attribute(m_type.c_str()).value();
            if (type != "Word.Deletion" && type != "Word.Comment")
                walk(node, depth);
            return;
        }
        case alternateContent:
            // The fallback is the content meant for readers that know none of the choices.
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_element && m_names.tag(child) == fallback)
                    walk(child, depth);
            }
            return;
        case deletion:
        // Deletions (del and moveFrom) and skipped elements are dropped with all their content.
        // The property elements hold no text; runHidden, rowDeleted and paragraphMarkDeleted look
        // inside them instead.
        case skipped:
        case paragraphProperties:
        case runProperties:
        case rowProperties:
            return;
        default:
            // Containers: tables, insertions, hyperlinks, fields' results, content controls,
            // custom XML, smart tags, sections of Word 2003.
            walk(node, depth);
            return;
        }
    }

    // The cells of a row, also those wrapped in content controls or custom XML.
    void cells(pugi::xml_node parent, int depth, bool& firstCell)
    {
        // Wrappers are walked through cells, not walk, so only content inside a cell is written;
        // text placed directly in a row or in a wrapper outside any cell is not.
        if (depth + 1 > kMaxDepth) {
            m_tooDeep = true;
            return;
        }
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            switch (m_names.tag(child)) {
            case cell:
                m_blocks.cell(firstCell, [&] { walk(child, depth + 1); });
                break;
            case skipped:
            case rowProperties:
            case deletion:
                break;
            default:
                cells(child, depth + 1, firstCell);
                break;
            }
        }
    }

    void startBlock()
    {
        // Inside a cell the join flag is passed on but not cleared, so it stays set until a block
        // starts outside any cell.
        const bool inCell = m_blocks.inCell();
        m_blocks.startBlock(m_joinNext);
        if (!inCell)
            m_joinNext = false;
    }

    pugi::xml_node childTagged(pugi::xml_node parent, int wanted) const
    {
        // A null parent has no children and gives a null node, so the chained lookups below give
        // false when any step along the path is missing.
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && m_names.tag(child) == wanted)
                return child;
        }
        return {};
    }

    // A deleted paragraph mark joins the paragraph to the next one.
    bool paragraphMarkDeleted(pugi::xml_node paragraphNode) const
    {
        // The path is pPr, then rPr, then del.
        return childTagged(childTagged(childTagged(paragraphNode, paragraphProperties), runProperties), deletion);
    }

    bool rowDeleted(pugi::xml_node rowNode) const { return childTagged(childTagged(rowNode, rowProperties), deletion); }

    bool runHidden(pugi::xml_node runNode) const
    {
        // The path is rPr, then vanish; a val of 0, false or off leaves the run visible.
        const pugi::xml_node vanish = childTagged(childTagged(runNode, runProperties), hidden);
        return vanish && !isOff(vanish.attribute(m_val.c_str()).value());
    }

    // A character given by code and font: a Unicode character as it is, a symbol font's code
    // (written as 0xF0nn) through the Symbol font's table; other symbol fonts' pictures
    // (Wingdings and the like) have no text and are left out.
    void appendSymbol(pugi::xml_node node)
    {
        const std::string_view hex = node.attribute(m_char.c_str()).value();
        unsigned code = 0;
        // The whole attribute must be hexadecimal; an empty or partly numeric value writes
        // nothing.
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
        if (error != std::errc() || end != hex.data() + hex.size())
            return;
        // Codes below 0x100 are also taken as font codes. Traced: char="03B1" is written as α,
        // while char="F061" with font Symbol gives 0x61, index 0x41, which is α too. char="00B0"
        // with any font other than Symbol writes nothing.
        const bool fontCode = code < 0x100 || (code >= 0xF000 && code <= 0xF0FF);
        if (!fontCode) {
            m_out.appendCodePoint(code);
            return;
        }
        if (!equalsIgnoringCase(node.attribute(m_font.c_str()).value(), "Symbol"))
            return;
        // 0xF0B0 becomes 0xB0, which symbolFontUpper maps to °.
        code &= 0xFF;
        const char32_t c = code >= 0x20 && code < 0x7F ? kSymbolFont[code - 0x20] : symbolFontUpper(code);
        if (c != 0)
            m_out.appendCodePoint(c);
    }

    const ElementNames& m_names;
    const std::string m_val;
    const std::string m_char;
    const std::string m_font;
    const std::string m_type;
    ExtractedText m_out;
    BlockLayout m_blocks { m_out };
    bool m_joinNext = false;
    bool m_tooDeep = false;
};

std::optional<std::string> bodyText(std::string xmlBytes, std::initializer_list<std::string_view> wordNamespaces)
{
    const auto xml = UntrustedXml::parse(std::move(xmlBytes));
    if (!xml)
        return std::nullopt;
    ElementNames names(xml->root());
    bool declared = false;
    std::string attributePrefix;
    // Every namespace in the list is bound, but only the first one that binds gives the attribute
    // prefix.
    for (const std::string_view uri : wordNamespaces) {
        if (names.bind(uri, wordNames()) && !declared) {
            declared = true;
            attributePrefix = names.attributePrefix(uri).value_or("");
        }
    }
    // The root must carry the document or wordDocument tag in a bound Word namespace.
    if (!declared || names.tag(xml->root()) != document)
        return std::nullopt;
    names.bind(kMathTransitional, mathNames());
    names.bind(kMathStrict, mathNames());
    names.bind(kMarkupCompatibility, compatibilityNames());
    names.bind(kAnnotations2003, annotationNames());

    pugi::xml_node bodyElement;
    // The body is looked for only among the root's direct children, and the first one found is
    // used.
    for (pugi::xml_node child = xml->root().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && names.tag(child) == body) {
            bodyElement = child;
            break;
        }
    }
    if (!bodyElement)
        return std::nullopt;
    return WordWalker(names, attributePrefix).read(bodyElement);
}

// The main document part named by the package's relationships, as a name inside the archive.
// Only a plain relative name is taken: it is looked up in the archive, never on the disk.
std::string mainPartName(ZipArchive& package)
{
    const std::string fallbackName = "word/document.xml";
    auto rels = package.read("_rels/.rels");
    if (!rels)
        return fallbackName;
    const auto xml = UntrustedXml::parse(std::move(*rels));
    if (!xml)
        return fallbackName;
    // Relationships are matched by local name under any prefix, in document order.
    for (const pugi::xml_node relationship : xml->root().children()) {
        const std::string_view name = relationship.name();
        if (name != "Relationship" && !name.ends_with(":Relationship"))
            continue;
        const std::string_view type = relationship.attribute("Type").value();
        // Only an internal relationship whose type ends in /officeDocument names the main part.
        if (!type.ends_with("/officeDocument") || std::string_view(relationship.attribute("TargetMode").value()) == "External")
            continue;
        std::string_view target = relationship.attribute("Target").value();
        // Leading slashes are stripped, so "/word/document.xml" becomes "word/document.xml".
        while (target.starts_with('/'))
            target.remove_prefix(1);
        // A target containing "..", a backslash or a colon is passed over and the next
        // relationship is tried; if none is left, the default name is used.
        const bool plain = !target.empty() && target.find("..") == std::string_view::npos && target.find('\\') == std::string_view::npos
            && target.find(':') == std::string_view::npos;
        if (plain)
            return std::string(target);
    }
    return fallbackName;
}

} // namespace

std::optional<std::string> docxDocumentPartText(std::string documentXml)
{
    return bodyText(std::move(documentXml), { kMainTransitional, kMainStrict });
}

std::optional<std::string> docxText(ZipArchive& package)
{
    // If the named part cannot be read, nothing is returned; word/document.xml is not tried in its
    // place.
    auto part = package.read(mainPartName(package));
    if (!part)
        return std::nullopt;
    return docxDocumentPartText(std::move(*part));
}

// Reads a single-file Word 2003 XML document, whose body uses the same element names as the main
// namespace.
std::optional<std::string> wordprocessingMLText(std::string xml)
{
    return bodyText(std::move(xml), { kWord2003 });
}

} // namespace tavilo
