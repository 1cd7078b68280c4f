#include "UntrustedXml.h"

#include <cstring>

namespace tavilo {

namespace {

// Whether the tree for `bytes` would fit the budget. Every element or CDATA node of the tree
// opens with a '<' that no '/' follows, every run of character data ends at a '<' that no '>'
// precedes, and every attribute has its '=', so these counts bound the tree however the markup
// is arranged.
bool markupFits(std::string_view bytes)
{
    // pugixml's node and attribute records: eight and five pointer-sized fields.
    constexpr size_t nodeBytes = sizeof(void*) * 8;
    constexpr size_t attributeBytes = sizeof(void*) * 5;
    constexpr size_t maxNodes = UntrustedXml::kMaxTreeBytes / nodeBytes;
    // memchr rather than a loop over every byte: the scan may run over 64 MB, and stops as soon
    // as the tree is known to be too big.
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    size_t nodes = 1;
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '<', static_cast<size_t>(end - at)))); ++at) {
        nodes += at + 1 == end || at[1] != '/';
        nodes += at > begin && at[-1] != '>';
        if (nodes > maxNodes)
            return false;
    }
    const size_t maxAttributes = (UntrustedXml::kMaxTreeBytes - nodes * nodeBytes) / attributeBytes;
    size_t attributes = 0;
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '=', static_cast<size_t>(end - at)))); ++at) {
        if (++attributes > maxAttributes)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<UntrustedXml> UntrustedXml::parse(std::string bytes)
{
    if (!markupFits(bytes))
        return nullptr;
    std::unique_ptr<UntrustedXml> xml(new UntrustedXml);
    xml->m_bytes = std::move(bytes);
    // Character data made only of white space is kept: a run of text may be a single space.
    // The document type is parsed into a node only so that it can be refused.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype;
    const pugi::xml_parse_result result
        = xml->m_document.load_buffer_inplace(xml->m_bytes.data(), xml->m_bytes.size(), options, pugi::encoding_auto);
    if (!result)
        return nullptr;
    for (const pugi::xml_node node : xml->m_document.children()) {
        if (node.type() == pugi::node_doctype)
            return nullptr;
    }
    if (!xml->root())
        return nullptr;
    return xml;
}

ElementNames::ElementNames(pugi::xml_node root)
{
    for (const pugi::xml_attribute attribute : root.attributes()) {
        const std::string_view name = attribute.name();
        if (name == "xmlns")
            m_declared.emplace_back("", attribute.value());
        else if (name.starts_with("xmlns:"))
            m_declared.emplace_back(name.substr(6), attribute.value());
    }
}

bool ElementNames::bind(std::string_view uri, const Table& localNames)
{
    bool declared = false;
    for (const auto& [prefix, namespaceUri] : m_declared) {
        if (namespaceUri == uri) {
            m_bound.emplace_back(prefix, &localNames);
            declared = true;
        }
    }
    return declared;
}

int ElementNames::tag(pugi::xml_node element) const
{
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    const std::string_view prefix = colon ? std::string_view(name, static_cast<size_t>(colon - name)) : std::string_view();
    const std::string_view local = colon ? std::string_view(colon + 1) : std::string_view(name);
    for (const auto& [boundPrefix, table] : m_bound) {
        if (boundPrefix == prefix) {
            auto found = table->find(local);
            if (found == table->end())
                found = table->find("*");
            return found == table->end() ? 0 : found->second;
        }
    }
    return 0;
}

std::optional<std::string> ElementNames::attributePrefix(std::string_view uri) const
{
    for (const auto& [prefix, namespaceUri] : m_declared) {
        // Attributes without a prefix belong to no namespace, so only a prefixed one will do.
        if (namespaceUri == uri && !prefix.empty())
            return prefix + ":";
    }
    return std::nullopt;
}

std::string characterData(pugi::xml_node element)
{
    std::string text;
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    return text;
}

} // namespace tavilo
