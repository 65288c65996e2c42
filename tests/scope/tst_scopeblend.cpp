// Blending premultiplied pixels straight onto an image leaves the bytes a
// painter's drawImage leaves, whatever the widths (whole vectors and their
// remainders) and alphas (clear, opaque, partly) of the pixels.

#include "ScopeBlend.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <random>

namespace {

// A premultiplied pixel: clear, opaque or partly covered, a third each.
QRgb randomPixel(std::mt19937 &random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int kind = byte(random) % 3;
    if (kind == 0)
        return 0;
    const int alpha = kind == 1 ? 255 : byte(random);
    const auto channel = [&] { return alpha == 0 ? 0 : byte(random) % (alpha + 1); };
    return qRgba(channel(), channel(), channel(), alpha);
}

} // namespace

class tst_ScopeBlend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blendsAsThePainterDoes_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("onto premultiplied pixels") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("onto opaque pixels") << int(QImage::Format_RGB32);
    }
    void blendsAsThePainterDoes()
    {
        QFETCH(int, format);
        std::mt19937 random(7);
        for (int width = 1; width <= 37; ++width) {
            const int height = 1 + width % 5;
            QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    reinterpret_cast<QRgb *>(source.scanLine(y))[x] = randomPixel(random);
            // Runs of one kind too, as glyphs have them: whole vectors clear or opaque.
            if (width > 16) {
                std::fill_n(reinterpret_cast<QRgb *>(source.scanLine(0)), 8, 0u);
                std::fill_n(reinterpret_cast<QRgb *>(source.scanLine(0)) + 8, 8, 0xff204060u);
            }
            QImage target(width + 6, height + 4, QImage::Format(format));
            for (int y = 0; y < target.height(); ++y)
                for (int x = 0; x < target.width(); ++x)
                    reinterpret_cast<QRgb *>(target.scanLine(y))[x] =
                        format == QImage::Format_RGB32 ? (randomPixel(random) | 0xff000000u)
                                                       : randomPixel(random);

            QImage expected = target;
            {
                QPainter painter(&expected);
                painter.drawImage(QPoint(3, 2), source);
            }
            ScopeBlend::sourceOver(target.scanLine(2) + 3 * 4, target.bytesPerLine(),
                                   source.constBits(), source.bytesPerLine(), width, height);
            QVERIFY2(target == expected, qPrintable(QStringLiteral("width %1").arg(width)));
        }
    }
};

QTEST_MAIN(tst_ScopeBlend)
#include "tst_scopeblend.moc"
