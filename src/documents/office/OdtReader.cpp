/*
 * Extracts the body text of an OpenDocument content.xml. The part is parsed as untrusted XML, and
 * the office, text, table and drawing namespaces are bound to tag tables so that elements are
 * recognised by namespace whatever prefix the document uses. OdtWalker then walks
 * office:body/office:text recursively: walk handles block structure (paragraphs, rows,
 * containers), and inlineContent handles what lies inside a paragraph. Both share the white space
 * state m_atLineStart and m_collapsedSpace, the sticky depth flag, and one ExtractedText that
 * BlockLayout lays out into lines and tab-separated cells.
 */
#include "OdtReader.h"

#include "ExtractedText.h"
#include "UntrustedXml.h"
#include "ZipArchive.h"

#include <charconv>
#include <string_view>

namespace tavilo {

namespace {

constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kDrawing = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";

// Nesting deeper than any real document: the walk is recursive, so depth is bounded.
constexpr int kMaxDepth = 256;

// Tags the tables below give to element names; `other` (0) is what any unlisted element is treated
// as, and `skipped` drops an element with all its content.
enum Tag {
    other = 0,
    documentContent,
    body,
    officeText,
    paragraph,
    tab,
    lineBreak,
    spaces,
    row,
    cell,
    skipped,
};

const ElementNames::Table& officeNames()
{
    static const ElementNames::Table names = {
        { "document-content", documentContent },
        { "body", body },
        { "text", officeText },
        { "annotation", skipped },
        { "annotation-end", skipped },
        { "forms", skipped },
    };
    return names;
}

const ElementNames::Table& textNames()
{
    static const ElementNames::Table names = {
        { "p", paragraph },
        { "h", paragraph },
        { "tab", tab },
        { "line-break", lineBreak },
        { "s", spaces },
        // Deletions kept for undoing them, notes, generated numbers, hidden text, the
        // declarations ahead of the body, and the templates an index is generated from.
        { "tracked-changes", skipped },
        { "note", skipped },
        { "number", skipped },
        { "ruby-text", skipped },
        { "hidden-text", skipped },
        { "sequence-decls", skipped },
        { "variable-decls", skipped },
        { "user-field-decls", skipped },
        { "dde-connection-decls", skipped },
        { "table-of-content-source", skipped },
        { "illustration-index-source", skipped },
        { "table-index-source", skipped },
        { "object-index-source", skipped },
        { "user-index-source", skipped },
        { "alphabetical-index-source", skipped },
        { "bibliography-source", skipped },
    };
    return names;
}

const ElementNames::Table& tableNames()
{
    static const ElementNames::Table names = {
        { "table-row", row },
        { "table-cell", cell },
        // A cell covered by a merged one holds nothing of its own.
        { "covered-table-cell", skipped },
        { "table-column", skipped },
        { "table-columns", skipped },
        { "table-header-columns", skipped },
        { "table-column-group", skipped },
        { "table-source", skipped },
        { "calculation-settings", skipped },
        { "content-validations", skipped },
        { "label-ranges", skipped },
        { "named-expressions", skipped },
        { "database-ranges", skipped },
        { "data-pilot-tables", skipped },
        { "consolidation", skipped },
        { "dde-links", skipped },
    };
    return names;
}

// Frames, text boxes, images and shapes float beside the text rather than in it.
const ElementNames::Table& drawingNames()
{
    static const ElementNames::Table names = { { "*", skipped } };
    return names;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class OdtWalker {
public:
    // The count attribute of text:s is looked up as `textPrefix` followed by "c", so it matches
    // the prefix this document gives the text namespace.
    OdtWalker(const ElementNames& names, std::string textPrefix)
        : m_names(names)
        , m_count(textPrefix + "c")
    {
    }

    // Text is only returned when no branch went too deep; otherwise a truncated walk would pass
    // for the whole document.
    std::optional<std::string> read(pugi::xml_node textElement)
    {
        walk(textElement, 0);
        if (m_tooDeep)
            return std::nullopt;
        return m_out.take();
    }

private:
    bool tooDeep(int depth)
    {
        // Depth counts nesting levels from office:text, so anything more than 256 levels down sets
        // the flag. The flag is never cleared, so every later walk call returns at once.
        if (depth > kMaxDepth)
            m_tooDeep = true;
        return m_tooDeep;
    }

    void walk(pugi::xml_node parent, int depth)
    {
        if (tooDeep(depth))
            return;
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            // Unlisted and container elements fall through to the default and are walked for the
            // blocks inside them.
            switch (m_names.tag(child)) {
            case paragraph:
                startBlock();
                // A paragraph starts at a line start, so its leading white space is dropped:
                // "<text:p>  a  b </text:p>" yields "a b".
                m_atLineStart = true;
                m_collapsedSpace = false;
                inlineContent(child, depth + 1);
                // White space at the end of a paragraph is not part of its text.
                if (m_collapsedSpace)
                    m_out.removeLast();
                break;
            case row:
                // A row is a block like a paragraph: a new line at top level, or a space when the
                // table sits inside another cell.
                startBlock();
                cells(child, depth + 1);
                break;
            case skipped:
                break;
            default:
                // Lists and their items, sections, tables and their row groups, index bodies.
                walk(child, depth + 1);
                break;
            }
        }
    }

    void cells(pugi::xml_node rowNode, int depth)
    {
        bool firstCell = true;
        for (pugi::xml_node child = rowNode.first_child(); child; child = child.next_sibling()) {
            // Only table-cell children count; covered cells map to `skipped` and so add neither
            // text nor a tab.
            if (child.type() != pugi::node_element || m_names.tag(child) != cell)
                continue;
            // The cell's paragraphs go through startBlock while the cell is open, so they are
            // joined by spaces instead of line breaks.
            m_blocks.cell(firstCell, [&] { walk(child, depth + 1); });
        }
    }

    void startBlock() { m_blocks.startBlock(); }

    void inlineContent(pugi::xml_node parent, int depth)
    {
        if (tooDeep(depth))
            return;
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                characters(child.value());
                continue;
            }
            if (child.type() != pugi::node_element)
                continue;
            switch (m_names.tag(child)) {
            case tab:
                explicitText("\t");
                break;
            case lineBreak:
                // In a cell a line break becomes a space and white space after it may still
                // collapse. At top level it ends the line, so leading white space after it is
                // dropped like at a paragraph start.
                explicitText(m_blocks.inCell() ? " " : "\n");
                m_atLineStart = !m_blocks.inCell();
                break;
            case spaces: {
                // A missing, empty, non-numeric, partly numeric ("3x") or out-of-range count falls
                // back to one space. A huge count that parses makes appendRepeated refuse it and
                // mark the output overflowed.
                const std::string_view text = child.attribute(m_count.c_str()).value();
                size_t count = 1;
                if (!text.empty()) {
                    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
                    if (error != std::errc() || end != text.data() + text.size())
                        count = 1;
                }
                m_out.appendRepeated(' ', count);
                m_atLineStart = false;
                // Spaces from text:s are explicit, so clearing the flag keeps them from being
                // removed at the paragraph end and lets following character-data white space add
                // its own space.
                m_collapsedSpace = false;
                break;
            }
            case skipped:
                break;
            default:
                // Spans, links, fields showing their value, ruby bases, metadata.
                inlineContent(child, depth + 1);
                break;
            }
        }
    }

