/*
 * Makes random UUIDs from one process-wide Mersenne Twister and converts them to and from the
 * 36-character 8-4-4-4-12 text form. create fills the sixteen bytes from two 64-bit draws taken
 * under a lock, then stamps the version and variant bits. fromString rejects any other length or
 * hyphen placement, and toString writes upper-case digits.
 */
#include "Uuid.h"

#include "base/Hex.h"

#include <mutex>
#include <random>

namespace tavilo {

namespace {

std::mt19937_64& generator()
{
    // Seeded once, on first use, with eight draws from the random device, which gives the engine
    // more seed state than a single 32-bit value.
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device(), device(), device(), device(), device() };
        return std::mt19937_64(seed);
    }();
    return engine;
}

} // namespace

Uuid Uuid::create()
{
    static std::mutex mutex;
    Uuid id;
    {
        // The engine is shared and has no locking of its own, so both draws happen under the lock.
        std::lock_guard lock(mutex);
        auto& engine = generator();
        const uint64_t high = engine();
        const uint64_t low = engine();
        for (int i = 0; i < 8; ++i) {
            // Big-endian: byte 0 takes the top eight bits of `high`, and byte 15 takes the low
            // eight of `low`.
            id.m_bytes[i] = static_cast<uint8_t>(high >> (56 - 8 * i));
            id.m_bytes[8 + i] = static_cast<uint8_t>(low >> (56 - 8 * i));
        }
    }
    // Sets byte 6's high nibble to 4 and byte 8's top bits to binary 10, the version-4 and variant
    // marks of a random UUID.
    id.m_bytes[6] = static_cast<uint8_t>((id.m_bytes[6] & 0x0F) | 0x40);
    id.m_bytes[8] = static_cast<uint8_t>((id.m_bytes[8] & 0x3F) | 0x80);
    return id;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // With exactly 36 characters, the hyphens at 8, 13, 18 and 23 keep digit pairs aligned, so
    // `text[i + 1]` stays in range and exactly 16 bytes are written.
    if (text.size() != 36)
        return std::nullopt;
    Uuid id;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        id.m_bytes[byte++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return id;
}

std::string Uuid::toString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[m_bytes[i] >> 4]);
        out.push_back(digits[m_bytes[i] & 0x0F]);
    }
    return out;
}

bool Uuid::isNil() const
{
    for (auto b : m_bytes) {
        if (b)
            return false;
    }
    return true;
}

} // namespace tavilo
