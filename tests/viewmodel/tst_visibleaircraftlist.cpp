// The frame's list of visible aircraft, built from what the previous frames
// left (their order, their lists): frame after frame it is the list a plain
// sort of the table gives, a list still held is never written, and what it
// keeps between frames stays bounded.

#include "AircraftWatchList.h"
#include "GeoMath.h"
#include "VisibleAircraftList.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

namespace {

using Table = QHash<QString, SmoothedAircraft>;

constexpr double centerLat = 47.6;
constexpr double centerLon = -122.3;

SmoothedAircraft aircraft(const QString &id, double lat, double lon)
{
    SmoothedAircraft a;
    a.renderLat = lat;
    a.renderLon = lon;
    a.obsLat = lat;
    a.obsLon = lon;
    a.renderAltFt = 30000;
    a.editTexts().id = id;
    a.editTexts().callsign = QStringLiteral("CS") + id;
    return a;
}

QString idOf(int n)
{
    return QStringLiteral("A%1").arg(n, 5, 10, QLatin1Char('0'));
}

// The list from scratch: the table in its own order, kept within the radius,
// stably sorted by distance from the centre.
QList<PositionedAircraft> reference(const Table &table, const VisibleAircraftList::Placement &p)
{
    QList<PositionedAircraft> all;
    for (const SmoothedAircraft &a : table) {
        const double d = GeoMath::distanceMiles(p.centerLat, p.centerLon, a.renderLat, a.renderLon);
        if (!(p.radiusMiles >= d))
            continue;
        all.append(PositionedAircraft{
            a, d, GeoMath::bearingRadians(p.centerLat, p.centerLon, a.renderLat, a.renderLon),
            GeoMath::distanceMiles(p.userLat, p.userLon, a.renderLat, a.renderLon),
            GeoMath::bearingRadians(p.userLat, p.userLon, a.renderLat, a.renderLon)});
    }
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return a.distanceFromCenterMiles < b.distanceFromCenterMiles;
    });
    return all;
}

// Equal entry by entry; every number bit for bit (not-a-number never shows).
bool sameList(const QList<PositionedAircraft> &got, const QList<PositionedAircraft> &want,
              QString *why)
{
    if (got.size() != want.size()) {
        *why = QStringLiteral("size %1, want %2").arg(got.size()).arg(want.size());
        return false;
    }
    for (qsizetype i = 0; i < got.size(); ++i) {
        const PositionedAircraft &g = got[i];
        const PositionedAircraft &w = want[i];
        const bool same = g.aircraft.texts == w.aircraft.texts &&
                          g.aircraft.renderLat == w.aircraft.renderLat &&
                          g.aircraft.renderLon == w.aircraft.renderLon &&
                          g.aircraft.renderAltFt == w.aircraft.renderAltFt &&
                          g.aircraft.obsLat == w.aircraft.obsLat &&
                          g.aircraft.silhouette == w.aircraft.silhouette &&
                          g.distanceFromCenterMiles == w.distanceFromCenterMiles &&
                          g.bearingFromCenterRad == w.bearingFromCenterRad &&
                          g.distanceFromUserMiles == w.distanceFromUserMiles &&
                          g.bearingFromUserRad == w.bearingFromUserRad && g.watched == w.watched;
        if (!same) {
            *why = QStringLiteral("entry %1: %2, want %3").arg(i).arg(g.id(), w.id());
            return false;
        }
    }
    return true;
}

} // namespace

class tst_VisibleAircraftList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsSortingFromScratch_data();
    void sameAsSortingFromScratch();
    void heldListsKeepTheirValues();
    void keepsFewListsAndFollowsNewTexts();
    void watchedMarksFollowTheTexts();
};

void tst_VisibleAircraftList::sameAsSortingFromScratch_data()
{
    QTest::addColumn<QString>("change");
    // What happens to the traffic between two frames (40 frames each).
    QTest::newRow("drifting") << "drift";
    QTest::newRow("order reversed every frame") << "reverse";
    QTest::newRow("radius grows and shrinks") << "radius";
    QTest::newRow("aircraft come and go, table size kept") << "swap";
    QTest::newRow("aircraft come and go, table grows") << "grow";
    QTest::newRow("ties at shared spots and lost positions") << "ties";
    QTest::newRow("camera rides with an aircraft") << "follow";
}

