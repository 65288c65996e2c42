/*
 * Builds a TopControlBar over a harness model and finds its widgets by object name to check the
 * radius presets, slider and readout, the location editor, the speed-unit chip and the toggle
 * pills. Most checks click or type into a widget, then compare the model's values and the widget's
 * look against PanelText helpers and RadarPalette colours. Each test creates its own Bar. The
 * speed unit is passed to the harness at construction, so a test that needs mph builds its Bar
 * with it.
 */
#include "ChipButton.h"
#include "LocationReadoutButton.h"
#include "PanelText.h"
#include "RadarPalette.h"
#include "TopControlBar.h"
#include "ViewModelHarness.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

class tst_TopControlBar : public QObject
{
    Q_OBJECT

private:
    struct Bar
    {
        // Knots by default; speedChip builds a Bar with mph to check the other starting state.
        explicit Bar(SpeedUnit unit = SpeedUnit::knots) : harness(37.3394, -121.895, 30, unit)
        {
            bar = std::make_unique<TopControlBar>(*harness.model);
            bar->resize(1120, bar->sizeHint().height());
            bar->show();
        }
        // Aborts the whole run through qFatal when no child has this name, so a renamed widget
        // fails at once instead of handing back a null pointer.
        template<typename T> T *child(const char *name) const
        {
            T *found = bar->findChild<T *>(QLatin1StringView(name));
            if (!found)
                qFatal("no child named %s", name);
            return found;
        }
        // The preset button's object name is "preset" followed by PanelText::presetLabel for that
        // mileage. findChild returns null when no such button exists.
        ChipButton *preset(double miles) const
        {
            return bar->findChild<ChipButton *>(QStringLiteral("preset") +
                                                PanelText::presetLabel(miles));
        }
        RadarViewModel &model() const { return *harness.model; }

