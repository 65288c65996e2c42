/*
 * Checks the aircraft-and-airport text matcher and the watch list that remembers its results.
 * Table rows pass patterns, a mode and an id; each row is matched against one fully filled
 * airliner whose id is replaced by the row's id, and every matcher must also reject a blank
 * aircraft. A second table searches one airport record. The parsing rows check how a pattern list
 * is split and capped, and the watch-list tests call isWatched and then endFrame each frame,
 * checking that results follow changed texts and that the memo stays bounded.
 */
#include "AircraftMatcher.h"
#include "AircraftWatchList.h"
#include "AirportRecord.h"
#include "SmoothedAircraft.h"

#include <QTest>

namespace {

// Every text field is set, so each row can hit exactly one field.
SmoothedAircraft airliner()
{
    SmoothedAircraft a;
    a.editTexts().id = QStringLiteral("A1B2C3");
    a.editTexts().callsign = QStringLiteral("UAL123");
    a.editTexts().flightNumber = QStringLiteral("UA123");
    a.editTexts().registration = QStringLiteral("N12345");
    a.editTexts().typeCode = QStringLiteral("B744");
    a.editTexts().modelName = QStringLiteral("Boeing 747-400");
    return a;
}

} // namespace

class tst_AircraftMatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aircraftFields_data();
    void aircraftFields();
    void airportFields_data();
    void airportFields();
    void parsing_data();
    void parsing();
    void watchListFollowsChangedTexts();
    void watchListMemoStaysBounded();
};

void tst_AircraftMatcher::aircraftFields_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("expected");

    // Modes go through the table as ints and are cast back in aircraftFields.
    const int whole = int(AircraftMatcher::Mode::wholeField);
    const int part = int(AircraftMatcher::Mode::anyPart);
    const QString plain = QStringLiteral("A1B2C3");
    // Each field on its own, in another case.
    QTest::newRow("callsign") << u"ual123"_qs << whole << plain << true;
    QTest::newRow("flight number") << u"ua123"_qs << whole << plain << true;
    QTest::newRow("registration") << u"n12345"_qs << whole << plain << true;
    QTest::newRow("type code") << u"b744"_qs << whole << plain << true;
    QTest::newRow("model name") << u"BOEING 747-400"_qs << whole << plain << true;
    QTest::newRow("address") << u"a1b2c3"_qs << whole << plain << true;
    // The address is the id without its source prefix, whichever it is.
    QTest::newRow("address of TIS-B id") << u"A1B2C3"_qs << whole << u"TISB-A1B2C3"_qs << true;
    QTest::newRow("address of FR id") << u"2f3e1a"_qs << whole << u"FR-2F3E1A"_qs << true;
    // The address is the id after its prefix, so neither the prefix alone nor the whole prefixed
    // id counts as the address.
    QTest::newRow("prefix is not the address")
        << u"TISB*"_qs << whole << u"TISB-A1B2C3"_qs << false;
    QTest::newRow("whole id with prefix")
        << u"TISB-A1B2C3"_qs << whole << u"TISB-A1B2C3"_qs << false;
    // Whole-field patterns need the whole field unless they end in '*'.
    QTest::newRow("part of callsign") << u"UAL"_qs << whole << plain << false;
    QTest::newRow("prefix wildcard") << u"UAL*"_qs << whole << plain << true;
    QTest::newRow("prefix wildcard lower") << u"n12*"_qs << whole << plain << true;
    QTest::newRow("type prefix") << u"B74*"_qs << whole << plain << true;
    QTest::newRow("wildcard inside is literal") << u"U*L123"_qs << whole << plain << false;
    QTest::newRow("prefix too long") << u"UAL1234*"_qs << whole << plain << false;
    // A lone '*' matches any text, but the blank aircraft below shows it still needs a non-empty
    // field.
    QTest::newRow("star alone matches any text") << u"*"_qs << whole << plain << true;
    QTest::newRow("second of a list") << u"DAL*, b744"_qs << whole << plain << true;
    QTest::newRow("none of a list") << u"DAL*,SWA*,N9*"_qs << whole << plain << false;
    // Search: anywhere in a field.
    QTest::newRow("search middle of model") << u"747"_qs << part << plain << true;
    QTest::newRow("search part of callsign") << u"al12"_qs << part << plain << true;
    QTest::newRow("search prefix pattern stays prefix") << u"747*"_qs << part << plain << false;
    QTest::newRow("search no field") << u"airbus"_qs << part << plain << false;
    // A list of only blanks and commas holds no pattern, so nothing matches.
    QTest::newRow("empty list") << u" , "_qs << part << plain << false;
}

