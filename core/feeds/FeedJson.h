#pragma once

// Internal to the feed parsers of NimbrelCore: the simdjson-backed reading
// helpers every feed format shares. Never include this from a public header:
// callers of the parsers see records, never JSON values.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <simdjson.h>
#include <string_view>

namespace FeedJson {

using Element = simdjson::dom::element;
// A looked-up member: an error (missing key, wrong container) reads as absent.
using Lookup = simdjson::simdjson_result<simdjson::dom::element>;

// Parses a body with this thread's parser into a DOM and hands back its root,
// which is always an object: anything else at the top level (array, scalar,
// truncated or invalid JSON, nesting deeper than the parser allows) is no
// value. The root stays valid until the next parse on the same thread.
std::optional<Element> parseObject(QByteArrayView body);

inline Lookup lookup(Element element)
{
    return Lookup(std::move(element));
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

// The value when it is a JSON string, else no value.
std::optional<QString> stringValue(const Lookup &value);

// The value when it is a JSON string, else the empty string.
inline QString text(const Lookup &value)
{
    return stringValue(value).value_or(QString());
}

// The value when it is an array whose every element is an object.
std::optional<simdjson::dom::array> arrayOfObjects(const Lookup &value);

// A JSON string trimmed like QString::trimmed, and upper-cased when asked;
// the empty string for any other kind. Plain ASCII, nearly every feed text,
// takes one allocation instead of three.
QString trimmedText(const Lookup &value, bool upper);

inline QString upperTrimmed(const Lookup &value)
{
    return trimmedText(value, true);
}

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
