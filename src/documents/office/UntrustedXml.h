#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavilo {

// An XML part of a document parsed from bytes nobody vouches for.
class UntrustedXml {
public:
    // The most memory the parsed tree of one part may take (pugixml's nodes and attributes,
    // estimated from the markup before parsing).
    static constexpr size_t kMaxTreeBytes = size_t { 96 } << 20;

    // Nothing when the bytes are no well-formed XML, when they declare a document type (the way
    // to entity expansion and to external entities; no document part needs one), or when they
    // hold more markup than the tree may take memory for.
    static std::unique_ptr<UntrustedXml> parse(std::string bytes);

    pugi::xml_node root() const { return m_document.document_element(); }

private:
    UntrustedXml() = default;

    std::string m_bytes; // parsed in place: the tree points into it
    pugi::xml_document m_document;
};

// Elements told apart by namespace and local name, whatever prefixes a document binds: the
// prefixes come from the namespace declarations on the root element, where every producer
// puts them.
class ElementNames {
public:
    using Table = std::unordered_map<std::string_view, int>;

    explicit ElementNames(pugi::xml_node root);

    // Element names of the namespace `uri` are looked up in `localNames`, which must outlive
    // this object; its entry "*", if any, stands for every other name of the namespace.
    // Returns false when the document does not declare the namespace.
    bool bind(std::string_view uri, const Table& localNames);
    // The tag the element's name maps to, or 0 for any other element.
    int tag(pugi::xml_node element) const;
    // The prefix with its colon ("w:") that names attributes of the namespace `uri` in this
    // document; nothing when no prefix is declared for it.
    std::optional<std::string> attributePrefix(std::string_view uri) const;

private:
    std::vector<std::pair<std::string, std::string>> m_declared; // prefix ("" by default), namespace
    std::vector<std::pair<std::string, const Table*>> m_bound;  // prefix, its names
};

// The character data directly inside an element (text and CDATA children), concatenated.
std::string characterData(pugi::xml_node element);

} // namespace tavilo
