#pragma once

#include "AlertNotifier.h"
#include "PositionedAircraft.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class MediaClock;

// Decides when a watched aircraft or an aircraft in an emergency is worth a
// notice: when it enters the circle, and again only once it has been out of
// the circle (or out of its alert) for a full minute. Fed once per frame with
// the aircraft inside the circle.
//
// An aircraft that is both watched and in an emergency gets one notice for
// each. When more than `maxNoticesPerUpdate` aircraft arrive in one frame
// (typically the first poll), the rest are summed up in one further notice.
// Memory: one entry per alerting aircraft inside the circle or out of it for
// less than the quiet period.
class WatchNotifier
{
public:
    static constexpr double quietSecondsAfterLeaving = 60.0;
    static constexpr int maxNoticesPerUpdate = 3;

    // Both must outlive the notifier.
    WatchNotifier(AlertNotifier &notifier, const MediaClock &clock);

    // One frame: `inside` holds the aircraft inside the circle, with their
    // watched flags and emergencies.
    void update(const QList<PositionedAircraft> &inside);

    // Texts of the notice for one aircraft.
    static QString watchedSummary() { return QStringLiteral("Watched aircraft in range"); }
    static QString emergencySummary(const QString &emergency);
    // "UAL123 · B738 · 12.3 mi NE": name, type and place from the centre.
    static QString noticeBody(const PositionedAircraft &entry);

private:
    struct Presence
    {
        bool inside = false;
        std::optional<double> leftAt; // none until it first leaves
        quint64 seen = 0;             // the last update that had it inside
        QString emergency;            // the word last notified (emergencies only)
    };

    // True when the aircraft's arrival is news.
    bool arrive(Presence &presence, double now) const;
    void sweep(QHash<QString, Presence> &presences, double now) const;

    AlertNotifier &m_notifier;
    const MediaClock &m_clock;
    QHash<QString, Presence> m_watched;     // by aircraft id
    QHash<QString, Presence> m_emergencies; // by aircraft id
    quint64 m_update = 0;
};