void tst_VisibleAircraftList::sameAsSortingFromScratch()
{
    QFETCH(QString, change);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-1.5, 1.5);
    std::uniform_real_distribution<double> nudge(-0.004, 0.004);

    Table table;
    int nextID = 0;
    for (; nextID < 600; ++nextID)
        table.insert(idOf(nextID), aircraft(idOf(nextID), centerLat + offset(random),
                                            centerLon + offset(random)));

    VisibleAircraftList list;
    AircraftWatchList noWatch;
    VisibleAircraftList::Placement placement{centerLat, centerLon, centerLat, centerLon, 60};
    for (int frame = 0; frame < 40; ++frame) {
        if (change == u"drift") {
            for (SmoothedAircraft &a : table) {
                a.renderLat += nudge(random);
                a.renderLon += nudge(random);
            }
        } else if (change == u"reverse") {
            // Every distance mirrored around 30 miles: the last frame's
            // order is the worst start there is.
            for (SmoothedAircraft &a : table)
                a.renderLat = 2 * centerLat - a.renderLat + (frame % 2 ? 0.3 : -0.3);
        } else if (change == u"radius") {
            placement.radiusMiles = 10 + 9 * (frame % 11);
        } else if (change == u"swap" || change == u"grow") {
            for (int k = 0; k < 5; ++k) {
                if (change == u"swap")
                    table.erase(
                        std::next(table.begin(), qsizetype(random() % size_t(table.size()))));
                const QString id = idOf(nextID++);
                table.insert(id,
                             aircraft(id, centerLat + offset(random), centerLon + offset(random)));
            }
        } else if (change == u"ties") {
            // A third of the traffic on four spots (equal distances, among
            // them the centre itself), a few without a position.
            int k = 0;
            for (SmoothedAircraft &a : table) {
                if (k % 3 == 0) {
                    a.renderLat = centerLat + 0.1 * ((k / 3 + frame) % 4);
                    a.renderLon = centerLon;
                } else if (k % 97 == frame % 97) {
                    a.renderLat = qQNaN();
                } else if (std::isnan(a.renderLat)) {
                    a.renderLat = centerLat + offset(random);
                }
                ++k;
            }
        } else if (change == u"follow") {
            const SmoothedAircraft &followed = *table.cbegin();
            placement.centerLat = followed.renderLat + 0.01 * frame;
            placement.centerLon = followed.renderLon;
            for (SmoothedAircraft &a : table)
                a.renderLon += nudge(random);
        }

        const QList<PositionedAircraft> got = list.build(table, placement, noWatch);
        QString why;
        QVERIFY2(sameList(got, reference(table, placement), &why),
                 qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(why)));
    }
}

void tst_VisibleAircraftList::heldListsKeepTheirValues()
{
    Table table;
    for (int i = 0; i < 50; ++i)
        table.insert(idOf(i), aircraft(idOf(i), centerLat + 0.01 * i, centerLon));
    VisibleAircraftList list;
    AircraftWatchList noWatch;
    const VisibleAircraftList::Placement placement{centerLat, centerLon, centerLat, centerLon, 250};

    // Every list of the last 10 frames is held while newer ones are built:
    // more than the lists kept for reuse, so some must be let go to their holders.
    QList<QList<PositionedAircraft>> held;
    QList<QList<PositionedAircraft>> expected;
    for (int frame = 0; frame < 10; ++frame) {
        for (SmoothedAircraft &a : table)
            a.renderLon += 0.003 * (frame + 1);
        const QList<PositionedAircraft> built = list.build(table, placement, noWatch);
        held.append(built);
        expected.append(reference(table, placement));
    }
    for (qsizetype i = 0; i < held.size(); ++i) {
        QString why;
        QVERIFY2(sameList(held[i], expected[i], &why),
                 qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(why)));
    }
}

void tst_VisibleAircraftList::keepsFewListsAndFollowsNewTexts()
{
    Table table;
    for (int i = 0; i < 20; ++i)
        table.insert(idOf(i), aircraft(idOf(i), centerLat + 0.01 * i, centerLon));
    VisibleAircraftList list;
    AircraftWatchList noWatch;
    const VisibleAircraftList::Placement placement{centerLat, centerLon, centerLat, centerLon, 250};

    for (int frame = 0; frame < 30; ++frame) {
        QList<PositionedAircraft> copies[3]; // a few views holding a frame each
        for (QList<PositionedAircraft> &copy : copies)
            copy = list.build(table, placement, noWatch);
    }
    // The table's block, plus at most one per list kept for reuse.
    const auto &texts = table.constFind(idOf(3))->texts;
    QVERIFY2(texts.use_count() <= 1 + VisibleAircraftList::bufferCount,
             qPrintable(QString::number(texts.use_count())));

    // New texts of the same aircraft at the same place show at once.
    {
        table[idOf(3)].editTexts().callsign = QStringLiteral("NEW1");
        const QList<PositionedAircraft> visible = list.build(table, placement, noWatch);
        QCOMPARE(visible[3].id(), idOf(3));
        QVERIFY(visible[3].aircraft.texts == table.constFind(idOf(3))->texts);
        QCOMPARE(visible[3].aircraft.texts->callsign, QStringLiteral("NEW1"));
    }

    // An emptied table empties the list, and within a few frames no list
    // points to the texts of its aircraft any more.
    const auto kept = table.value(idOf(5)).texts;
    table.clear();
    for (int frame = 0; frame < 2 * VisibleAircraftList::bufferCount; ++frame)
        QVERIFY(list.build(table, placement, noWatch).isEmpty());
    QCOMPARE(kept.use_count(), 1);
}

void tst_VisibleAircraftList::watchedMarksFollowTheTexts()
{
    Table table;
    for (int i = 0; i < 6; ++i)
        table.insert(idOf(i), aircraft(idOf(i), centerLat + 0.01 * i, centerLon));
    table[idOf(2)].editTexts().callsign = QStringLiteral("UAL12");
    VisibleAircraftList list;
    AircraftWatchList watch(u"UAL*");
    const VisibleAircraftList::Placement placement{centerLat, centerLon, centerLat, centerLon, 250};

    for (int frame = 0; frame < 2 * VisibleAircraftList::bufferCount; ++frame) {
        const QList<PositionedAircraft> visible = list.build(table, placement, watch);
        for (const PositionedAircraft &p : visible)
            QCOMPARE(p.watched, p.id() == idOf(2));
    }
    // The callsign changes: the mark goes, in whichever list is reused.
    table[idOf(2)].editTexts().callsign = QStringLiteral("DAL7");
    for (int frame = 0; frame < 2 * VisibleAircraftList::bufferCount; ++frame) {
        for (const PositionedAircraft &p : list.build(table, placement, watch))
            QVERIFY2(!p.watched, qPrintable(p.id()));
    }
}

QTEST_GUILESS_MAIN(tst_VisibleAircraftList)
#include "tst_visibleaircraftlist.moc"
