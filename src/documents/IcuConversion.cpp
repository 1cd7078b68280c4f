/*
 * Wraps ICU converters for this code. openConverter sets up a converter that either stops on
 * undefined bytes or substitutes them, appendAsUtf8 streams bytes through it into UTF-8, and
 * convertToUtf8 combines the two using the stopping mode.
 */
#include "documents/IcuConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>

namespace tavilo {

void UConverterCloser::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

ConverterPtr openConverter(const char* name, InvalidBytes invalid)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status) || !converter)
        return nullptr;
    // With substitute, ICU's default callback is left in place and replaces undefined bytes.
    if (invalid == InvalidBytes::fail) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return nullptr;
    }
    return converter;
}

bool appendAsUtf8(UConverter* converter, std::string_view bytes, std::string& utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    // A new UTF-8 target converter is opened on each call, so no state carries over from earlier
    // text.
    ConverterPtr target(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status) || !target || !converter)
        return false;
    // Clears state left by an earlier call, such as a partial sequence from the last appended
    // text.
    ucnv_resetToUnicode(converter);

    // Streamed through a fixed pivot and output buffer, so a large file is never held as
    // UTF-16 in full.
    std::array<UChar, 8192> pivot;
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    std::array<char, 32768> chunk;
    const char* source = bytes.data();
    const char* sourceLimit = bytes.data() + bytes.size();
    // reset is true only on the first pass. Later passes continue with the same pivot contents
    // after the output chunk has been emptied.
    bool reset = true;
    for (;;) {
        char* out = chunk.data();
        status = U_ZERO_ERROR;
        // flush is always true because all the input is given at once, so a sequence cut at the
        // end is reported as an error instead of held back.
        ucnv_convertEx(target.get(), converter, &out, chunk.data() + chunk.size(), &source, sourceLimit,
            pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset, true, &status);
        reset = false;
        // Output is appended even on failure, which is why text converted before a bad byte
        // remains in utf8.
        utf8.append(chunk.data(), static_cast<size_t>(out - chunk.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        return U_SUCCESS(status);
    }
}

std::optional<std::string> convertToUtf8(std::string_view bytes, const char* converterName)
{
    ConverterPtr converter = openConverter(converterName, InvalidBytes::fail);
    if (!converter)
        return std::nullopt;
    std::string utf8;
    // A guess that fits mostly-ASCII input, where one byte gives one byte of UTF-8.
    utf8.reserve(bytes.size());
    if (!appendAsUtf8(converter.get(), bytes, utf8))
        return std::nullopt;
    return utf8;
}

} // namespace tavilo
