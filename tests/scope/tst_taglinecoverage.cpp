#include "RadarPalette.h"
#include "layers/ScopeScene.h"
#include "layers/TagLineGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

// The changed glyphs of a tag's second line are blended in from their kept
// coverage rather than drawn by a painter. The pixels must stay those of a
// painter drawing the whole line: in any pen, over translucent and opaque
// pixels, and with one set of glyphs serving lines at several places.
class tst_TagLineCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blendedAsPainted_data();
    void blendedAsPainted();
};

namespace {

constexpr QPointF origin(2, 2);
constexpr int logicalDpi = 96;

// A box of the given height under the line: translucent as a tag's, or opaque.
QImage boxImage(double dpr, double height, bool opaque)
{
    QImage image(int(std::ceil(300 * dpr)), int(std::ceil((height + 4) * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const int dotsPerMeter = int(std::lround(logicalDpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(opaque ? QColor(RadarPalette::windowBg) : QColor(Qt::transparent));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(origin);
    p.setPen(QPen(RadarPalette::white(0.08), 0.65));
    p.setBrush(opaque ? QColor(40, 90, 160)
                      : RadarPalette::withOpacity(RadarPalette::windowBg, 0.91));
    p.drawRoundedRect(QRectF(0, 0, 296, height), 4, 4);
    return image;
}

QImage drawnWhole(const QImage &box, const ScopeFont &font, const QColor &pen, QPointF at,
                  const QString &text)
{
    QImage image = box.copy();
    TagLineGlyphs glyphs;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(origin);
    p.setPen(pen);
    glyphs.draw(p, font, logicalDpi, image, at, text);
    return image;
}

QString randomLine(QRandomGenerator &random)
{
    return QStringLiteral("%1,%2 ft \u00B7 %3 kts")
        .arg(random.bounded(10, 100))
        .arg(random.bounded(1000), 3, 10, QLatin1Char('0'))
        .arg(random.bounded(100, 1000));
}

} // namespace

void tst_TagLineCoverage::blendedAsPainted_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<bool>("opaque");
    for (double dpr : {1.0, 1.5, 2.0}) {
        QTest::addRow("tag pen, translucent box at %g", dpr)
            << dpr << QColor(RadarPalette::textSecond) << false;
        QTest::addRow("tag pen, opaque box at %g", dpr)
            << dpr << QColor(RadarPalette::textSecond) << true;
        QTest::addRow("translucent pen, translucent box at %g", dpr)
            << dpr << QColor(255, 200, 80, 150) << false;
        QTest::addRow("translucent pen, opaque box at %g", dpr)
            << dpr << QColor(255, 200, 80, 150) << true;
    }
}

void tst_TagLineCoverage::blendedAsPainted()
{
    QFETCH(double, dpr);
    QFETCH(QColor, pen);
    QFETCH(bool, opaque);
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDevicePixelRatio(dpr);
    const ScopeFonts fonts(&probe);
    const ScopeFont &font = fonts.tagLine2;
    // Tags whose lines sit at other places in their images, drawn in turn by
    // one set of glyphs: lower down in a taller one, further right in another.
    struct Tag
    {
        QImage box;
        QPointF at;
        QString shown;
        QImage image;
    };
    QRandomGenerator random(quint32(dpr * 8) + (opaque ? 100 : 0) + quint32(pen.alpha()));
    std::array<Tag, 3> tags{Tag{boxImage(dpr, 30, opaque), QPointF(5, 20.2), {}, {}},
                            Tag{boxImage(dpr, 44.5, opaque), QPointF(5, 27.45), {}, {}},
                            Tag{boxImage(dpr, 30, opaque), QPointF(7.3, 20.2), {}, {}}};
    for (Tag &tag : tags) {
        tag.shown = randomLine(random);
        tag.image = drawnWhole(tag.box, font, pen, tag.at, tag.shown);
    }
    TagLineGlyphs glyphs;
    for (int step = 0; step < 150; ++step) {
        Tag &tag = tags[size_t(step % 3)];
        QString next = randomLine(random);
        if (step % 4 == 0) // the altitude's last digits only
            next = tag.shown.left(4) + next.mid(4, 2) + tag.shown.mid(6);
        QVERIFY(glyphs.redrawChanged(tag.image, tag.box, origin, pen, font, logicalDpi, tag.at,
                                     tag.shown, next));
        if (tag.image != drawnWhole(tag.box, font, pen, tag.at, next))
            QFAIL(qPrintable(QStringLiteral("\"%1\" after \"%2\" differs").arg(next, tag.shown)));
        tag.shown = next;
    }
}

QTEST_MAIN(tst_TagLineCoverage)
#include "tst_taglinecoverage.moc"
