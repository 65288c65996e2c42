#pragma once

// Numbers as text, one way everywhere: a point as decimal separator whatever
// the process locale, fixed decimals rounded exactly as printf's "%.Nf"
// rounds (an exact binary tie goes to the even digit), whole numbers rounded
// half away from zero, and text lengths counted as a reader sees them.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>

namespace NumberText {

// printf's "%.<decimals>f" in the "C" locale ("12.2" for 12.25 at one
// decimal); "inf", "-inf" or "nan" for a value that is not finite.
QString fixed(double value, int decimals);

// The nearest whole number, halves away from zero; none when the value is not
// finite or lies outside the 64-bit range.
std::optional<qint64> roundedHalfAwayFromZero(double value);

// strtod in the "C" locale over the whole of `text`: none unless every byte
// was read. Blanks, a NUL, hexadecimal floats, "inf" and "nan" are taken as
// strtod takes them; callers that want a stricter grammar check it first.
std::optional<double> parseDouble(std::string_view text);

// User-perceived characters (grapheme clusters): "é" written as e and a
// combining accent is one.
qsizetype graphemeCount(const QString &text);

} // namespace NumberText
