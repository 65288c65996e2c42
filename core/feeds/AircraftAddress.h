#pragma once

#include <QString>

namespace Feeds {

// A raw aircraft address text as six upper-case hexadecimal digits; "TISB-"
// and the rest of the text for a "~"-marked (non-ICAO) address; otherwise
// `fallback` unchanged. The text is trimmed and upper-cased first.
QString normalizeHex(const QString &raw, const QString &fallback);

} // namespace Feeds
