// The second chance of a body the JSON parser refused because of one value:
// numbers no double or 64-bit integer can hold, strings that are not valid
// UTF-8 or carry a broken escape. Each such value is rewritten in place, with
// the same length, to one the parser takes and every reader skips, so that it
// costs only itself.

#include "FeedJson.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace FeedJson {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNumberChar(char c)
{
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The code unit of a "\uXXXX" escape starting at `p` (the backslash), when
// `p` has room for it and its four digits are hexadecimal.
std::optional<unsigned> unicodeEscape(const char *p, const char *end)
{
    if (end - p < 6 || p[1] != 'u')
        return std::nullopt;
    unsigned value = 0;
    for (int k = 2; k < 6; ++k) {
        if (!isHex(p[k]))
            return std::nullopt;
        const char c = p[k];
        value = value * 16 + unsigned(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// The length of the escape at `p` (the backslash) when it is one the parser
// takes, a surrogate pair counting as one; 0 when it is broken.
size_t validEscapeLength(const char *p, const char *end)
{
    if (end - p < 2)
        return 0;
    switch (p[1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return 2;
    case 'u': {
        const auto unit = unicodeEscape(p, end);
        if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF))
            return 0;
        if (*unit < 0xD800 || *unit > 0xDBFF)
            return 6;
        const auto low = unicodeEscape(p + 6, end);
        if (p + 6 < end && p[6] == '\\' && low && *low >= 0xDC00 && *low <= 0xDFFF)
            return 12;
        return 0;
    }
    default:
        return 0;
    }
}

// Whether the string content [begin, end) has only valid escapes and is valid UTF-8.
bool isReadableString(const char *begin, const char *end)
{
    for (const char *p = begin; p < end;) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        const size_t length = validEscapeLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return simdjson::validate_utf8(begin, size_t(end - begin));
}

// A member name keeps its place: its bytes outside ASCII and the backslash of
// each broken escape become '?'.
void repairName(char *begin, char *end)
{
    for (char *p = begin; p < end;) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            *p++ = '?';
        } else if (*p == '\\') {
            const size_t length = validEscapeLength(p, end);
            if (length == 0)
                *p++ = '?';
            else
                p += length;
        } else {
            ++p;
        }
    }
}

// Overwrites [begin, begin + length) with a value every reader skips.
void overwriteWithNothing(char *begin, size_t length)
{
    if (length >= 4) {
        std::memcpy(begin, "null", 4);
        std::memset(begin + 4, ' ', length - 4);
    } else {
        std::memset(begin, ' ', length);
        std::memcpy(begin, "{}", std::min<size_t>(2, length));
    }
}

// Whether the parser can hold a number token. Malformed tokens count as
// representable: they are left for the parser to refuse.
bool isRepresentable(std::string_view token)
{
    const bool negative = !token.empty() && token.front() == '-';
    const std::string_view digits = negative ? token.substr(1) : token;
    if (digits.find_first_of(".eE") == std::string_view::npos) {
        std::uint64_t magnitude = 0;
        const auto [ptr, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        if (ec == std::errc::result_out_of_range)
            return false;
        if (ec != std::errc() || ptr != digits.data() + digits.size())
            return true;
        return !negative || magnitude <= (std::uint64_t(1) << 63);
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    (void)ptr;
    if (ec != std::errc::result_out_of_range)
        return true;
    // Out of range either way: too small reads as zero, too large is unreadable.
    // The decimal exponent of the first significant digit tells which.
    const size_t exponentAt = digits.find_first_of("eE");
    const std::string_view mantissa = digits.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view e = digits.substr(exponentAt + 1);
        const bool minus = !e.empty() && e.front() == '-';
        if (!e.empty() && (e.front() == '-' || e.front() == '+'))
            e.remove_prefix(1);
        // A huge exponent saturates; its sign is what matters.
        if (std::from_chars(e.data(), e.data() + e.size(), exponent).ec != std::errc())
            exponent = 1LL << 40;
        if (minus)
            exponent = -exponent;
    }
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    long long magnitude = exponent;
    if (const size_t leading = whole.find_first_not_of('0'); leading != std::string_view::npos) {
        magnitude += (long long)(whole.size() - leading) - 1;
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        const size_t first = fraction.find_first_not_of('0');
        magnitude -= (long long)(first == std::string_view::npos ? 0 : first) + 1;
    }
    return magnitude < 0;
}

} // namespace

bool neutralizeUnreadableValues(char *text, size_t size)
{
    char *const end = text + size;
    bool changed = false;
    for (char *p = text; p < end;) {
        if (*p == '"') {
            char *const open = p++;
            while (p < end && *p != '"')
                p += (*p == '\\' && p + 1 < end) ? 2 : 1;
            if (p >= end)
                break; // an unclosed string: not JSON, left as it is
            char *const close = p++;
            if (isReadableString(open + 1, close))
                continue;
            const char *next = p;
            while (next < end && isJsonSpace(*next))
                ++next;
            if (next < end && *next == ':')
                repairName(open + 1, close);
            else
                overwriteWithNothing(open, size_t(close - open + 1));
            changed = true;
            continue;
        }
        if (*p == '-' || isDigit(*p)) {
            char *const first = p;
            while (p < end && isNumberChar(*p))
                ++p;
            const std::string_view token(first, size_t(p - first));
            if (token.size() >= 4 && !isRepresentable(token)) {
                overwriteWithNothing(first, token.size());
                changed = true;
            }
            continue;
        }
        ++p;
    }
    return changed;
}

} // namespace FeedJson
