/*
 * Checks how an aircraft's emergency kind is chosen from an optional emergency member and the
 * transponder squawk. It tests AircraftEmergency::fromReport directly and also through the ADS-B
 * v2 JSON parser. The rule table expects a recognised member, folded to lower case, to win over
 * the squawk. A member of "none", an unknown word or an empty text falls back to squawks 7500,
 * 7600 and 7700, and any other squawk gives an empty string. The parser table puts member
 * fragments into a one-aircraft answer and expects the same choice.
 */
#include "AdsbV2Parser.h"
#include "AircraftEmergency.h"

#include <QTest>

using OptString = std::optional<QString>;

class tst_Emergency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void fromAdsbAnswer_data();
    void fromAdsbAnswer();
};

void tst_Emergency::rule_data()
{
    QTest::addColumn<OptString>("member");
    QTest::addColumn<QString>("squawk");
    QTest::addColumn<QString>("expected");
    // An empty optional reaches fromReport as std::nullopt, the case where the report had no
    // emergency member at all.
    const OptString absent;
    QTest::newRow("absent, ordinary squawk") << absent << u"1200"_qs << QString();
    QTest::newRow("absent, no squawk") << absent << QString() << QString();
    QTest::newRow("squawk 7500") << absent << u"7500"_qs << u"unlawful"_qs;
    QTest::newRow("squawk 7600") << absent << u"7600"_qs << u"nordo"_qs;
    QTest::newRow("squawk 7700") << absent << u"7700"_qs << u"general"_qs;
    // Blanks around the code are trimmed before matching, but the next two rows show the match is
    // made on text, not on a number: "77000" and "7700.0" give no emergency.
    QTest::newRow("squawk text with blanks") << absent << u" 7700 "_qs << u"general"_qs;
    QTest::newRow("squawk longer text") << absent << u"77000"_qs << QString();
    QTest::newRow("squawk as number text") << absent << u"7700.0"_qs << QString();
    QTest::newRow("member over squawk")
        << OptString(u"lifeguard"_qs) << u"7700"_qs << u"lifeguard"_qs;
    QTest::newRow("member with ordinary squawk")
        << OptString(u"minfuel"_qs) << u"2000"_qs << u"minfuel"_qs;
    QTest::newRow("member upper case") << OptString(u"DOWNED"_qs) << QString() << u"downed"_qs;
    QTest::newRow("none falls back to squawk")
        << OptString(u"none"_qs) << u"7600"_qs << u"nordo"_qs;
    QTest::newRow("none and ordinary squawk") << OptString(u"none"_qs) << u"1200"_qs << QString();
    QTest::newRow("unknown word falls back")
        << OptString(u"mayday"_qs) << u"7500"_qs << u"unlawful"_qs;
    // An empty member is present but unrecognised, so it falls back to the squawk like "none"
    // does; with 1200 that yields no emergency.
    QTest::newRow("empty member") << OptString(QString()) << u"1200"_qs << QString();
}

void tst_Emergency::rule()
{
    QFETCH(OptString, member);
    QFETCH(QString, squawk);
    QFETCH(QString, expected);
    // The view borrows from member, a local that lives until the comparison below has run.
    const std::optional<QStringView> view =
        member ? std::optional<QStringView>(*member) : std::nullopt;
    QCOMPARE(AircraftEmergency::fromReport(view, squawk), expected);
}

void tst_Emergency::fromAdsbAnswer_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("expected");
    QTest::newRow("member") << QByteArray(R"("emergency":"minfuel","squawk":"1200")")
                            << u"minfuel"_qs;
    QTest::newRow("member over squawk")
        << QByteArray(R"("emergency":"lifeguard","squawk":"7700")") << u"lifeguard"_qs;
    QTest::newRow("none, squawk 7700")
        << QByteArray(R"("emergency":"none","squawk":"7700")") << u"general"_qs;
    QTest::newRow("absent, squawk 7500") << QByteArray(R"("squawk":"7500")") << u"unlawful"_qs;
    // A squawk sent as a JSON number is not read as a squawk, so 7600 here yields no emergency.
    QTest::newRow("squawk as a number") << QByteArray(R"("squawk":7600)") << QString();
    QTest::newRow("member not a text")
        << QByteArray(R"("emergency":7,"squawk":"7600")") << u"nordo"_qs;
    QTest::newRow("nothing") << QByteArray(R"("emergency":"none")") << QString();
}

void tst_Emergency::fromAdsbAnswer()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, expected);
    // The fragment is spliced after the trailing comma of a fixed aircraft object, so each row
    // supplies only the emergency and squawk members and the rest stays valid.
    const QByteArray body = R"({"ac":[{"hex":"a1b2c3","lat":37.5,"lon":-122.3,"alt_baro":12000,)"
                            R"("gs":300,"track":90,"flight":"UAL1 ",)" +
                            members + "}]}";
    const QList<LiveAircraftObservation> parsed = Feeds::parseADSBv2JSON(body, 100.0);
    // Exactly one record confirms the fixed members are enough for the parser to keep the
    // aircraft.
    QCOMPARE(parsed.size(), 1);
    QCOMPARE(parsed.first().emergency, expected);
}

QTEST_APPLESS_MAIN(tst_Emergency)
#include "tst_emergency.moc"
