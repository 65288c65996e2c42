/*
 * Wraps the four sidebar tabs in a small value type that converts implicitly to and from its enum,
 * maps each tab to its title and back, and decides from an aircraft's silhouette whether that tab
 * lists it; qHash lets it key Qt hash containers.
 */
#pragma once

#include "AircraftSilhouette.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// Which rows the sidebar lists. The raw value is the tab title.
class SidebarFilter
{
public:
    enum Value : quint8 { all, planes, helicopters, airports };

    constexpr SidebarFilter(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<SidebarFilter, 4> allCases;

    // Exactly "All", "Planes", "Helis" or "Airports" (case-sensitive).
    static std::optional<SidebarFilter> fromRawValue(QStringView raw)
    {
        // Scans the four titles in order: "Helis" gives helicopters, while "helis" or
        // "Helicopters" give none.
        for (SidebarFilter filter : allCases) {
            if (raw == rawValueOf(filter))
                return filter;
        }
        return std::nullopt;
    }

    QString rawValue() const { return rawValueOf(m_value).toString(); }

    // Whether an aircraft drawn with `silhouette` is listed under this filter.
    constexpr bool admits(AircraftSilhouette silhouette) const
    {
        switch (m_value) {
        case all:
            return true;
        case planes:
            return !silhouette.isHelicopter();
        case helicopters:
            return silhouette.isHelicopter();
        // The airports tab lists airports, so no aircraft is admitted.
        case airports:
            return false;
        }
        // Reached only for a value outside the four enumerators.
        return false;
    }

private:
    static constexpr QStringView rawValueOf(Value value)
    {
        switch (value) {
        case all:
            return u"All";
        case planes:
            return u"Planes";
        case helicopters:
            return u"Helis";
        case airports:
            return u"Airports";
        }
        return u"All";
    }

    Value m_value;
};

inline constexpr std::array<SidebarFilter, 4> SidebarFilter::allCases{
    SidebarFilter::all, SidebarFilter::planes, SidebarFilter::helicopters, SidebarFilter::airports};

inline size_t qHash(SidebarFilter filter, size_t seed = 0) noexcept
{
    // Hashes the underlying number, so equal filters give equal hashes.
    return qHash(static_cast<int>(SidebarFilter::Value(filter)), seed);
}
