#include "AircraftWatchList.h"

#include "SmoothedAircraft.h"

namespace {

// Equal texts; a shared copy is recognised without reading its characters.
// `remembered` takes over the current text's data when the contents agree, so
// the next frame finds the pointer equal again.
bool sameText(QString &remembered, const QString &current)
{
    if (remembered.constData() == current.constData() && remembered.size() == current.size())
        return true;
    if (remembered != current)
        return false;
    remembered = current;
    return true;
}

} // namespace

AircraftWatchList::AircraftWatchList(QStringView patterns)
    : m_matcher(patterns, AircraftMatcher::Mode::wholeField)
{}

bool AircraftWatchList::sameFields(Fields &remembered, const SmoothedAircraft &aircraft)
{
    // Every field is compared (no short cut) so each one re-shares its data.
    bool same = sameText(remembered[0], aircraft.callsign);
    same = sameText(remembered[1], aircraft.flightNumber) && same;
    same = sameText(remembered[2], aircraft.registration) && same;
    same = sameText(remembered[3], aircraft.typeCode) && same;
    same = sameText(remembered[4], aircraft.modelName) && same;
    same = sameText(remembered[5], aircraft.id) && same;
    return same;
}

bool AircraftWatchList::isWatched(const SmoothedAircraft &aircraft)
{
    if (m_matcher.isEmpty())
        return false;
    ++m_askedThisFrame;
    Memo &memo = m_memo[aircraft.id];
    if (memo.frame == 0 || !sameFields(memo.fields, aircraft)) {
        memo.fields = Fields{aircraft.callsign, aircraft.flightNumber, aircraft.registration,
                             aircraft.typeCode, aircraft.modelName,    aircraft.id};
        memo.watched = m_matcher.matches(aircraft);
    }
    memo.frame = m_frame + 1;
    return memo.watched;
}

void AircraftWatchList::endFrame()
{
    const quint64 current = m_frame + 1;
    if (m_memo.size() > 2 * m_askedThisFrame + 64) {
        for (auto it = m_memo.begin(); it != m_memo.end();) {
            if (it->frame != current)
                it = m_memo.erase(it);
            else
                ++it;
        }
    }
    ++m_frame;
    m_askedThisFrame = 0;
}
