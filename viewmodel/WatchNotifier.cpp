/*
 * Each frame, `update` advances `m_update` and passes every aircraft inside the circle through
 * `arrive`, once for watching and once for an emergency. `sweep` then stamps a leaving time on
 * each entry whose `seen` missed this frame, and erases it once the quiet period is over. It must
 * run after every `arrive`. The notices are collected first and sent in their arrival order.
 */
#include "WatchNotifier.h"

#include "AircraftEmergency.h"
#include "MediaClock.h"
#include "PanelText.h"
#include "RadarViewModel.h"

#include <QStringList>

namespace {

// Returns the first of callsign, flight number and registration that is non-empty once control
// characters are removed and it is trimmed; otherwise the id, stripped but not trimmed.
QString displayName(const AircraftTexts &t)
{
    for (const QString *candidate : {&t.callsign, &t.flightNumber, &t.registration}) {
        const QString name = RadarViewModel::withoutControlCharacters(*candidate).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return RadarViewModel::withoutControlCharacters(t.id);
}

} // namespace

WatchNotifier::WatchNotifier(AlertNotifier &notifier, const MediaClock &clock)
    : m_notifier(notifier), m_clock(clock)
{}

QString WatchNotifier::emergencySummary(const QString &emergency)
{
    return QStringLiteral("Emergency: ") + AircraftEmergency::badgeText(emergency);
}

QString WatchNotifier::noticeBody(const PositionedAircraft &entry)
{
    const AircraftTexts &t = *entry.aircraft.texts;
    QStringList parts{displayName(t)};
    const QString type = RadarViewModel::withoutControlCharacters(t.typeCode).trimmed();
    if (!type.isEmpty())
        parts.append(type);
    parts.append(
        PanelText::distanceText(entry.distanceFromCenterMiles, entry.bearingFromCenterRad));
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool WatchNotifier::arrive(Presence &presence, double now) const
{
    // An aircraft already inside is never news. For example, if it left at 100 s, it is not news
    // back at 150 s (50 < 60) but is news at 160 s.
    const bool isNew = !presence.inside &&
                       (!presence.leftAt || now - *presence.leftAt >= quietSecondsAfterLeaving);
    presence.inside = true;
    presence.seen = m_update;
    return isNew;
}

void WatchNotifier::sweep(QHash<QString, Presence> &presences, double now) const
{
    for (auto it = presences.begin(); it != presences.end();) {
        if (it->seen == m_update) {
            ++it;
            continue;
        }
        // Every entry was created by `arrive`, so it is either inside or already has `leftAt`,
        // which the check below reads.
        if (it->inside) {
            it->inside = false;
            it->leftAt = now;
        }
        // Past the quiet period an entry means nothing more than no entry.
        if (now - *it->leftAt >= quietSecondsAfterLeaving)
            it = presences.erase(it);
        else
            ++it;
    }
}

void WatchNotifier::update(const QList<PositionedAircraft> &inside)
{
    const double now = m_clock.now();
    // Incremented before any `arrive`, so `seen` marks this frame and `sweep` can tell missed
    // entries apart.
    ++m_update;
    struct Notice
    {
        QString summary;
        QString body;
    };
    QList<Notice> notices;

    for (const PositionedAircraft &entry : inside) {
        if (entry.watched && arrive(m_watched[entry.id()], now))
            notices.append(Notice{watchedSummary(), noticeBody(entry)});
        const QString &emergency = entry.aircraft.texts->emergency;
        if (emergency.isEmpty())
            continue;
        Presence &presence = m_emergencies[entry.id()];
        // Another emergency of the same aircraft is news too.
        const bool changed = presence.emergency != emergency;
        // `arrive` is evaluated first and always, so `seen` is refreshed even when only the
        // emergency changed.
        if (arrive(presence, now) || changed) {
            presence.emergency = emergency;
            notices.append(Notice{emergencySummary(emergency), noticeBody(entry)});
        }
    }
    sweep(m_watched, now);
    sweep(m_emergencies, now);

    // With 7 notices, 3 are sent and one summary says "4 more aircraft in range" with their 4
    // bodies. With 20, the summary lists 10 bodies, then an ellipsis.
    for (qsizetype i = 0; i < notices.size() && i < maxNoticesPerUpdate; ++i)
        m_notifier.notify(notices.at(i).summary, notices.at(i).body);
    if (notices.size() > maxNoticesPerUpdate) {
        QStringList rest;
        constexpr qsizetype maxListed = 10;
        for (qsizetype i = maxNoticesPerUpdate; i < notices.size(); ++i) {
            if (rest.size() == maxListed) {
                rest.append(QStringLiteral("\u2026"));
                break;
            }
            rest.append(notices.at(i).body);
        }
        m_notifier.notify(
            QStringLiteral("%1 more aircraft in range").arg(notices.size() - maxNoticesPerUpdate),
            rest.join(u'\n'));
    }
}