    void explicitText(std::string_view text)
    {
        m_out.append(text);
        m_atLineStart = false;
        m_collapsedSpace = false;
    }

    // Character data: each run of white space stands for one space, none at a line's start.
    void characters(std::string_view data)
    {
        size_t at = 0;
        while (at < data.size()) {
            // Only the four XML white space characters collapse; a no-break space is copied as
            // ordinary text.
            if (isXmlSpace(data[at])) {
                if (!m_atLineStart && !m_collapsedSpace) {
                    m_out.append(' ');
                    m_collapsedSpace = true;
                }
                ++at;
                continue;
            }
            size_t end = at;
            while (end < data.size() && !isXmlSpace(data[end]))
                ++end;
            m_out.append(data.substr(at, end - at));
            m_atLineStart = false;
            m_collapsedSpace = false;
            at = end;
        }
    }

    const ElementNames& m_names;
    const std::string m_count;
    ExtractedText m_out;
    BlockLayout m_blocks { m_out };
    bool m_atLineStart = true;
    bool m_collapsedSpace = false;
    bool m_tooDeep = false;
};

pugi::xml_node childTagged(const ElementNames& names, pugi::xml_node parent, int wanted)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Returns the first child with the wanted tag, or a null node. pugixml treats a null
        // parent as having no children, so a missing office:body leads to a null office:text.
        if (child.type() == pugi::node_element && names.tag(child) == wanted)
            return child;
    }
    return {};
}

} // namespace

std::optional<std::string> odtContentText(std::string contentXml)
{
    const auto xml = UntrustedXml::parse(std::move(contentXml));
    if (!xml)
        return std::nullopt;
    ElementNames names(xml->root());
    // The office and text bindings and the document-content root are required. Table and drawing
    // bindings are optional, since a document without tables or drawings need not declare those
    // namespaces.
    if (!names.bind(kOffice, officeNames()) || !names.bind(kText, textNames()) || names.tag(xml->root()) != documentContent)
        return std::nullopt;
    names.bind(kTable, tableNames());
    names.bind(kDrawing, drawingNames());
    const pugi::xml_node text = childTagged(names, childTagged(names, xml->root(), body), officeText);
    if (!text)
        return std::nullopt;
    // When the document declares no prefix for the text namespace, the count attribute name is
    // just "c".
    return OdtWalker(names, names.attributePrefix(kText).value_or("")).read(text);
}

std::optional<std::string> odtText(ZipArchive& package)
{
    // Only content.xml is read; the other parts of the package play no part in the text.
    auto content = package.read("content.xml");
    if (!content)
        return std::nullopt;
    return odtContentText(std::move(*content));
}

} // namespace tavilo
