// The simdjson-backed reading helpers every feed format shares: one parser per
// thread, the value coercions and the text readers.

#include "FeedJson.h"

#include "FeedLimits.h"
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;

namespace FeedJson {

namespace {

// One parser and one padded copy buffer per thread: simdjson reads up to
// SIMDJSON_PADDING bytes past the end, which a QByteArrayView does not promise.
struct ThreadParser
{
    simdjson::dom::parser parser;
    std::string buffer;
};

ThreadParser &threadParser()
{
    thread_local ThreadParser state;
    return state;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// No text of a number, blanks around it included, is longer than this; a
// longer one is no number (and is not worth converting).
constexpr size_t maxNumberTextBytes = 256;

// Trims like QString::trimmed (white space and line breaks, Unicode-aware) and
// hands back UTF-8 bytes.
QByteArray trimmedUtf8(std::string_view raw)
{
    return QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed().toUtf8();
}

// A body that failed to parse only because of one of these may parse once
// its unreadable values are neutralized.
bool isUnreadableValue(simdjson::error_code error)
{
    switch (error) {
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
    case simdjson::STRING_ERROR:
    case simdjson::UTF8_ERROR:
        return true;
    default:
        return false;
    }
}

// Held by every document of a body above the kept size, so that at most one
// parser at a time grows beyond it.
std::mutex &largeParseTurn()
{
    static std::mutex turn;
    return turn;
}

} // namespace

Document::Document(QByteArrayView body) : m_largeTurn(largeParseTurn(), std::defer_lock)
{
    ThreadParser &state = threadParser();
    const auto size = size_t(body.size());
    if (body.size() > Feeds::keptParserBodyBytes)
        m_largeTurn.lock();
    state.buffer.assign(body.data(), size);
    state.buffer.append(simdjson::SIMDJSON_PADDING, '\0');
    element root;
    simdjson::error_code error = state.parser.parse(state.buffer.data(), size, false).get(root);
    if (isUnreadableValue(error) && neutralizeUnreadableValues(state.buffer.data(), size))
        error = state.parser.parse(state.buffer.data(), size, false).get(root);
    if (!error && root.is_object())
        m_root = root;
}

Document::~Document()
{
    ThreadParser &state = threadParser();
    const auto kept = size_t(Feeds::keptParserBodyBytes);
    bool released = false;
    if (state.parser.capacity() > kept) {
        state.parser = simdjson::dom::parser();
        released = true;
    }
    if (state.buffer.capacity() > kept + simdjson::SIMDJSON_PADDING) {
        std::string().swap(state.buffer);
        released = true;
    }
#ifdef __GLIBC__
    // Freed blocks below the allocator's mmap threshold stay in its arenas;
    // hand their pages back so the resident size falls with them.
    if (released)
        malloc_trim(0);
#endif
}

std::optional<double> decimalNumber(std::string_view text)
{
    // Check the grammar first: strtod alone would also take blanks in front,
    // "inf", "nan" and hexadecimal forms.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    const std::optional<double> value = NumberText::parseDouble(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<qint64> integerText(std::string_view text)
{
    size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        start = 1;
    }
    if (start == text.size())
        return std::nullopt;
    for (size_t i = start; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    // from_chars reads a leading '-' itself but never a '+'.
    const char *first = text.data() + (negative ? 0 : start);
    const char *last = text.data() + text.size();
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

std::optional<double> doubleValue(const Lookup &value)
{
    element e;
    if (value.get(e))
        return std::nullopt;
    switch (e.type()) {
    case element_type::INT64: {
        int64_t v = 0;
        if (e.get_int64().get(v))
            return std::nullopt;
        return double(v);
    }
    case element_type::UINT64: {
        uint64_t v = 0;
        if (e.get_uint64().get(v))
            return std::nullopt;
        return double(v);
    }
    case element_type::DOUBLE: {
        double v = 0;
        if (e.get_double().get(v) || !std::isfinite(v))
            return std::nullopt;
        return v;
    }
    case element_type::STRING: {
        std::string_view raw;
        if (e.get_string().get(raw) || raw.size() > maxNumberTextBytes)
            return std::nullopt;
        const QByteArray trimmed = trimmedUtf8(raw);
        return decimalNumber(std::string_view(trimmed.constData(), size_t(trimmed.size())));
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> intValue(const Lookup &value)
{
    element e;
    if (value.get(e))
        return std::nullopt;
    switch (e.type()) {
    case element_type::INT64: {
        int64_t v = 0;
        if (e.get_int64().get(v))
            return std::nullopt;
        return qint64(v);
    }
    case element_type::UINT64: // only produced above INT64_MAX
        return std::nullopt;
    case element_type::DOUBLE: {
        double v = 0;
        if (e.get_double().get(v))
            return std::nullopt;
        const double truncated = std::trunc(v);
        // -2^63 is exact in a double; 2^63 is the first value that no longer fits.
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(truncated) || truncated < -limit || truncated >= limit)
            return std::nullopt;
        return qint64(truncated);
    }
    case element_type::STRING: {
        std::string_view raw;
        if (e.get_string().get(raw) || raw.size() > maxNumberTextBytes)
            return std::nullopt;
        const QByteArray trimmed = trimmedUtf8(raw);
        return integerText(std::string_view(trimmed.constData(), size_t(trimmed.size())));
    }
    default:
        return std::nullopt;
    }
}

QString capped(QString text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype end = maxChars;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    text.truncate(end);
    return text;
}

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first bytes of `raw` that can hold `maxChars` UTF-16 units, cut at a
// character boundary: converting a multi-megabyte text to keep 16 characters
// of it would cost as much as the whole answer.
std::string_view prefixFor(std::string_view raw, qsizetype maxChars)
{
    const size_t limit = size_t(maxChars) * 4 + 4;
    if (raw.size() <= limit)
        return raw;
    size_t end = limit;
    while (end > 0 && (uchar(raw[end]) & 0xC0) == 0x80)
        --end;
    return raw.substr(0, end);
}

} // namespace

std::optional<QString> cappedString(const Lookup &value, qsizetype maxChars)
{
    std::string_view raw;
    if (value.get_string().get(raw))
        return std::nullopt;
    raw = prefixFor(raw, maxChars);
    return capped(QString::fromUtf8(raw.data(), qsizetype(raw.size())), maxChars);
}

std::optional<QString> stringValue(const Lookup &value)
{
    return cappedString(value, Feeds::maxNameChars);
}

std::optional<array> arrayOfObjects(const Lookup &value)
{
    array list;
    if (value.get_array().get(list))
        return std::nullopt;
    if (list.size() == 0)
        return list;
    for (element item : list) {
        if (item.is_object())
            return list;
    }
    return std::nullopt;
}

QString trimmedText(const Lookup &value, bool upper, qsizetype maxChars)
{
    std::string_view raw;
    if (value.get_string().get(raw))
        return QString();
    while (!raw.empty() && isAsciiSpace(raw.front()))
        raw.remove_prefix(1);
    raw = prefixFor(raw, maxChars);
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return uchar(c) >= 0x80; })) {
        const QString trimmed = QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
        return capped(upper ? trimmed.toUpper() : trimmed, maxChars);
    }
    while (!raw.empty() && isAsciiSpace(raw.back()))
        raw.remove_suffix(1);
    raw = raw.substr(0, std::min(raw.size(), size_t(maxChars)));
    while (!raw.empty() && isAsciiSpace(raw.back()))
        raw.remove_suffix(1);
    if (raw.empty())
        return QString();
    QString result(qsizetype(raw.size()), Qt::Uninitialized);
    QChar *out = result.data();
    for (const char c : raw)
        *out++ = QLatin1Char(upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    return result;
}

QString upperTrimmed(const Lookup &value)
{
    return trimmedText(value, true, Feeds::maxCodeChars);
}

} // namespace FeedJson
