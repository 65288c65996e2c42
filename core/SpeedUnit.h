#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The unit speeds are shown in. Its raw value doubles as the short label.
class SpeedUnit
{
public:
    enum Value : quint8 { knots, mph };

    static constexpr double mphPerKnot = 1.15077945;

    constexpr SpeedUnit(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<SpeedUnit, 2> allCases;

    static std::optional<SpeedUnit> fromRawValue(QStringView raw);
    QString rawValue() const;

    // A speed in knots converted to this unit.
    constexpr double convert(double knotsValue) const
    {
        return m_value == mph ? knotsValue * mphPerKnot : knotsValue;
    }

private:
    Value m_value;
};

inline constexpr std::array<SpeedUnit, 2> SpeedUnit::allCases{SpeedUnit::knots, SpeedUnit::mph};

inline size_t qHash(SpeedUnit unit, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(SpeedUnit::Value(unit)), seed);
}