void tst_AircraftMatcher::aircraftFields()
{
    QFETCH(QString, patterns);
    QFETCH(int, mode);
    QFETCH(QString, id);
    QFETCH(bool, expected);
    SmoothedAircraft a = airliner();
    a.editTexts().id = id;
    const AircraftMatcher matcher(patterns, AircraftMatcher::Mode(mode));
    QCOMPARE(matcher.matches(a), expected);

    // Empty fields never match, not even the lone '*'.
    SmoothedAircraft blank;
    blank.editTexts().id = QString();
    QVERIFY(!matcher.matches(blank));
}

void tst_AircraftMatcher::airportFields_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");
    QTest::newRow("code") << u"sfo"_qs << true;
    QTest::newRow("icao") << u"KSFO"_qs << true;
    QTest::newRow("part of name") << u"francisco int"_qs << true;
    QTest::newRow("city") << u"san fran"_qs << true;
    // Country is not searched, so "US" misses even though it is this airport's country.
    QTest::newRow("country is not searched") << u"US"_qs << false;
    QTest::newRow("other airport") << u"OAK"_qs << false;
}

void tst_AircraftMatcher::airportFields()
{
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    AirportRecord sfo;
    sfo.code = QStringLiteral("SFO");
    sfo.icao = QStringLiteral("KSFO");
    sfo.name = QStringLiteral("San Francisco International Airport");
    sfo.city = QStringLiteral("San Francisco");
    sfo.country = QStringLiteral("US");
    QCOMPARE(AircraftMatcher(pattern, AircraftMatcher::Mode::anyPart).matches(sfo), expected);
}

void tst_AircraftMatcher::parsing_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("blanks and commas") << u"  , ,,"_qs << 0;
    QTest::newRow("trimmed pieces") << u" UAL* ,  N12345 "_qs << 2;
    // The blank before '*' is kept inside one piece, so this is one pattern.
    QTest::newRow("star with blank before") << u"UAL *"_qs << 1;
    // 500 pieces are cut to maxPatterns.
    QTest::newRow("bounded count") << u"A,"_qs.repeated(500) << int(AircraftMatcher::maxPatterns);
}

void tst_AircraftMatcher::parsing()
{
    QFETCH(QString, patterns);
    QFETCH(int, count);
    const AircraftMatcher matcher(patterns, AircraftMatcher::Mode::wholeField);
    QCOMPARE(matcher.size(), qsizetype(count));
    QCOMPARE(matcher.isEmpty(), count == 0);
}

void tst_AircraftMatcher::watchListFollowsChangedTexts()
{
    AircraftWatchList watch(u"DAL*, N12345");
    SmoothedAircraft a = airliner();
    QVERIFY(watch.isWatched(a)); // by registration
    // After endFrame the result for this aircraft comes from the memo.
    watch.endFrame();
    QVERIFY(watch.isWatched(a)); // from the memo
    watch.endFrame();

    // A text edited in place (a detached copy) and one replaced by equal text.
    a.editTexts().registration = QStringLiteral("N99999");
    // The answer must follow the current registration, both after an in-place edit and after a new
    // string equal to the last one.
    QVERIFY(!watch.isWatched(a));
    watch.endFrame();
    a.editTexts().registration = QStringLiteral("N9999") + QLatin1Char('9');
    QVERIFY(!watch.isWatched(a));
    a.editTexts().callsign = QStringLiteral("DAL7");
    // Matching the callsign pattern is enough, even with the registration no longer matching.
    QVERIFY(watch.isWatched(a));
    watch.endFrame();

    // Another aircraft with the same texts but its own id is asked on its own.
    SmoothedAircraft other = airliner();
    // The same texts under a new id are matched afresh, not taken from the memo of a.
    other.editTexts().id = QStringLiteral("FFFFFF");
    QVERIFY(watch.isWatched(other)); // N12345
    QVERIFY(watch.isWatched(a));     // DAL7

    // A default watch list has no patterns and watches nothing.
    QVERIFY(!AircraftWatchList().isWatched(a));
}

void tst_AircraftMatcher::watchListMemoStaysBounded()
{
    AircraftWatchList watch(u"UAL*");
    SmoothedAircraft a = airliner();
    // Churn: a thousand different aircraft, ten per frame.
    for (int frame = 0; frame < 100; ++frame) {
        for (int i = 0; i < 10; ++i) {
            // Ids are hex strings of 0 to 999, all different, such as "3e7" for frame 99, item 9.
            a.editTexts().id = QString::number(frame * 10 + i, 16);
            QVERIFY(watch.isWatched(a));
        }
        watch.endFrame();
        // After each endFrame the memo holds at most 2 * 10 + 64 + 10 = 94 entries, however many
        // aircraft have gone by.
        QVERIFY2(watch.memoSize() <= 2 * 10 + 64 + 10,
                 qPrintable(QString::number(watch.memoSize())));
    }
}

QTEST_APPLESS_MAIN(tst_AircraftMatcher)
#include "tst_aircraftmatcher.moc"
