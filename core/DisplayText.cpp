/*
 * Applies the display filter one UTF-16 unit at a time. filtered and filter copy only when a unit
 * must go, so clean text keeps its shared string.
 */
#include "DisplayText.h"

#include <algorithm>

namespace DisplayText {

bool isDropped(char16_t c)
{
    // Drops the C0 controls, DEL and the C1 controls. Surrogate units never fall in these ranges,
    // so characters outside the BMP survive intact.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    return (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isClean(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return isDropped(c.unicode()); });
}

QString filtered(const QString &text)
{
    if (isClean(text))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (!isDropped(c.unicode()))
            clean.append(c);
    }
    return clean;
}

// Clean text is left untouched and the call returns false.
bool filter(QString &text)
{
    if (isClean(text))
        return false;
    text = filtered(text);
    return true;
}

} // namespace DisplayText
