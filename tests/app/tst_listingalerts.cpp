/*
 * Checks the ALERT column of the aircraft table and the emergency and watched members of the JSON
 * listing, both built from one fixed snapshot of five aircraft covering an emergency, a watch,
 * both, neither, and an emergency text carrying an escape character.
 */
#include "AircraftListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The id is "A" plus the callsign's last five characters, so "HIJACK1" gives "AJACK1"; every row
// has type B738, a known value to find under TYPE.
PositionedAircraft row(const QString &callsign, const QString &emergency, bool watched,
                       double miles)
{
    PositionedAircraft p;
    p.aircraft.editTexts().id = QStringLiteral("A") + callsign.right(5);
    p.aircraft.editTexts().callsign = callsign;
    p.aircraft.editTexts().typeCode = QStringLiteral("B738");
    p.aircraft.editTexts().emergency = emergency;
    p.watched = watched;
    p.distanceFromCenterMiles = miles;
    return p;
}

AircraftListing::Snapshot alerts()
{
    AircraftListing::Snapshot s;
    s.center = LocationPoint{37.6, -122.4, QStringLiteral("Here")};
    s.radiusMiles = 30;
    s.sourceLabel = QStringLiteral("ADS-B Live");
    // Both tests read the aircraft back in this order, index 0 to 4.
    s.aircraft = {row(u"HIJACK1"_qs, u"unlawful"_qs, false, 1), row(u"UAL1"_qs, QString(), true, 2),
                  row(u"BOTH1"_qs, u"general"_qs, true, 3), row(u"PLAIN1"_qs, QString(), false, 4),
                  // An emergency text from a feed is cleaned like any other.
                  row(u"ODD1"_qs, u"nor\u001Bdo"_qs, false, 5)};
    return s;
}

} // namespace

class tst_ListingAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableColumn();
    void jsonMembers();
};

void tst_ListingAlerts::tableColumn()
{
    const QStringList lines =
        AircraftListing::table(alerts(), SpeedUnit::knots).split(u'\n', Qt::SkipEmptyParts);
    // The header plus one line per aircraft; blank lines were dropped by SkipEmptyParts.
    QCOMPARE(lines.size(), 6);
    const qsizetype column = lines[0].indexOf(u"ALERT");
    QVERIFY(column > 0);
    // The emergency is shown in capitals and outranks the watch (BOTH1 shows GENERAL); watched
    // alone shows WATCH, neither a dash, and ODD1 loses its escape character.
    const QStringList expected{u"UNLAWFUL"_qs, u"WATCH"_qs, u"GENERAL"_qs, u"-"_qs, u"NORDO"_qs};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The first word starting at the header's ALERT offset.
        const QString cell = lines[i + 1].mid(column).section(u' ', 0, 0);
        QCOMPARE(cell, expected[i]);
    }
    // The type column still lines up behind it.
    QCOMPARE(lines[1].indexOf(u"B738"), lines[0].indexOf(u"TYPE"));
}

void tst_ListingAlerts::jsonMembers()
{
    const QJsonArray aircraft = QJsonDocument::fromJson(AircraftListing::json(alerts()).toUtf8())
                                    .object()[u"aircraft"]
                                    .toArray();
    QCOMPARE(aircraft.size(), 5);
    QCOMPARE(aircraft[0][u"emergency"].toString(), u"unlawful"_qs);
    QCOMPARE(aircraft[0][u"watched"], QJsonValue(false));
    // An empty emergency becomes JSON null, not an empty string.
    QVERIFY(aircraft[1][u"emergency"].isNull());
    QCOMPARE(aircraft[1][u"watched"], QJsonValue(true));
    QCOMPARE(aircraft[2][u"emergency"].toString(), u"general"_qs);
    QCOMPARE(aircraft[2][u"watched"], QJsonValue(true));
    QVERIFY(aircraft[3][u"emergency"].isNull());
    QCOMPARE(aircraft[4][u"emergency"].toString(), u"nordo"_qs);
}

QTEST_APPLESS_MAIN(tst_ListingAlerts)
#include "tst_listingalerts.moc"
