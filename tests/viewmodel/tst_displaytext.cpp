// One filter for every text shown or printed: control, bidirectional and
// separator characters from the feeds, details, geolocation and airport file
// never reach a row, a tag, the card or the terminal.
#include "DisplayText.h"
#include "FollowedCardContent.h"
#include "ViewModelHarness.h"

#include <QTest>

namespace {

// Runs the event loop five times so that the continuations of the futures answered by hand can run
// before the checks that follow them.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Every character the filter drops, one of each kind, around some letters.
const QString hostile = u"\u202EAB\u0007C\u001B[2J\u0085D\u2028E\u2066F\u2069\u009B\u007F"_qs;

// Fails with `what` as the message, so a failure prints the offending text; every caller passes
// the text itself through qPrintable.
void verifyClean(const QString &text, const char *what)
{
    QVERIFY2(DisplayText::isClean(text), what);
}

} // namespace

class tst_DisplayText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an input with what the filter must leave of it. Rows where the two are equal
    // are the only ones isClean must accept.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << u"UAL123"_qs << u"UAL123"_qs;
        QTest::newRow("other scripts and marks stay")
            << u"Z\u00FCrich \u6771\u4EAC \u0627\u0644\u0642\u0627\u0647\u0631\u0629 e\u0301"_qs
            << u"Z\u00FCrich \u6771\u4EAC \u0627\u0644\u0642\u0627\u0647\u0631\u0629 e\u0301"_qs;
        QTest::newRow("emoji pair and marks LRM, ZWJ stay")
            << u"\U0001F6E9\u200E\u200D"_qs << u"\U0001F6E9\u200E\u200D"_qs;
        QTest::newRow("C0, escape sequence, DEL")
            << u"A\tB\nC\u001B[31mD\u007F"_qs << u"ABC[31mD"_qs;
        QTest::newRow("C1 controls") << u"\u0080A\u0085B\u009F"_qs << u"AB"_qs;
        QTest::newRow("embeddings and overrides U+202A-U+202E")
            << u"\u202AA\u202BB\u202CC\u202DD\u202EE"_qs << u"ABCDE"_qs;
        QTest::newRow("isolates U+2066-U+2069") << u"\u2066A\u2067B\u2068C\u2069"_qs << u"ABC"_qs;
        QTest::newRow("line and paragraph separators") << u"A\u2028B\u2029C"_qs << u"ABC"_qs;
        // These code points sit just outside each dropped range: U+2027 before the line separator,
        // U+202F after the overrides, and U+2065 and U+206A around the isolates. They must pass
        // through, which pins the range edges.
        QTest::newRow("neighbours stay")
            << u"\u2027\u202F\u2065\u206A"_qs << u"\u2027\u202F\u2065\u206A"_qs;
        // When every character is dropped, the result compares equal to an empty QString. The
        // start-up line then has nothing between the separator and the opening parenthesis.
        QTest::newRow("nothing left") << u"\u0000\u202E"_qs << QString();
    }

    // One row checks three things together: filtered() gives the expected text, isClean() is true
    // exactly when nothing was removed, and startupLine() puts the filtered label between the
    // fixed prefix and the coordinates and radius, printed as 1.0000, 2.0000 and 30 mi.
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText::filtered(text), shown);
        QCOMPARE(DisplayText::isClean(text), text == shown);
        QCOMPARE(RadarViewModel::startupLine(LocationPoint{1, 2, text}, 30),
                 u"nimbrel \u00B7 "_qs + shown + u" (1.0000, 2.0000 \u00B7 30 mi)"_qs);
    }

    // Feed texts, flight details and the geolocation label arrive hostile; the
    // rows, the tags, the card and the start-up line see them filtered.
    void hostileTextsAreFilteredOnTheWayIn()
    {
        ViewModelHarness h;
        LiveAircraftObservation o = testObservation(u"A1B2C3"_qs, 37.3394, -121.895, 5, 0);
        o.fr24Id = u"3a\u202E9f"_qs;
        o.callsign = u"EVIL"_qs + hostile;
        o.flightNumber = hostile;
        o.registration = u"N1\u2028"_qs;
        o.originIATA = u"S\u0007JC"_qs;
        o.destinationIATA = u"LA\u202DX"_qs;
        o.squawk = u"77\u000700"_qs;
        o.airlineCode = hostile;
        o.typeCode.clear();
        o.modelDescription = u"Boeing\u2066 737"_qs; // read by the catalog
        ManualFlightFeed::answer(*h.feed.live[0], LiveFeedResult{{o}, u"ADS-B Live"_qs});
        settle();

        const QList<PositionedAircraft> visible = h.model->visibleAircraft();
        QCOMPARE(visible.size(), 1);
        const AircraftState &a = visible.first().aircraft;
        // The hostile suffix reduces to ABC[2JDEF. The override, bell, ESC, NEL, line separator,
        // both isolates, CSI and DEL go, while the letters A to F stay. The printable "[2J" that
        // followed the ESC also stays.
        QCOMPARE(a.texts->callsign, u"EVILABC[2JDEF"_qs);
        QCOMPARE(a.texts->originIATA, u"SJC"_qs);
        QCOMPARE(a.texts->destinationIATA, u"LAX"_qs);
        // fr24Id is optional, so the expected text is wrapped. The override in the middle is
        // removed like any other dropped character.
        QCOMPARE(a.texts->fr24Id, std::optional<QString>(u"3a9f"_qs));
        // The id and every stored text of the row must pass isClean, including the fields not
        // compared above.
        for (const QString *text :
             {&a.id(), &a.texts->typeCode, &a.texts->modelName, &a.texts->callsign,
              &a.texts->flightNumber, &a.texts->registration, &a.texts->airlineCode,
              &a.texts->squawk, &a.texts->emergency})
            verifyClean(*text, qPrintable(*text));

        // Selecting starts exactly one detail fetch for the aircraft's detail key, and the test
        // answers it by hand below.
        h.model->selectAircraft(a.id());
        QCOMPARE(h.feed.details.size(), 1);
        FollowedFlightDetails details;
        details.fullModelName = u"Airbus\u0007 A321"_qs;
        details.airlineName = u"Hostile\u202E Air"_qs + hostile;
        details.originCode = u"SJ\u2029C"_qs;
        details.originName = u"San\u001B[1m Jose"_qs;
        details.destinationCode = u"L\u009BAX"_qs;
        details.destinationName = u"Los\u2067 Angeles"_qs;
        details.statusText = hostile;
        ManualFlightFeed::answer(*h.feed.details[0], std::optional<FollowedFlightDetails>(details));
        settle();

        QVERIFY(h.model->followedDetails());
        // The override before " Air" is removed, and the appended hostile text reduces to
        // ABC[2JDEF as in the callsign.
        QCOMPARE(h.model->followedDetails()->airlineName, u"Hostile AirABC[2JDEF"_qs);
        const auto followed = h.model->followedPositionedAircraft();
        QVERIFY(followed);
        QCOMPARE(followed->aircraft.texts->modelName, u"Airbus A321"_qs); // enriched
        // The card is built from the followed aircraft and its details, and every text it shows is
        // checked, down to each fact value.
        const FollowedCardContent card =
            FollowedCardContent::make(*followed, h.model->followedDetails(), SpeedUnit::knots);
        for (const QString *text :
             {&card.title, &card.operatorName, &card.model, &card.typeCode, &card.originText,
              &card.destinationText, &card.originName, &card.destinationName})
            verifyClean(*text, qPrintable(*text));
        for (const FollowedCardContent::MetaItem &item : card.facts)
            verifyClean(item.value, qPrintable(item.value));
        // The ESC is removed but the printable "[1m" after it stays. The filter removes
        // characters, not whole escape sequences.
        QCOMPARE(card.originName, u"San[1m Jose"_qs);

        // A geolocation label: kept filtered, so the top bar and the line agree.
        h.model->setUserLocation(LocationPoint{48.85, 2.35, u"Paris\u202E\u0007"_qs + hostile});
        // Paris is followed by an override, a bell and the hostile text. Only "Paris" and the
        // reduced suffix remain in the stored label.
        QCOMPARE(h.model->userLocation().label, u"ParisABC[2JDEF"_qs);
    }
};

QTEST_GUILESS_MAIN(tst_DisplayText)
#include "tst_displaytext.moc"
