#include "WatchNotifier.h"

#include "AircraftEmergency.h"
#include "MediaClock.h"
#include "PanelText.h"
#include "RadarViewModel.h"

#include <QSet>
#include <QStringList>

namespace {

QString displayName(const SmoothedAircraft &a)
{
    for (const QString *candidate : {&a.callsign, &a.flightNumber, &a.registration}) {
        const QString name = RadarViewModel::withoutControlCharacters(*candidate).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return RadarViewModel::withoutControlCharacters(a.id);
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
    const SmoothedAircraft &a = entry.aircraft;
    QStringList parts{displayName(a)};
    const QString type = RadarViewModel::withoutControlCharacters(a.typeCode).trimmed();
    if (!type.isEmpty())
        parts.append(type);
    parts.append(
        PanelText::distanceText(entry.distanceFromCenterMiles, entry.bearingFromCenterRad));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void WatchNotifier::update(const QList<PositionedAircraft> &inside)
{
    const double now = m_clock.now();
    struct Notice
    {
        QString summary;
        QString body;
    };
    QList<Notice> notices;
    QSet<QString> present;

    const auto arrive = [&](const QString &key, const QString &summary,
                            const PositionedAircraft &entry) {
        present.insert(key);
        Presence &presence = m_presence[key];
        const bool isNew = !presence.inside &&
                           (!presence.leftAt || now - *presence.leftAt >= quietSecondsAfterLeaving);
        presence.inside = true;
        if (isNew)
            notices.append(Notice{summary, noticeBody(entry)});
    };

    for (const PositionedAircraft &entry : inside) {
        if (entry.watched)
            arrive(QStringLiteral("w:") + entry.id(), watchedSummary(), entry);
        if (!entry.aircraft.emergency.isEmpty())
            arrive(QStringLiteral("e:") + entry.aircraft.emergency + u':' + entry.id(),
                   emergencySummary(entry.aircraft.emergency), entry);
    }

    for (auto it = m_presence.begin(); it != m_presence.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        if (it->inside) {
            it->inside = false;
            it->leftAt = now;
        }
        // Past the quiet period an entry means nothing more than no entry.
        if (now - *it->leftAt >= quietSecondsAfterLeaving)
            it = m_presence.erase(it);
        else
            ++it;
    }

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
