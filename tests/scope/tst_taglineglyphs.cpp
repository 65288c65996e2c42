/*
 * Each data row builds two identical tag images and paints the same text into them twice: once
 * with QPainter::drawText at the baseline that font.baselineFor derives from the line's place, and
 * once through TagLineGlyphs::draw. The test then checks that the glyph path took the advance
 * layout, that something was drawn, and that both images match pixel for pixel.
 */
#include "RadarPalette.h"
#include "layers/ScopeScene.h"
#include "layers/TagLineGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

// A tag's second line drawn from per-character glyphs looks exactly as the
// shaped text does, at every pixel ratio, and texts with other characters
// are shaped as before.
class tst_TagLineGlyphs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsShapedText_data();
    void sameAsShapedText();
};

namespace {

// Sized as 120 by 28 logical points times dpr, rounded up, so at 1.25 it is 150 by 35 pixels; 96 /
// 0.0254 is about 3779.5, and lround makes it 3780 dots per meter.
QImage tagImage(double dpr, int logicalDpi)
{
    QImage image(int(std::ceil(120 * dpr)), int(std::ceil(28 * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const int dotsPerMeter = int(std::lround(logicalDpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(RadarPalette::withOpacity(RadarPalette::windowBg, 0.91));
    return image;
}

// Both drawing paths share these hints, translation and pen, so any pixel difference comes from
// how the glyphs are placed and not from painter state.
void beginTag(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(2, 2);
    painter.setPen(RadarPalette::textSecond);
}

} // namespace

void tst_TagLineGlyphs::sameAsShapedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("dpr");
    const QList<std::pair<const char *, QString>> texts{
        {"cruise", u"36,000 ft \u00B7 452 kts"_qs},
        {"below sea level", u"-1,200 ft \u00B7 140 mph"_qs},
        {"unknown", u"-- ft \u00B7 -- kts"_qs},
        {"every digit", u"1,234,567,890 ft \u00B7 9876543210 kts"_qs},
    };
    for (double dpr : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        for (const auto &[name, text] : texts)
            QTest::addRow("%s at %g", name, dpr) << text << dpr;
        // Characters outside the line's own go through the shaper.
        QTest::addRow("other characters at %g", dpr) << u"12 ft \u00B7 4 km/h \u00E9"_qs << dpr;
    }
}

void tst_TagLineGlyphs::sameAsShapedText()
{
    QFETCH(QString, text);
    QFETCH(double, dpr);
    const int logicalDpi = 96;
    QImage shaped = tagImage(dpr, logicalDpi);
    QImage laidOut = tagImage(dpr, logicalDpi);
    // The fonts are built against the shaped image, which has the same ratio and dpi as laidOut.
    const ScopeFonts fonts(&shaped);
    const ScopeFont &font = fonts.tagLine2;
    // Only the shaped path turns this y into a baseline; glyphs.draw is given the point as it is.
    const QPointF at(5, 12 + 5.2);
    {
        // Each painter lives in its own block so that it ends before the images are compared.
        QPainter painter(&shaped);
        beginTag(painter);
        painter.setFont(font.font);
        painter.drawText(QPointF(at.x(), font.baselineFor(at.y())), text);
    }
    TagLineGlyphs glyphs;
    {
        QPainter painter(&laidOut);
        beginTag(painter);
        glyphs.draw(painter, font, logicalDpi, laidOut, at, text);
    }
    // The scope's fixed-width font is laid out from its advances.
    QVERIFY(glyphs.byAdvances());
    // Without this check, a line that drew nothing in both images would still compare equal.
    QVERIFY(shaped != tagImage(dpr, logicalDpi)); // the text shows
    QCOMPARE(laidOut, shaped);
}

QTEST_MAIN(tst_TagLineGlyphs)
#include "tst_taglineglyphs.moc"
