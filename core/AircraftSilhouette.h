/*
 * Wraps the nine drawing classes in a one-byte value type that converts implicitly to and from its
 * enum, so it works directly in switches and comparisons. allCases lists the classes in enum
 * order. fromRawValue and rawValue convert to and from names in Enumerations.cpp, and qHash lets a
 * silhouette key Qt hash containers.
 */
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The nine drawing classes of aircraft on the scope.
class AircraftSilhouette
{
public:
    // The enumerator values index the name table in Enumerations.cpp, so adding or reordering one
    // means changing that table and allCases the same way.
    enum Value : quint8 {
        heavyQuad,
        widebody,
        narrowbody,
        regionalBizJet,
        turboprop,
        lightProp,
        helicopter,
        glider,
        fighter,
    };

    // Not explicit on purpose, so a bare enumerator such as narrowbody can be passed wherever a
    // silhouette is expected.
    constexpr AircraftSilhouette(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // fromRawValue scans this array, so a class left out here could never be parsed back from its
    // name.
    static const std::array<AircraftSilhouette, 9> allCases;

    static std::optional<AircraftSilhouette> fromRawValue(QStringView raw);
    QString rawValue() const;

    constexpr bool isHelicopter() const { return m_value == helicopter; }

private:
    Value m_value;
};

inline constexpr std::array<AircraftSilhouette, 9> AircraftSilhouette::allCases{
    AircraftSilhouette::heavyQuad,  AircraftSilhouette::widebody,
    AircraftSilhouette::narrowbody, AircraftSilhouette::regionalBizJet,
    AircraftSilhouette::turboprop,  AircraftSilhouette::lightProp,
    AircraftSilhouette::helicopter, AircraftSilhouette::glider,
    AircraftSilhouette::fighter,
};

inline size_t qHash(AircraftSilhouette silhouette, size_t seed = 0) noexcept
{
    // Hashes the underlying enum value as an int, so equal silhouettes hash equally for any seed.
    return qHash(static_cast<int>(AircraftSilhouette::Value(silhouette)), seed);
}
