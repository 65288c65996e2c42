/*
 * Normalizes raw aircraft address texts, taking out characters other than hex digits, so "
 * ab-cd-ef" becomes "ABCDEF".
 */
#include "AircraftAddress.h"

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

} // namespace

QString Feeds::normalizeHex(const QString &raw, const QString &fallback)
{
    const QString upper = raw.trimmed().toUpper();
    if (upper.startsWith(u'~'))
        return QStringLiteral("TISB-") + upper.mid(1);
    QString digits;
    digits.reserve(6);
    for (const QChar c : upper) {
        if (isHexDigit(c)) {
            // A seventh hex digit ends the scan early with the fallback.
            if (digits.size() == 6)
                return fallback;
            digits.append(c);
        }
    }
    return digits.size() == 6 ? digits : fallback;
}
