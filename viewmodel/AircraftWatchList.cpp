#include "AircraftWatchList.h"

#include "SmoothedAircraft.h"

AircraftWatchList::AircraftWatchList(QStringView patterns)
    : m_matcher(patterns, AircraftMatcher::Mode::wholeField)
{}

bool AircraftWatchList::isWatched(const AircraftState &aircraft)
{
    if (m_matcher.isEmpty())
        return false;
    ++m_askedThisFrame;
    Memo &memo = m_memo[aircraft.id()];
    // A texts block is never changed while shared, and the memo shares it: the
    // same block means the same texts, without reading them.
    if (memo.texts != aircraft.texts) {
        memo.texts = aircraft.texts;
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
