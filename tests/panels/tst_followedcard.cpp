/*
 * Tests for the followed-aircraft card. FollowedCardContent::make turns a PositionedAircraft,
 * optional FollowedFlightDetails and a speed unit into display strings, and the PanelText
 * formatters supply the single values it shows. Most slots start from the entry() fixture, change
 * one field and compare the content that results. The widget slots place FollowedAircraftCard in a
 * RadarWindowView driven by ViewModelHarness, where an aircraft must be tracked and selected
 * before the card shows. They then check the lock and unfollow chips, the Escape shortcut, and
 * that frames refresh the card without recreating its widgets.
 */
#include "ChipButton.h"
#include "FollowedAircraftCard.h"
#include "FollowedCardContent.h"
#include "PanelText.h"
#include "RadarPalette.h"
#include "RadarWindowView.h"
#include "RightSidebar.h"
#include "ViewModelHarness.h"

#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

using OptString = std::optional<QString>;

namespace {

// Fixture with known figures: 12345.4 ft shows as "12,345 ft", track 45 as "045°", and 12.34 mi at
// about π/4 rad as "12.3 mi NE". Flight number, callsign, registration and squawk are left empty
// for the tests to set.
PositionedAircraft entry()
{
    PositionedAircraft p;
    AircraftState &a = p.aircraft;
    a.editTexts().id = u"A1B2C3"_qs;
    a.editTexts().typeCode = u"B738"_qs;
    a.editTexts().modelName = u"Boeing 737-800"_qs;
    a.renderAltFt = 12345.4;
    a.renderSpeedKts = 250;
    a.renderTrackDeg = 45;
    a.silhouette = AircraftSilhouette::narrowbody;
    p.distanceFromUserMiles = 12.34;
    p.bearingFromUserRad = 0.785398; // north-east
    p.distanceFromCenterMiles = 1;   // the camera rides with the aircraft
    return p;
}

// Value of the fact with the given label, or the sentinel "<absent>" so that a missing fact
// compares unequal to any real value.
QString fact(const FollowedCardContent &card, const QString &label)
{
    for (const auto &item : card.facts) {
        if (item.label == label)
            return item.value;
    }
    return u"<absent>"_qs;
}

} // namespace

