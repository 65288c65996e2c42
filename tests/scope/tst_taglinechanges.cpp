#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeCanvasScenes.h"
#include "layers/ScopeScene.h"
#include "layers/TagLineGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

// A tag's second line that changes, keeping its length, is drawn again only
// from its first changed character on; the pixels must be those of drawing
// the whole tag anew, wherever the digits change and at every pixel ratio.
class tst_TagLineChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partlyRedrawnLineAsDrawnWhole_data();
    void partlyRedrawnLineAsDrawnWhole();
    void otherLengthsLeftAlone();
    void liveTagsAsOnAFreshCanvas_data();
    void liveTagsAsOnAFreshCanvas();
};

namespace {

constexpr QPointF origin(2, 2);
constexpr QPointF line2At(5, 36);
constexpr int logicalDpi = 96;

// A box as the tags have it: an outlined rounded rectangle with a first line.
QImage boxImage(double dpr, const ScopeFonts &fonts)
{
    QImage image(int(std::ceil(424 * dpr)), int(std::ceil(64 * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const int dotsPerMeter = int(std::lround(logicalDpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(origin);
    p.setPen(QPen(RadarPalette::white(0.08), 0.65));
    p.setBrush(RadarPalette::withOpacity(RadarPalette::windowBg, 0.91));
    p.drawRoundedRect(QRectF(0, 0, 420, 60), 4, 4);
    p.setFont(fonts.tagLine1.font);
    p.setPen(RadarPalette::textPrimary);
    p.drawText(QPointF(5, fonts.tagLine1.baselineFor(10)), QStringLiteral("B77W"));
    return image;
}

// The box with the line drawn whole over a copy of it.
QImage drawnWhole(const QImage &box, const ScopeFont &font, const QString &text)
{
    QImage image = box.copy();
    TagLineGlyphs glyphs;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(origin);
    p.setPen(RadarPalette::textSecond);
    glyphs.draw(p, font, logicalDpi, image, line2At, text);
    return image;
}

// A second line of the given shape: every digit drawn at random, so that any
// of them, the first too, may change from one text to the next.
QString randomLine(QRandomGenerator &random, int altitudeDigits, int speedDigits, bool negative,
                   bool digitsLast)
{
    const auto number = [&](int digits) {
        qint64 value = random.bounded(1, 10);
        for (int i = 1; i < digits; ++i)
            value = value * 10 + random.bounded(10);
        return value;
    };
    QString altitude = QString::number(number(altitudeDigits));
    for (qsizetype comma = altitude.size() - 3; comma > 0; comma -= 3)
        altitude.insert(comma, u',');
    if (negative)
        altitude.prepend(u'-');
    return altitude + u" ft \u00B7 "_qs + QString::number(number(speedDigits)) +
           (digitsLast ? QString() : u" kts"_qs);
}

} // namespace

void tst_TagLineChanges::partlyRedrawnLineAsDrawnWhole_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("altitudeDigits");
    QTest::addColumn<int>("speedDigits");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<bool>("leaning");
    QTest::addColumn<bool>("digitsLast");
    for (double dpr : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        QTest::addRow("cruise at %g", dpr) << dpr << 5 << 3 << false << false << false;
        QTest::addRow("low at %g", dpr) << dpr << 3 << 2 << false << false << false;
        QTest::addRow("below sea level at %g", dpr) << dpr << 4 << 3 << true << false << false;
        QTest::addRow("high at %g", dpr) << dpr << 6 << 4 << false << false << false;
        QTest::addRow("digits last at %g", dpr) << dpr << 5 << 3 << false << false << true;
        // Glyphs whose ink reaches well beyond their advance, into their
        // neighbours' and past the end of the line.
        QTest::addRow("leaning font at %g", dpr) << dpr << 5 << 3 << false << true << false;
        QTest::addRow("leaning font, digits last at %g", dpr)
            << dpr << 5 << 3 << true << true << true;
    }
}

void tst_TagLineChanges::partlyRedrawnLineAsDrawnWhole()
{
    QFETCH(double, dpr);
    QFETCH(int, altitudeDigits);
    QFETCH(int, speedDigits);
    QFETCH(bool, negative);
    QFETCH(bool, leaning);
    QFETCH(bool, digitsLast);
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDevicePixelRatio(dpr);
    const ScopeFonts fonts(&probe);
    const QImage box = boxImage(dpr, fonts);
    QFont leaningFont(QStringLiteral("DejaVu Sans Mono"));
    leaningFont.setPointSizeF(20);
    leaningFont.setLetterSpacing(QFont::AbsoluteSpacing, -4);
    leaningFont.setWeight(QFont::Bold);
    leaningFont.setStyle(QFont::StyleOblique);
    const ScopeFont font = leaning ? ScopeFont(leaningFont, &box) : fonts.tagLine2;
    QRandomGenerator random(quint32(altitudeDigits * 1000 + speedDigits * 10 + int(dpr * 4)) +
                            (leaning ? 1 : 0));

    QString shown = randomLine(random, altitudeDigits, speedDigits, negative, digitsLast);
    QImage image = drawnWhole(box, font, shown);
    TagLineGlyphs glyphs;
    for (int step = 0; step < 150; ++step) {
        // Any digits; the altitude's last ones, as a climbing aircraft's,
        // with the speed or without; a few digits anywhere.
        QString next = randomLine(random, altitudeDigits, speedDigits, negative, digitsLast);
        const qsizetype altitudeEnd = next.indexOf(u' ');
        if (step % 4 == 1 || step % 4 == 2) {
            const qsizetype keep = random.bounded(qsizetype(1), altitudeEnd);
            next = shown.left(keep) + next.mid(keep, step % 4 == 1 ? -1 : altitudeEnd - keep) +
                   (step % 4 == 1 ? QString() : shown.mid(altitudeEnd));
        } else if (step % 4 == 3) {
            const qsizetype from = random.bounded(next.size());
            const qsizetype length = random.bounded(1, 4);
            next = shown.left(from) + next.mid(from, length) + shown.mid(from + length);
        }
        QCOMPARE(next.size(), shown.size());
        QVERIFY(glyphs.redrawChanged(image, box, origin, RadarPalette::textSecond, font, logicalDpi,
                                     line2At, shown, next));
        const QImage whole = drawnWhole(box, font, next);
        if (image != whole)
            QFAIL(qPrintable(QStringLiteral("\"%1\" after \"%2\" differs").arg(next, shown)));
        shown = next;
    }
}

void tst_TagLineChanges::otherLengthsLeftAlone()
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const ScopeFonts fonts(&probe);
    const QImage box = boxImage(1, fonts);
    const QString before = u"9,900 ft \u00B7 250 kts"_qs;
    QImage image = drawnWhole(box, fonts.tagLine2, before);
    const QImage drawn = image;
    TagLineGlyphs glyphs;
    const auto redraw = [&](const QImage &under, const QString &after) {
        return glyphs.redrawChanged(image, under, origin, RadarPalette::textSecond, fonts.tagLine2,
                                    logicalDpi, line2At, before, after);
    };
    QVERIFY(!redraw(box, u"10,100 ft \u00B7 250 kts"_qs));
    QVERIFY(!redraw(box, u"9,900 ft \u00B7 250 k\u00E9s"_qs)); // a character without a glyph
    QVERIFY(!redraw(boxImage(2, fonts), u"9,910 ft \u00B7 250 kts"_qs));
    QCOMPARE(image, drawn);
}

void tst_TagLineChanges::liveTagsAsOnAFreshCanvas_data()
{
    QTest::addColumn<double>("dpr");
    for (double dpr : {1.0, 1.5, 2.0})
        QTest::addRow("at %g", dpr) << dpr;
}

// On the canvas, tags whose altitudes and speeds move every frame look as
// the same tags drawn on a fresh canvas.
void tst_TagLineChanges::liveTagsAsOnAFreshCanvas()
{
    QFETCH(double, dpr);
    RadarScene scene = baseScene();
    scene.canvasSize = QSizeF(500, 500);
    scene.centerPt = QPointF(250, 250);
    scene.radiusPx = 220;
    scene.showCompactTags = true;
    scene.visible = {
        aircraft(QStringLiteral("A"), -8, 6, 30), aircraft(QStringLiteral("B"), 5, -7, 120),
        aircraft(QStringLiteral("C"), 2, 9, 200), aircraft(QStringLiteral("D"), -10, -9, 300)};
    scene.followedAircraftID = scene.visible[3].aircraft.id();
    scene.followedAircraft = SmoothedAircraft{scene.visible[3].aircraft};
    QRandomGenerator random(7);
    RadarScopeCanvas warm;
    render(warm, scene, dpr);
    QCOMPARE(warm.lastFrameStats().ordinaryTags, 3);
    QVERIFY(warm.lastFrameStats().followedTag);
    for (int frame = 0; frame < 12; ++frame) {
        for (PositionedAircraft &entry : scene.visible) {
            AircraftState &a = entry.aircraft;
            // Five digits throughout; now a few feet, now any altitude.
            a.renderAltFt = frame % 4 == 3 ? random.bounded(10000, 99999)
                                           : std::clamp(a.renderAltFt + random.bounded(-40, 41),
                                                        10000.0, 99999.0);
            a.renderSpeedKts = random.bounded(100, 999);
        }
        scene.followedAircraft = SmoothedAircraft{scene.visible[3].aircraft};
        const QImage drawn = render(warm, scene, dpr);
        RadarScopeCanvas fresh;
        QCOMPARE(drawn, render(fresh, scene, dpr));
    }
}

QTEST_MAIN(tst_TagLineChanges)
#include "tst_taglinechanges.moc"
