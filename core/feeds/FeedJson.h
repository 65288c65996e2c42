#pragma once

// Internal to the feed parsers of NimbrelCore: the simdjson-backed reading
// helpers every feed format shares. Never include this from a public header:
// callers of the parsers see records, never JSON values.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <simdjson.h>
#include <string_view>
#include <type_traits>

namespace FeedJson {

using Element = simdjson::dom::element;
// A looked-up member: an error (missing key, wrong container) reads as absent.
using Lookup = simdjson::simdjson_result<simdjson::dom::element>;

// One body parsed with this thread's parser. Its root and every value read
// from it stay valid while the document lives; when it goes, a parser grown
// past Feeds::keptParserBodyBytes gives its memory back. Bodies above that
// size are parsed one at a time across threads (the document holds the turn).
//
// A value the parser cannot represent (an integer of 2^64 or more, a number
// beyond the range of a double) or a string that is not valid UTF-8 (or has
// a broken escape) does not cost the whole body: such a value reads as null,
// such a member name has its bad bytes replaced by '?'.
class Document
{
public:
    explicit Document(QByteArrayView body);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // The root when it is an object: anything else at the top level (array,
    // scalar, truncated or invalid JSON, nesting deeper than the parser
    // allows) is no value.
    const std::optional<Element> &object() const { return m_root; }

private:
    // Held while a body above the kept size is parsed and read; released
    // (also when the parse throws) after the parser has given its memory back.
    std::unique_lock<std::mutex> m_largeTurn;
    std::optional<Element> m_root;
};

// Rewrites, in place and keeping its length, every number token of a JSON
// text that a double or a 64-bit integer cannot hold as null, and every
// string that is not valid UTF-8 or has a broken escape as null (as {} when
// it is too short), or, for member names, with its bad bytes as '?'.
// Returns whether anything was rewritten. Outside strings, only numbers
// are touched; a text that is not JSON stays not JSON.
bool neutralizeUnreadableValues(char *text, size_t size);

inline Lookup lookup(Element element)
{
    return Lookup(std::move(element));
}

// Parses `body` with a Document and reads its root with `read` when the root
// is an object; for any other body, read's result type default-constructed
// (no records, no value). The root and every value read from it are valid
// only inside `read`.
template<typename Read>
std::invoke_result_t<Read &, const Lookup &> readRootObject(QByteArrayView body, Read &&read)
{
    const Document document(body);
    const std::optional<Element> &root = document.object();
    if (!root)
        return {};
    return read(lookup(*root));
}

// A JSON number, or a string that (trimmed) is entirely a decimal
// floating-point number as the "C" locale reads it. Non-finite results are
// never produced. Everything else, booleans included, is no value.
std::optional<double> doubleValue(const Lookup &value);

// A JSON integer that fits in 64 signed bits; a JSON number with a fraction
// truncated toward zero (when the result fits); a string that (trimmed) is an
// optional sign and decimal digits only, fitting in 64 bits. Else no value.
std::optional<qint64> intValue(const Lookup &value);

// The text forms behind the two coercions. `decimalNumber` neither trims nor
// accepts anything but [+-]digits[.digits][(e|E)[+-]digits] (or a leading
// point); `integerText` takes [+-]digits.
std::optional<double> decimalNumber(std::string_view text);
std::optional<qint64> integerText(std::string_view text);

// The value when it is a JSON string, cut to Feeds::maxNameChars; else no value.
std::optional<QString> stringValue(const Lookup &value);

// The value when it is a JSON string, else the empty string.
inline QString text(const Lookup &value)
{
    return stringValue(value).value_or(QString());
}

// The value when it is an array of records: empty, or holding at least one
// object. Readers skip the elements that are not objects, so one bad element
// costs only itself.
std::optional<simdjson::dom::array> arrayOfObjects(const Lookup &value);

// A JSON string trimmed like QString::trimmed, upper-cased when asked, and
// cut to at most `maxChars` UTF-16 units (never inside a surrogate pair); the
// empty string for any other kind. Plain ASCII, nearly every feed text,
// takes one allocation instead of three.
QString trimmedText(const Lookup &value, bool upper, qsizetype maxChars);

// A code (callsign, registration, airport code...): trimmed, upper-cased, capped.
QString upperTrimmed(const Lookup &value);

// The value when it is a JSON string, cut to at most `maxChars` UTF-16 units
// (never inside a surrogate pair), untrimmed; else no value.
std::optional<QString> cappedString(const Lookup &value, qsizetype maxChars);

// `text` cut to at most `maxChars` UTF-16 units, never inside a surrogate pair.
QString capped(QString text, qsizetype maxChars);

// The first candidate that `doubleValue` reads.
inline std::optional<double> firstDouble(std::initializer_list<const Lookup *> candidates)
{
    for (const Lookup *candidate : candidates) {
        if (const auto value = doubleValue(*candidate))
            return value;
    }
    return std::nullopt;
}

} // namespace FeedJson
