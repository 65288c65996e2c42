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

bool AircraftWatchList::sameFields(Fields &remembered, const AircraftState &aircraft)
{
    // Every field is compared (no short cut) so each one re-shares its data.
    const AircraftTexts &t = *aircraft.texts;
    bool same = sameText(remembered[0], t.callsign);
    same = sameText(remembered[1], t.flightNumber) && same;
    same = sameText(remembered[2], t.registration) && same;
    same = sameText(remembered[3], t.typeCode) && same;
    same = sameText(remembered[4], t.modelName) && same;
    same = sameText(remembered[5], t.id) && same;
    return same;
}

bool AircraftWatchList::isWatched(const AircraftState &aircraft)
{
    if (m_matcher.isEmpty())
        return false;
    ++m_askedThisFrame;
    const AircraftTexts &t = *aircraft.texts;
    Memo &memo = m_memo[t.id];
    if (memo.frame == 0 || !sameFields(memo.fields, aircraft)) {
        memo.fields =
            Fields{t.callsign, t.flightNumber, t.registration, t.typeCode, t.modelName, t.id};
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
