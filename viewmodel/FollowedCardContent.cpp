#include "FollowedCardContent.h"

#include "PanelText.h"

namespace {

const QString &firstNonEmpty(std::initializer_list<const QString *> candidates,
                             const QString &fallback)
{
    for (const QString *candidate : candidates) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    return fallback;
}

QString preferDetail(const std::optional<FollowedFlightDetails> &details,
                     QString FollowedFlightDetails::*member, const QString &live)
{
    if (details && !((*details).*member).isEmpty())
        return (*details).*member;
    return live;
}

QString codeOrDash(const QString &code)
{
    return code.isEmpty() ? QStringLiteral("\u2014") : code;
}

} // namespace

FollowedCardContent FollowedCardContent::make(const PositionedAircraft &entry,
                                              const std::optional<FollowedFlightDetails> &details,
                                              SpeedUnit speedUnit)
{
    const SmoothedAircraft &a = entry.aircraft;
    FollowedCardContent card;
    card.isHelicopter = a.silhouette.isHelicopter();
    card.title = firstNonEmpty({&a.flightNumber, &a.callsign, &a.registration}, a.modelName);
    card.operatorName = preferDetail(details, &FollowedFlightDetails::airlineName, a.airlineCode);
    card.model = preferDetail(details, &FollowedFlightDetails::fullModelName, a.modelName);
    card.typeCode = a.typeCode;

    const QString origin = preferDetail(details, &FollowedFlightDetails::originCode, a.originIATA);
    const QString destination =
        preferDetail(details, &FollowedFlightDetails::destinationCode, a.destinationIATA);
    card.showsRoute = !origin.isEmpty() || !destination.isEmpty();
    if (card.showsRoute) {
        card.originText = codeOrDash(origin);
        card.destinationText = codeOrDash(destination);
        if (details) {
            card.originName = details->originName;
            card.destinationName = details->destinationName;
        }
    }

    card.altitudeValue = PanelText::altitudeValue(a.renderAltFt);
    card.altitudeSubline = PanelText::verticalRateText(a.obsVRateFpm);
    card.speedValue = PanelText::groundSpeedValue(a.renderSpeedKts, speedUnit);
    card.speedSubline = PanelText::groundSpeedSubline(a.renderSpeedKts, speedUnit);

    card.facts = {
        {QStringLiteral("REG"), a.registration.isEmpty() ? a.id : a.registration},
        {QStringLiteral("HDG"), PanelText::headingText(a.renderTrackDeg)},
        {QStringLiteral("DIST"),
         PanelText::distanceText(entry.distanceFromUserMiles, entry.bearingFromUserRad)},
    };
    if (!a.squawk.isEmpty())
        card.facts.append({QStringLiteral("SQK"), a.squawk});
    return card;
}

bool FollowedCardContent::sameShape(const FollowedCardContent &other) const
{
    return operatorName.isEmpty() == other.operatorName.isEmpty() &&
           showsRoute == other.showsRoute && originName.isEmpty() == other.originName.isEmpty() &&
           destinationName.isEmpty() == other.destinationName.isEmpty();
}