class tst_FollowedCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers std::optional<QString> so QSignalSpy can record signals carrying it.
    void initTestCase() { qRegisterMetaType<OptString>(); }

    // Title precedence: flight number, then callsign, then registration, then model name.
    void titleFallbacks_data()
    {
        QTest::addColumn<QString>("flightNumber");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("title");
        QTest::newRow("flight number first")
            << u"UA123"_qs << u"UAL123"_qs << u"N123"_qs << u"UA123"_qs;
        QTest::newRow("then callsign") << QString() << u"UAL123"_qs << u"N123"_qs << u"UAL123"_qs;
        QTest::newRow("then registration") << QString() << QString() << u"N123"_qs << u"N123"_qs;
        QTest::newRow("then model name")
            << QString() << QString() << QString() << u"Boeing 737-800"_qs;
    }
    void titleFallbacks()
    {
        QFETCH(QString, flightNumber);
        QFETCH(QString, callsign);
        QFETCH(QString, registration);
        QFETCH(QString, title);
        PositionedAircraft p = entry();
        p.aircraft.editTexts().flightNumber = flightNumber;
        p.aircraft.editTexts().callsign = callsign;
        p.aircraft.editTexts().registration = registration;
        const auto card = FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots);
        QCOMPARE(card.title, title);
        // With no registration, the REG fact falls back to the aircraft id "A1B2C3".
        QCOMPARE(fact(card, u"REG"_qs), registration.isEmpty() ? u"A1B2C3"_qs : registration);
    }

    // Rates within half a foot per minute of zero read "Level", ±0.5 rounds away from zero to ±1
    // with an explicit sign, and NaN gives "--".
    void verticalRate_data()
    {
        QTest::addColumn<double>("fpm");
        QTest::addColumn<QString>("text");
        QTest::newRow("-0.4 is level") << -0.4 << u"Level"_qs;
        QTest::newRow("zero") << 0.0 << u"Level"_qs;
        QTest::newRow("+0.5 rounds away") << 0.5 << u"+1 fpm"_qs;
        QTest::newRow("-0.5 rounds away") << -0.5 << u"-1 fpm"_qs;
        QTest::newRow("-900") << -900.0 << u"-900 fpm"_qs;
        QTest::newRow("+1500") << 1500.0 << u"+1500 fpm"_qs;
        QTest::newRow("not a number") << qQNaN() << u"--"_qs;
    }
    void verticalRate()
    {
        QFETCH(double, fpm);
        QFETCH(QString, text);
        QCOMPARE(PanelText::verticalRateText(fpm), text);
        PositionedAircraft p = entry();
        p.aircraft.obsVRateFpm = fpm;
        // The same text must appear as the card's altitude subline.
        QCOMPARE(FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots).altitudeSubline,
                 text);
    }

    // Headings round to a whole degree, print as three digits and wrap into 0–359: 359.6 rounds to
    // 360 and shows "000°", -10 shows "350°", and infinity gives "--°".
    void heading_data()
    {
        QTest::addColumn<double>("track");
        QTest::addColumn<QString>("text");
        QTest::newRow("just under 360") << 359.6 << u"000\u00B0"_qs;
        QTest::newRow("359.4") << 359.4 << u"359\u00B0"_qs;
        QTest::newRow("zero") << 0.0 << u"000\u00B0"_qs;
        QTest::newRow("4.5 rounds up") << 4.5 << u"005\u00B0"_qs;
        QTest::newRow("87") << 87.2 << u"087\u00B0"_qs;
        QTest::newRow("negative wraps") << -10.0 << u"350\u00B0"_qs;
        QTest::newRow("infinite") << qInf() << u"--\u00B0"_qs;
    }
    void heading()
    {
        QFETCH(double, track);
        QFETCH(QString, text);
        QCOMPARE(PanelText::headingText(track), text);
    }

    // The chosen unit shows with one decimal, and the other unit shows whole as the subline: 250
    // kt is about 287.7 mph, which the subline rounds to 288.
    void speedFigures_data()
    {
        QTest::addColumn<bool>("mph");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sub");
        QTest::newRow("knots") << false << u"250.0 kt"_qs << u"288 mph"_qs;
        QTest::newRow("mph") << true << u"287.7 mph"_qs << u"250 kt"_qs;
    }
    void speedFigures()
    {
        QFETCH(bool, mph);
        QFETCH(QString, value);
        QFETCH(QString, sub);
        const auto card = FollowedCardContent::make(entry(), std::nullopt,
                                                    mph ? SpeedUnit::mph : SpeedUnit::knots);
        QCOMPARE(card.speedValue, value);
        QCOMPARE(card.speedSubline, sub);
        QCOMPARE(card.altitudeValue, u"12,345 ft"_qs);
    }

    // Without a squawk there are three facts (REG, HDG, DIST); setting one appends SQK as the
    // fourth and last.
    void facts()
    {
        PositionedAircraft p = entry();
        auto card = FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots);
        QCOMPARE(card.facts.size(), 3);
        QCOMPARE(fact(card, u"SQK"_qs), u"<absent>"_qs);
        QCOMPARE(fact(card, u"HDG"_qs), u"045\u00B0"_qs);
        QCOMPARE(fact(card, u"DIST"_qs), u"12.3 mi NE"_qs);
        p.aircraft.editTexts().squawk = u"7700"_qs;
        card = FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots);
        QCOMPARE(card.facts.size(), 4);
        QCOMPARE(card.facts.last().label, u"SQK"_qs);
        QCOMPARE(card.facts.last().value, u"7700"_qs);
    }

    // The route shows only once a route code exists; the missing origin then shows as an em dash.
    void routeAndDetails()
    {
        PositionedAircraft p = entry();
        auto card = FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots);
        QVERIFY(!card.showsRoute);

        p.aircraft.editTexts().destinationIATA = u"SFO"_qs;
        card = FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots);
        QVERIFY(card.showsRoute);
        QCOMPARE(card.originText, u"\u2014"_qs);
        QCOMPARE(card.destinationText, u"SFO"_qs);
        QCOMPARE(card.originName, QString());

        p.aircraft.editTexts().airlineCode = u"UAL"_qs;
        FollowedFlightDetails details;
        details.originCode = u"LAX"_qs;
        details.originName = u"Los Angeles"_qs;
        details.destinationName = u"San Francisco"_qs;
        details.fullModelName = u"Boeing 737-824"_qs;
        // Details fill in only their non-empty fields: the origin code comes from them, and the
        // live destination code stays.
        card = FollowedCardContent::make(p, details, SpeedUnit::knots);
        QCOMPARE(card.originText, u"LAX"_qs);
        QCOMPARE(card.destinationText, u"SFO"_qs); // empty detail code: the live one stays
        QCOMPARE(card.originName, u"Los Angeles"_qs);
        QCOMPARE(card.destinationName, u"San Francisco"_qs);
        QCOMPARE(card.model, u"Boeing 737-824"_qs);
        QCOMPARE(card.operatorName, u"UAL"_qs);
        // An airline name from the details takes precedence over the live airline code.
        details.airlineName = u"United Airlines"_qs;
        QCOMPARE(FollowedCardContent::make(p, details, SpeedUnit::knots).operatorName,
                 u"United Airlines"_qs);
    }

    void helicopterBadgeAndShape()
    {
        PositionedAircraft p = entry();
        QVERIFY(!FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots).isHelicopter);
        p.aircraft.silhouette = AircraftSilhouette::helicopter;
        QVERIFY(FollowedCardContent::make(p, std::nullopt, SpeedUnit::knots).isHelicopter);
    }

    void cardGrowsWithItsLines()
    {
        ViewModelHarness harness;
        FollowedAircraftCard card(*harness.model);
        // 312 wide, as in the sidebar; airline and origin add lines, so the card must grow taller.
        card.resize(312, card.height());
        PositionedAircraft p = entry();
        card.setAircraft(p);
        const int plain = card.height();
        p.aircraft.editTexts().airlineCode = u"UAL"_qs;
        p.aircraft.editTexts().originIATA = u"SJC"_qs;
        card.setAircraft(p);
        QVERIFY(card.height() > plain);
        QCOMPARE(card.content().operatorName, u"UAL"_qs);
    }

    // The view is shown so that isVisible reflects whether the card is on screen.
    void lockToggleAndUnfollow()
    {
        ViewModelHarness harness;
        RadarWindowView view(*harness.model);
        view.resize(1120, 750);
        view.show();
        harness.track({testObservation(u"ABC123"_qs, 37.3394, -121.895, 3, 0)});
        harness.frame();
        harness.model->selectAircraft(u"ABC123"_qs);
        FollowedAircraftCard *card = view.sidebar()->card();
        QVERIFY(card->isVisible());
        QCOMPARE(card->content().title, u"TST123"_qs);

        auto *lock = card->findChild<ChipButton *>(u"lockToggle"_qs);
        auto *unfollow = card->findChild<ChipButton *>(u"unfollowButton"_qs);
        QVERIFY(lock && unfollow);
        QCOMPARE(lock->text(), u"Center"_qs);
        QCOMPARE(unfollow->text(), u"Unfollow"_qs);
        // Locking the camera to the followed aircraft is expected to emit nearbyAirportsChanged at
        // least once.
        QSignalSpy airports(harness.model.get(), &RadarViewModel::nearbyAirportsChanged);
        lock->click();
        QVERIFY(harness.model->lockCameraToFollowed());
        QCOMPARE(lock->text(), u"Locked"_qs);
        // The locked chip takes the gold fill from RadarPalette.
        QCOMPARE(lock->look().fillColor, RadarPalette::fr24Gold);
        QVERIFY(airports.size() >= 1);
        lock->click();
        QCOMPARE(lock->text(), u"Center"_qs);

        // Unfollowing clears the followed id and hides the card.
        unfollow->click();
        QCOMPARE(harness.model->followedAircraftID(), OptString());
        QVERIFY(!card->isVisible());
    }

    // Activates the shortcut directly, so window focus is not needed.
    void escapeUnfollows()
    {
        ViewModelHarness harness;
        RadarWindowView view(*harness.model);
        view.resize(1120, 750);
        auto *escape = view.findChild<QShortcut *>(u"escapeShortcut"_qs);
        QVERIFY(escape);
        QCOMPARE(escape->key(), QKeySequence(Qt::Key_Escape));

        // Nothing followed: nothing happens.
        QSignalSpy followed(harness.model.get(), &RadarViewModel::followedAircraftIDChanged);
        // With nothing followed, Escape emits no followedAircraftIDChanged.
        Q_EMIT escape->activated();
        QCOMPARE(followed.size(), 0);

        harness.track({testObservation(u"ABC123"_qs, 37.3394, -121.895, 3, 0)});
        harness.frame();
        harness.model->selectAircraft(u"ABC123"_qs);
        harness.model->setLockCameraToFollowed(true);
        // Escape clears both the followed aircraft and the camera lock.
        Q_EMIT escape->activated();
        QCOMPARE(harness.model->followedAircraftID(), OptString());
        QVERIFY(!harness.model->lockCameraToFollowed());
    }

    // Drives a real key press through the window; skipped where the platform never reports the
    // window as active.
    void escapeKeyReachesTheShortcut()
    {
        ViewModelHarness harness;
        RadarWindowView view(*harness.model);
        view.resize(1120, 750);
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            QSKIP("this platform does not activate windows");
        harness.track({testObservation(u"ABC123"_qs, 37.3394, -121.895, 3, 0)});
        harness.frame();
        harness.model->selectAircraft(u"ABC123"_qs);
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(harness.model->followedAircraftID(), OptString());
    }

    void framesRepaintWithoutRebuilding()
    {
        ViewModelHarness harness;
        RadarWindowView view(*harness.model);
        view.resize(1120, 750);
        view.show();
        // The R44 type makes the tracked aircraft a helicopter, which the card must still report
        // after the extra frames.
        harness.track({testObservation(u"ABC123"_qs, 37.3394, -121.895, 3, 0, u"R44"_qs)});
        harness.model->selectAircraft(u"ABC123"_qs);
        harness.frame();
        const auto before = view.findChildren<QWidget *>();
        const FollowedCardContent first = view.sidebar()->card()->content();
        for (int i = 0; i < 30; ++i)
            harness.frame();
        // The child widget pointers must match in both identity and order after 30 frames, so
        // frames update the card in place instead of recreating widgets.
        QCOMPARE(view.findChildren<QWidget *>(), before);
        QVERIFY(view.sidebar()->card()->content().isHelicopter);
        QCOMPARE(view.sidebar()->card()->content().title, first.title);
    }
};

QTEST_MAIN(tst_FollowedCard)
#include "tst_followedcard.moc"
