#include "PdfText.h"

#include "ExtractedText.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <limits>
#include <memory>
#include <mutex>

namespace tavilo {

namespace {

// poppler reports every flaw of a damaged file on standard error; a document that cannot be
// read already gives nothing, so the reports are dropped.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

std::optional<std::string> documentText(std::unique_ptr<poppler::document> document)
{
    if (!document || document->is_locked())
        return std::nullopt;
    ExtractedText text;
    const int pages = document->pages();
    for (int index = 0; index < pages && !text.overflowed(); ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page)
            continue;
        // Word processors write a page's text in reading order, column after column and a
        // table row by row, so the order of the content stream is the reading order. The
        // physical layout sets columns side by side on each line; poppler's block analysis
        // (non_raw_non_physical_layout) moves table cells and text after a column section out of
        // place and joins words hyphenated at a line's end.
        const poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
        std::string_view pageText(utf8.data(), utf8.size());
        // poppler may end a page with line breaks or a form feed.
        while (!pageText.empty() && (pageText.back() == '\n' || pageText.back() == '\r' || pageText.back() == '\f'))
            pageText.remove_suffix(1);
        if (!text.empty())
            text.append('\n');
        // Lines end in "\n" alone.
        size_t start = 0;
        for (size_t at = 0; at <= pageText.size(); ++at) {
            if (at == pageText.size() || pageText[at] == '\r' || pageText[at] == '\f') {
                text.append(pageText.substr(start, at - start));
                if (at < pageText.size() && pageText[at] == '\f')
                    text.append('\n');
                start = at + 1;
            }
        }
    }
    auto all = text.take();
    if (!all)
        return std::nullopt;
    return std::string(trimWhitespaceAndNewlines(*all));
}

} // namespace

std::optional<std::string> readPdfText(const std::filesystem::path& file)
{
    // Only a regular file is opened: opening a named pipe would wait for a writer.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    silencePoppler();
    return documentText(std::unique_ptr<poppler::document>(poppler::document::load_from_file(file.string())));
}

std::optional<std::string> pdfTextFromBytes(std::string_view bytes)
{
    silencePoppler();
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return documentText(std::unique_ptr<poppler::document>(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size()))));
}

} // namespace tavilo
