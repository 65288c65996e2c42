/*
 * Locale-independent number text: fixed decimals come from std::to_chars, which never reads the
 * process locale; rounding goes through std::llround after a range check; parsing uses strtod_l
 * with a "C" locale made once; and text length counts grapheme boundaries.
 */
#include "NumberText.h"

#include <QTextBoundaryFinder>
#include <array>
#include <charconv>
#include <cmath>
#include <locale.h>
#include <string>

namespace NumberText {

QString fixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Room for the largest double written out in full with its decimals.
    std::array<char, 400> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    // A failed conversion gives a null QString.
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer.data(), qsizetype(end - buffer.data()));
}

std::optional<qint64> roundedHalfAwayFromZero(double value)
{
    // 2^63 is exactly representable; every double below it rounds into range.
    constexpr double limit = 9223372036854775808.0;
    // Written negated so that NaN, which fails both comparisons, is rejected too.
    if (!(value > -limit && value < limit))
        return std::nullopt;
    return static_cast<qint64>(std::llround(value));
}

std::optional<double> parseDouble(std::string_view text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // Empty text must be refused here: strtod would read nothing, leave end at the start and so
    // pass the end check below.
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    // strtod_l needs a NUL-terminated string, which a string_view need not be.
    const std::string terminated(text);
    char *end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale);
    if (end != terminated.c_str() + terminated.size())
        return std::nullopt;
    return value;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start closes one grapheme, so e plus a combining accent counts once.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace NumberText