        // Declared before bar, so the model exists when the bar is built and outlives it.
        ViewModelHarness harness;
        std::unique_ptr<TopControlBar> bar;
    };

private Q_SLOTS:
    // The rows pin the edge of activity: 25.4 (0.4 from 25) and 4.41 (0.59 from 5) light their
    // preset, while 25.6 (0.6 from 25) and 4.39 (0.61 from 5) light none.
    void presetActivity_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<QList<double>>("active");
        QTest::newRow("25.4 lights 25") << 25.4 << QList<double>{25};
        QTest::newRow("25.6 lights none") << 25.6 << QList<double>{};
        QTest::newRow("50 lights only 50") << 50.0 << QList<double>{50};
        QTest::newRow("4.41 lights 5") << 4.41 << QList<double>{5};
        QTest::newRow("4.39 lights none") << 4.39 << QList<double>{};
        QTest::newRow("250 lights none") << 250.0 << QList<double>{};
    }
    void presetActivity()
    {
        QFETCH(double, radius);
        QFETCH(QList<double>, active);
        Bar b;
        b.model().setRadiusMiles(radius);
        // For every preset, the active state from PanelText must agree with the button's fill,
        // text colour and weight.
        for (double preset : RadarViewModel::milePresets) {
            const bool expected = active.contains(preset);
            QCOMPARE(PanelText::isPresetActive(radius, preset), expected);
            const ChipButton::Look &look = b.preset(preset)->look();
            QCOMPARE(look.fillColor, expected ? RadarPalette::fr24Gold : RadarPalette::white(0.06));
            QCOMPARE(look.textColor, expected ? RadarPalette::windowBg : RadarPalette::textSecond);
            QCOMPARE(look.font.weight(), expected ? QFont::DemiBold : QFont::Medium);
        }
    }

    void presetTexts()
    {
        Bar b;
        QStringList texts;
        for (double preset : RadarViewModel::milePresets)
            texts << b.preset(preset)->text();
        QCOMPARE(texts, (QStringList{u"5"_qs, u"10"_qs, u"25"_qs, u"50"_qs, u"100"_qs, u"200"_qs}));
    }

    void pressingPresetAssignsRadius()
    {
        Bar b;
        QSignalSpy radius(b.harness.model.get(), &RadarViewModel::radiusMilesChanged);
        b.preset(100)->click();
        QCOMPARE(b.model().radiusMiles(), 100.0);
        // One click sets the radius with exactly one change signal.
        QCOMPARE(radius.size(), 1);
        // The slider works in hundredths of a mile, as the mapping table shows (25.4 miles is
        // position 2540), so 100 miles is position 10000.
        QCOMPARE(b.child<QSlider>("radiusSlider")->value(),
                 100 * PanelText::sliderPositionsPerMile);
        QCOMPARE(b.child<QLabel>("radiusReadout")->text(), u"100 mi"_qs);
    }

    void radiusReadout_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("text");
        // The readout rounds halves up: 2.5 gives 3 and 249.5 gives 250, while 2.49 gives 2.
        QTest::newRow("2.5 rounds up") << 2.5 << u"3 mi"_qs;
        QTest::newRow("2.49 rounds down") << 2.49 << u"2 mi"_qs;
        QTest::newRow("30") << 30.0 << u"30 mi"_qs;
        QTest::newRow("249.5") << 249.5 << u"250 mi"_qs;
    }
    void radiusReadout()
    {
        QFETCH(double, radius);
        QFETCH(QString, text);
        QCOMPARE(PanelText::radiusReadout(radius), text);
        Bar b;
        b.model().setRadiusMiles(radius);
        QCOMPARE(b.child<QLabel>("radiusReadout")->text(), text);
    }

    void sliderMovesAssignTheRadius()
    {
        Bar b;
        auto *slider = b.child<QSlider>("radiusSlider");
        // Positions 200 to 25000 cover 2 to 250 miles.
        QCOMPARE(slider->minimum(), 2 * PanelText::sliderPositionsPerMile);
        QCOMPARE(slider->maximum(), 250 * PanelText::sliderPositionsPerMile);
        QCOMPARE(slider->width(), TopControlBar::sliderWidth);
        QCOMPARE(slider->palette().color(QPalette::Highlight), RadarPalette::fr24Gold);

        QSignalSpy radius(b.harness.model.get(), &RadarViewModel::radiusMilesChanged);
        // Each step of a drag is one assignment.
        for (int position : {1234, 1250, 1266})
            slider->setValue(position);
        QCOMPARE(radius.size(), 3);
        QCOMPARE(b.model().radiusMiles(), 12.66);
        QCOMPARE(b.child<QLabel>("radiusReadout")->text(), u"13 mi"_qs);

        // A radius set elsewhere moves the slider without assigning it back.
        radius.clear();
        // The slider rounds 77.777 to position 7778, yet the model keeps 77.777 and emits only
        // once. A write-back would have stored 77.78 and sent a second signal.
        b.model().setRadiusMiles(77.777);
        QCOMPARE(radius.size(), 1);
        QCOMPARE(slider->value(), 7778);
        QCOMPARE(b.model().radiusMiles(), 77.777);
    }

    void sliderPositionMapping_data()
    {
        QTest::addColumn<double>("miles");
        QTest::addColumn<int>("position");
        // Out-of-range values clamp to the ends (1 mile gives 200, 400 gives 25000), and NaN gives
        // the maximum.
        QTest::newRow("minimum") << 2.0 << 200;
        QTest::newRow("maximum") << 250.0 << 25000;
        QTest::newRow("below range") << 1.0 << 200;
        QTest::newRow("above range") << 400.0 << 25000;
        QTest::newRow("fraction") << 25.4 << 2540;
        QTest::newRow("not a number") << qQNaN() << 25000;
    }
    void sliderPositionMapping()
    {
        QFETCH(double, miles);
        QFETCH(int, position);
        QCOMPARE(PanelText::sliderPosition(miles), position);
        // Round-trip checked only inside the range, because clamped positions no longer map back
        // to the miles given.
        if (miles >= 2 && miles <= 250)
            QCOMPARE(PanelText::sliderMiles(position), miles);
    }

    void changeStartsFromAnEmptyField()
    {
        Bar b;
        auto *readout = b.child<LocationReadoutButton>("locationReadout");
        auto *editor = b.child<QWidget>("locationEditor");
        auto *field = b.child<QLineEdit>("locationField");
        QCOMPARE(field->placeholderText(), u"Airport or city (e.g. SJC, JFK)"_qs);
        QVERIFY(readout->isVisible());
        QVERIFY(!editor->isVisible());

        readout->click();
        QVERIFY(b.model().isEditingLocation());
        QVERIFY(editor->isVisible());
        QVERIFY(!readout->isVisible());

        // A query that finds nothing leaves the editor open with its text.
        const LocationPoint before = b.model().userLocation();
        QTest::keyClicks(field, u"ZZQX"_qs);
        // The model's location input mirrors the field as it is typed.
        QCOMPARE(b.model().locationInput(), u"ZZQX"_qs);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(b.model().isEditingLocation());
        QCOMPARE(field->text(), u"ZZQX"_qs);
        QCOMPARE(b.model().userLocation(), before);

        // "My Area" closes it; "Change" opens it again, empty.
        b.child<ChipButton>("myAreaButton")->click();
        QVERIFY(!b.model().isEditingLocation());
        // My Area leaves exactly one location recorded by the harness's feed.
        QCOMPARE(b.harness.feed.locations.size(), 1);
        // Reopening clears both the field and the model's input instead of restoring "ZZQX".
        readout->click();
        QVERIFY(b.model().isEditingLocation());
        QCOMPARE(field->text(), QString());
        QCOMPARE(b.model().locationInput(), QString());
    }

    void goWithAnEmptyFieldChangesNothing()
    {
        Bar b;
        b.child<LocationReadoutButton>("locationReadout")->click();
        const LocationPoint before = b.model().userLocation();
        // Poll count taken beforehand: Go with an empty field must start no new live poll, emit no
        // location change and keep the editor open.
        const qsizetype polls = b.harness.feed.live.size();
        QSignalSpy location(b.harness.model.get(), &RadarViewModel::userLocationChanged);
        b.child<ChipButton>("goButton")->click();
        QVERIFY(b.model().isEditingLocation());
        QVERIFY(b.child<QWidget>("locationEditor")->isVisible());
        QCOMPARE(location.size(), 0);
        QCOMPARE(b.model().userLocation(), before);
        QCOMPARE(b.harness.feed.live.size(), polls);
    }

    void goAndReturnApplyTheQuery_data()
    {
        QTest::addColumn<bool>("useGo");
        // Return in the field and the Go button must apply the query in the same way.
        QTest::newRow("Return") << false;
        QTest::newRow("Go") << true;
    }
    void goAndReturnApplyTheQuery()
    {
        QFETCH(bool, useGo);
        Bar b;
        b.child<LocationReadoutButton>("locationReadout")->click();
        auto *field = b.child<QLineEdit>("locationField");
        QTest::keyClicks(field, u"sjc"_qs);
        if (useGo)
            b.child<ChipButton>("goButton")->click();
        else
            QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!b.model().isEditingLocation());
        QVERIFY(b.child<LocationReadoutButton>("locationReadout")->isVisible());
        // Applying "sjc" closes the editor, and the readout then shows the new location's label.
        QVERIFY(b.model().userLocation().label.contains(u"SJC"_qs));
        QCOMPARE(b.child<LocationReadoutButton>("locationReadout")->text(),
                 b.model().userLocation().label);
    }

    void speedChip_data()
    {
        QTest::addColumn<bool>("startInMph");
        QTest::newRow("knots by default") << false;
        QTest::newRow("mph from the command line") << true;
    }
    void speedChip()
    {
        QFETCH(bool, startInMph);
        Bar b(startInMph ? SpeedUnit::mph : SpeedUnit::knots);
        auto *chip = b.child<ChipButton>("speedUnitChip");
        const QString first = startInMph ? u"MPH"_qs : u"KT"_qs;
        const QString second = startInMph ? u"KT"_qs : u"MPH"_qs;
        QCOMPARE(chip->text(), first);
        // Each click flips both the chip's text and the model's unit, and a second click returns
        // both.
        chip->click();
        QCOMPARE(chip->text(), second);
        QCOMPARE(b.model().speedUnit(), startInMph ? SpeedUnit::knots : SpeedUnit::mph);
        chip->click();
        QCOMPARE(chip->text(), first);
    }

    void pillsToggleTheirProperty()
    {
        Bar b;
        auto *airports = b.child<ChipButton>("airportsPill");
        auto *labels = b.child<ChipButton>("labelsPill");
        QCOMPARE(airports->text(), u"Airports"_qs);
        QCOMPARE(labels->text(), u"Labels"_qs);
        // Airports start shown with bright text and a stronger fill. Switched off, they turn muted
        // with a fainter fill.
        QVERIFY(b.model().showAirports());
        QCOMPARE(airports->look().textColor, RadarPalette::textPrimary);
        QCOMPARE(airports->look().fillColor, RadarPalette::white(0.11));

        airports->click();
        QVERIFY(!b.model().showAirports());
        QCOMPARE(airports->look().textColor, RadarPalette::textMuted);
        QCOMPARE(airports->look().fillColor, RadarPalette::white(0.04));
        // Labels start on and toggle independently of the airports pill.
        QVERIFY(b.model().showCompactTags());

        labels->click();
        QVERIFY(!b.model().showCompactTags());
        labels->click();
        QVERIFY(b.model().showCompactTags());
    }

    void chipsAreNeverTruncated()
    {
        Bar b;
        b.bar->resize(400, b.bar->height()); // far narrower than the window's minimum
        // Lets the layout respond to the resize before the chip widths are read.
        QCoreApplication::processEvents();
        for (ChipButton *chip : b.bar->findChildren<ChipButton *>()) {
            // Hidden chips are skipped, and every visible chip must be at least as wide as its
            // size hint.
            if (chip->isVisible())
                QVERIFY2(chip->width() >= chip->sizeHint().width(), qPrintable(chip->objectName()));
        }
    }
};

QTEST_MAIN(tst_TopControlBar)
#include "tst_topcontrolbar.moc"
