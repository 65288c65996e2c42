/*
 * Builds the followed-aircraft card from one positioned aircraft, the flight details when they are
 * present, and the chosen speed unit. make reads the live state and its shared texts, lets a
 * non-empty detail field replace the live one through preferDetail, and formats the numbers with
 * the PanelText helpers. sameShape compares only which optional lines are present, not what they
 * say.
 */
#include "FollowedCardContent.h"

#include "PanelText.h"

namespace {

// Returns the first non-empty candidate in list order, else the fallback. Every pointer is
// dereferenced, so none may be null, and the result refers to one of the arguments.
const QString &firstNonEmpty(std::initializer_list<const QString *> candidates,
                             const QString &fallback)
{
    for (const QString *candidate : candidates) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    return fallback;
}

// Takes the field the member pointer names when details exist and that field is non-empty;
// otherwise the live text. For example, details with an empty airlineName give the live airline
// code.
QString preferDetail(const std::optional<FollowedFlightDetails> &details,
                     QString FollowedFlightDetails::*member, const QString &live)
{
    if (details && !((*details).*member).isEmpty())
        return (*details).*member;
    return live;
}

// An empty code becomes an em dash, so a route with only one known end still fills both slots.
QString codeOrDash(const QString &code)
{
    return code.isEmpty() ? QStringLiteral("\u2014") : code;
}

} // namespace

FollowedCardContent FollowedCardContent::make(const PositionedAircraft &entry,
                                              const std::optional<FollowedFlightDetails> &details,
                                              SpeedUnit speedUnit)
{
    const AircraftState &a = entry.aircraft;
    const AircraftTexts &t = *a.texts;
    FollowedCardContent card;
    card.isHelicopter = a.silhouette.isHelicopter();
    // For example, no flight number but a callsign set gives the callsign; with all three empty
    // the model name is the title.
    card.title = firstNonEmpty({&t.flightNumber, &t.callsign, &t.registration}, t.modelName);
    card.operatorName = preferDetail(details, &FollowedFlightDetails::airlineName, t.airlineCode);
    card.model = preferDetail(details, &FollowedFlightDetails::fullModelName, t.modelName);
    card.typeCode = t.typeCode;

    const QString origin = preferDetail(details, &FollowedFlightDetails::originCode, t.originIATA);
    const QString destination =
        preferDetail(details, &FollowedFlightDetails::destinationCode, t.destinationIATA);
    // For example, origin "SFO" with no destination shows the route as "SFO" and an em dash.
    card.showsRoute = !origin.isEmpty() || !destination.isEmpty();
    if (card.showsRoute) {
        card.originText = codeOrDash(origin);
        card.destinationText = codeOrDash(destination);
        // The airport names come only from the details, so they stay empty until the details
        // arrive.
        if (details) {
            card.originName = details->originName;
            card.destinationName = details->destinationName;
        }
    }

    card.altitudeValue = PanelText::altitudeValue(a.renderAltFt);
    card.altitudeSubline = PanelText::verticalRateText(a.obsVRateFpm);
    card.speedValue = PanelText::groundSpeedValue(a.renderSpeedKts, speedUnit);
    card.speedSubline = PanelText::groundSpeedSubline(a.renderSpeedKts, speedUnit);

    // When there is no registration, REG shows the aircraft's id instead.
    card.facts = {
        {QStringLiteral("REG"), t.registration.isEmpty() ? t.id : t.registration},
        {QStringLiteral("HDG"), PanelText::headingText(a.renderTrackDeg)},
        {QStringLiteral("DIST"),
         PanelText::distanceText(entry.distanceFromUserMiles, entry.bearingFromUserRad)},
    };
    // The list holds three facts, or four when a squawk is known.
    if (!t.squawk.isEmpty())
        card.facts.append({QStringLiteral("SQK"), t.squawk});
    return card;
}

// Titles, values and facts are not compared, so two cards for different aircraft can still share a
// shape.
bool FollowedCardContent::sameShape(const FollowedCardContent &other) const
{
    return operatorName.isEmpty() == other.operatorName.isEmpty() &&
           showsRoute == other.showsRoute && originName.isEmpty() == other.originName.isEmpty() &&
           destinationName.isEmpty() == other.destinationName.isEmpty();
}
