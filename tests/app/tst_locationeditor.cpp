// The location editor of the top bar, in the whole window: it opens without
// moving anything, shows its whole placeholder, and Escape or a press
// elsewhere closes it with the centre unchanged; Escape unfollows only once
// the editor is closed.
#include "RadarPalette.h"
#include "RadarWindowView.h"
#include "TopControlBar.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using OptString = std::optional<QString>;

namespace {

constexpr double lat = 37.3394;
constexpr double lon = -121.895;

// The window with one aircraft 3 miles north of the centre.
struct Window
{
    Window()
    {
        view.resize(1120, 750);
        view.show();
        harness.track({testObservation(u"ABC123"_qs, lat, lon, 3, 0)});
        harness.frame();
    }

    QWidget *child(const QString &name) const { return view.findChild<QWidget *>(name); }
    QLineEdit *field() const { return view.findChild<QLineEdit *>(u"locationField"_qs); }
    bool activate()
    {
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view);
    }
    void openEditor()
    {
        QTest::mouseClick(child(u"locationReadout"_qs), Qt::LeftButton);
        QApplication::processEvents();
    }

    ViewModelHarness harness{lat, lon, 30};
    RadarWindowView view{*harness.model};
};

// The columns of `image` holding anything but the background colour.
std::pair<int, int> inkColumns(const QImage &image, const QColor &background)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

class tst_LocationEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWithoutMovingTheScope();
    void placeholderIsWhole();
    void escapeCancelsThenUnfollows();
    void pressElsewhereCloses_data();
    void pressElsewhereCloses();
    void pairWithABlankIsAccepted();
};

void tst_LocationEditor::opensWithoutMovingTheScope()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QWidget *bar = w.child(u"topControlBar"_qs);
    QWidget *scope = w.child(u"radarScopeArea"_qs);
    QVERIFY(bar && scope);
    const QRect barBefore = bar->geometry();
    const QRect scopeBefore = scope->geometry();

    w.openEditor();
    QVERIFY(w.harness.model->isEditingLocation());
    QVERIFY(w.field()->isVisible());
    QCOMPARE(bar->geometry(), barBefore);
    QCOMPARE(scope->geometry(), scopeBefore);

    w.harness.model->setIsEditingLocation(false);
    QApplication::processEvents();
    QCOMPARE(scope->geometry(), scopeBefore);
}

void tst_LocationEditor::placeholderIsWhole()
{
    Window w;
    w.openEditor();
    QLineEdit *field = w.field();
    QVERIFY(field->text().isEmpty());
    QCOMPARE(field->placeholderText(), TopControlBar::locationPlaceholder);

    // Only the placeholder is drawn: take the cursor away.
    field->clearFocus();
    const QImage image = field->grab().toImage();
    const auto [first, last] = inkColumns(image, RadarPalette::cardBg);
    QVERIFY2(first >= 0, "nothing drawn");
    const int advance = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
    // All of it is drawn (a cut text is shorter by whole characters), and
    // inside the field's padding.
    QVERIFY2(last - first + 1 >= advance - 4,
             qPrintable(u"ink %1 .. %2 of a text %3 wide"_qs.arg(first).arg(last).arg(advance)));
    QVERIFY(last < field->width() - TopControlBar::locationFieldPaddingX + 1);
}

void tst_LocationEditor::escapeCancelsThenUnfollows()
{
    Window w;
    if (!w.activate())
        QSKIP("this platform does not activate windows");
    RadarViewModel &model = *w.harness.model;
    model.selectAircraft(u"ABC123"_qs);
    const LocationPoint before = model.userLocation();

    w.openEditor();
    QVERIFY(w.field()->hasFocus());
    QTest::keyClicks(w.field(), u"LAX"_qs);
    QTest::keyClick(w.field(), Qt::Key_Escape);
    QVERIFY(!model.isEditingLocation());
    QCOMPARE(model.userLocation(), before);
    QCOMPARE(model.followedAircraftID(), OptString(u"ABC123"_qs)); // not yet
    QVERIFY(w.child(u"locationReadout"_qs)->isVisible());

    // Open again with the focus elsewhere: Escape still only closes it.
    w.openEditor();
    w.view.setFocus();
    QTest::keyClick(&w.view, Qt::Key_Escape);
    QVERIFY(!model.isEditingLocation());
    QCOMPARE(model.followedAircraftID(), OptString(u"ABC123"_qs));

    // Closed: Escape unfollows.
    QTest::keyClick(&w.view, Qt::Key_Escape);
    QCOMPARE(model.followedAircraftID(), OptString());
    QCOMPARE(model.userLocation(), before);
}

void tst_LocationEditor::pressElsewhereCloses_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("closes");
    QTest::newRow("the scope") << u"radarScopeArea"_qs << true;
    QTest::newRow("the radius readout") << u"radiusReadout"_qs << true;
    QTest::newRow("a display pill") << u"labelsPill"_qs << true;
    QTest::newRow("the field") << u"locationField"_qs << false;
    // "Go" with a place nobody knows keeps the editor open.
    QTest::newRow("Go") << u"goButton"_qs << false;
}

void tst_LocationEditor::pressElsewhereCloses()
{
    QFETCH(QString, target);
    QFETCH(bool, closes);
    Window w;
    RadarViewModel &model = *w.harness.model;
    const LocationPoint before = model.userLocation();
    const bool labels = model.showCompactTags();
    w.openEditor();
    QTest::keyClicks(w.field(), u"Atlantis"_qs);
    model.setLocationInput(u"Atlantis"_qs);

    QWidget *widget = w.child(target);
    QVERIFY(widget);
    // The scope's corner: empty space, away from the aircraft.
    const QPoint at = target == u"radarScopeArea" ? QPoint(4, 4) : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QCOMPARE(model.isEditingLocation(), !closes);
    QCOMPARE(model.userLocation(), before);
    if (target == u"labelsPill") // the press still reached its target
        QCOMPARE(model.showCompactTags(), !labels);
}

void tst_LocationEditor::pairWithABlankIsAccepted()
{
    Window w;
    w.openEditor();
    QTest::keyClicks(w.field(), u"48.8566 2.3522"_qs);
    QTest::keyClick(w.field(), Qt::Key_Return);
    RadarViewModel &model = *w.harness.model;
    QVERIFY(!model.isEditingLocation());
    QCOMPARE(model.userLocation(), (LocationPoint{48.8566, 2.3522, u"48.8566, 2.3522"_qs}));
}

QTEST_MAIN(tst_LocationEditor)
#include "tst_locationeditor.moc"
