/*
 * Implements the palette's runtime helpers: scaling a colour's opacity, mapping an altitude to a
 * trail colour, and writing the window colours into a QPalette.
 */
#include "RadarPalette.h"

#include <algorithm>

namespace RadarPalette {

QColor withOpacity(const QColor &color, double factor)
{
    QColor result = color;
    // The product is clamped, so 0.8 * 1.5 = 1.2 becomes fully opaque and a negative factor gives
    // full transparency.
    result.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return result;
}

QColor trailColor(double altitudeFt)
{
    // Bounds are tested in rising order, so the first threshold above the altitude wins. For
    // example, 4000 ft fails the first two tests and gets the third band.
    if (altitudeFt < 600)
        return rgbF(0.92, 0.95, 0.98);
    if (altitudeFt < 4000)
        return rgbF(0.52, 0.90, 0.28);
    if (altitudeFt < 10000)
        return rgbF(0.12, 0.82, 0.58);
    if (altitudeFt < 20000)
        return rgbF(0.10, 0.72, 0.92);
    if (altitudeFt < 30000)
        return rgbF(0.24, 0.52, 0.98);
    return rgbF(0.58, 0.38, 0.98);
}

QPalette darkPalette(QPalette base)
{
    // Window and Base share the background colour, so views and plain windows look alike.
    base.setColor(QPalette::Window, windowBg);
    base.setColor(QPalette::Base, windowBg);
    base.setColor(QPalette::AlternateBase, panelBg);
    base.setColor(QPalette::WindowText, textPrimary);
    base.setColor(QPalette::Text, textPrimary);
    base.setColor(QPalette::PlaceholderText, textMuted);
    base.setColor(QPalette::Button, cardBg);
    base.setColor(QPalette::ButtonText, textPrimary);
    base.setColor(QPalette::ToolTipBase, cardBg);
    base.setColor(QPalette::ToolTipText, textPrimary);
    return base;
}

} // namespace RadarPalette
