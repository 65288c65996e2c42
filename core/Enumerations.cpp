/*
 * Holds the raw names of SpeedUnit and AircraftSilhouette in tables indexed by enum value.
 * fromRawValue scans allCases for an exact, case-sensitive match, and rawValue indexes the table
 * directly, so each table must list its names in enum order.
 */
#include "AircraftSilhouette.h"
#include "SpeedUnit.h"

namespace {
constexpr std::array<const char16_t *, 2> speedUnitRaw{u"kt", u"mph"};
constexpr std::array<const char16_t *, 9> silhouetteRaw{
    u"heavyQuad", u"widebody",   u"narrowbody", u"regionalBizJet", u"turboprop",
    u"lightProp", u"helicopter", u"glider",     u"fighter",
};
} // namespace

std::optional<SpeedUnit> SpeedUnit::fromRawValue(QStringView raw)
{
    for (SpeedUnit unit : allCases) {
        // The comparison is exact: "Kt" or " kt" yields nothing.
        if (raw == QStringView(speedUnitRaw[unit]))
            return unit;
    }
    return std::nullopt;
}

QString SpeedUnit::rawValue() const
{
    return QString::fromUtf16(speedUnitRaw[m_value]);
}

std::optional<AircraftSilhouette> AircraftSilhouette::fromRawValue(QStringView raw)
{
    for (AircraftSilhouette s : allCases) {
        // Exact match only: "Helicopter" does not parse.
        if (raw == QStringView(silhouetteRaw[s]))
            return s;
    }
    return std::nullopt;
}

QString AircraftSilhouette::rawValue() const
{
    // m_value doubles as the index, so the table order must follow the enum order.
    return QString::fromUtf16(silhouetteRaw[m_value]);
}
