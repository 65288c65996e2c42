#include "SmoothedAircraft.h"

#include "NumberText.h"

#include <array>
#include <cmath>
#include <optional>

namespace {

// Nearest integer, halves away from zero; no value for NaN, infinities and
// anything outside the 64-bit range.

// Shown in place of a number the readout cannot round (not finite, out of range).
constexpr QLatin1StringView unknownNumber("--");

} // namespace

const std::shared_ptr<const AircraftTexts> &AircraftTexts::none()
{
    static const std::shared_ptr<const AircraftTexts> empty = std::make_shared<AircraftTexts>();
    return empty;
}

AircraftTexts &AircraftState::editTexts()
{
    if (texts.use_count() != 1)
        texts = std::make_shared<AircraftTexts>(*texts);
    // Made here or held by this record alone, and never const itself.
    return const_cast<AircraftTexts &>(*texts);
}

UnfollowedPlaneReadout AircraftState::unfollowedReadout(SpeedUnit speedUnit) const
{
    UnfollowedPlaneReadout readout;
    readout.typeBadge = texts->typeCode;
    readout.modelName = texts->modelName;

    const std::optional<qint64> altitude = NumberText::roundedHalfAwayFromZero(renderAltFt);
    readout.altitudeText =
        (altitude ? formatNumber(*altitude) : QString(unknownNumber)) + QStringLiteral(" ft");

    const std::optional<qint64> speed =
        NumberText::roundedHalfAwayFromZero(speedUnit.convert(renderSpeedKts));
    readout.speedText =
        (speed ? QString::number(*speed) : QString(unknownNumber)) + u' ' + speedUnit.rawValue();
    return readout;
}

QString AircraftState::formatNumber(qint64 value)
{
    // Magnitude in unsigned arithmetic so that the most negative value works too.
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);

    std::array<char16_t, 32> buffer{}; // 20 digits + 6 commas + sign
    std::size_t pos = buffer.size();
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            buffer[--pos] = u',';
        buffer[--pos] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (value < 0)
        buffer[--pos] = u'-';
    return QStringView(buffer.data() + pos, qsizetype(buffer.size() - pos)).toString();
}
