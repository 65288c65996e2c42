/*
 * Turns an aircraft report's emergency member or squawk into one canonical lower-case word, and
 * that word into badge text.
 */
#include "AircraftEmergency.h"

#include <array>

namespace AircraftEmergency {

QString fromReport(std::optional<QStringView> member, QStringView squawk)
{
    static constexpr std::array<QStringView, 6> words{u"general", u"lifeguard", u"minfuel",
                                                      u"nordo",   u"unlawful",  u"downed"};
    if (member) {
        const QStringView word = member->trimmed();
        for (const QStringView known : words) {
            // The result is the table's own spelling, not the input's, so " MinFuel " yields
            // "minfuel".
            if (word.compare(known, Qt::CaseInsensitive) == 0)
                return known.toString();
        }
    }
    // Also reached when the member matched no word, such as "none". Trimming accepts " 7700 ", but
    // "07700" matches nothing.
    const QStringView code = squawk.trimmed();
    if (code == u"7500")
        return QStringLiteral("unlawful");
    if (code == u"7600")
        return QStringLiteral("nordo");
    if (code == u"7700")
        return QStringLiteral("general");
    return {};
}

QString badgeText(const QString &emergency)
{
    // An empty word stays empty, so no emergency gives no badge.
    return emergency.toUpper();
}

} // namespace AircraftEmergency
