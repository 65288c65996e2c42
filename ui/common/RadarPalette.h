#pragma once

#include <QColor>
#include <QPalette>

// Every colour of the window. The constants are constant-initialised sRGB
// colours, so they are identical on every read and safe from any thread.
namespace RadarPalette {

namespace detail {
constexpr ushort channel(double value)
{
    const double clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    return ushort(clamped * 65535.0 + 0.5);
}
} // namespace detail

// A colour from sRGB components and opacity in 0…1.
constexpr QColor rgbF(double red, double green, double blue, double opacity = 1.0)
{
    return QColor{QColor::Rgb, detail::channel(opacity), detail::channel(red),
                  detail::channel(green), detail::channel(blue)};
}

inline constexpr QColor windowBg = rgbF(0.055, 0.067, 0.09);
inline constexpr QColor panelBg = rgbF(0.075, 0.09, 0.12);
inline constexpr QColor radarWellBg = rgbF(0.039, 0.051, 0.075);
inline constexpr QColor cardBg = rgbF(0.102, 0.122, 0.161);
inline constexpr QColor border = rgbF(1.0, 1.0, 1.0, 0.085);
inline constexpr QColor ringLine = rgbF(0.45, 0.56, 0.72, 0.19);
inline constexpr QColor crosshair = rgbF(0.45, 0.56, 0.72, 0.11);
inline constexpr QColor textPrimary = rgbF(0.93, 0.95, 0.98);
inline constexpr QColor textSecond = rgbF(0.58, 0.64, 0.72);
inline constexpr QColor textMuted = rgbF(0.39, 0.44, 0.52);
inline constexpr QColor fr24Gold = rgbF(0.98, 0.78, 0.12);
inline constexpr QColor fr24HeliGold = rgbF(1.0, 0.84, 0.24);
inline constexpr QColor fr24Selected = rgbF(0.98, 0.32, 0.18);
inline constexpr QColor fr24Hover = rgbF(1.0, 0.91, 0.48);
inline constexpr QColor iconStroke = rgbF(0.03, 0.04, 0.06);
inline constexpr QColor airportBlue = rgbF(0.28, 0.72, 0.96);
inline constexpr QColor userDot = rgbF(0.22, 0.84, 0.54);
// Watched aircraft (the command line's watch list) and emergencies: their
// rings on the scope and their marks in the sidebar.
inline constexpr QColor watchViolet = rgbF(0.72, 0.52, 1.0);
inline constexpr QColor emergencyRed = rgbF(0.96, 0.12, 0.2);

// The map under the range rings, all in the rings' blue-grey so the well
// stays dark: land a shade lighter than the well (the blue-grey at 7 % over
// it, stored opaque so that overlapping strokes cannot show), the coastline
// a thin line at 24 %, country borders dimmer (14 %) and state or province
// borders dimmer still (9 %).
inline constexpr QColor mapLand = rgbF(0.0678, 0.0867, 0.1202);
inline constexpr QColor mapCoastline = rgbF(0.45, 0.56, 0.72, 0.24);
inline constexpr QColor mapBorder = rgbF(0.45, 0.56, 0.72, 0.14);
inline constexpr QColor mapStateBorder = rgbF(0.45, 0.56, 0.72, 0.09);

// Plain white at an opacity, used directly by the scope's rim and ticks.
constexpr QColor white(double opacity)
{
    return rgbF(1.0, 1.0, 1.0, opacity);
}

// The colour taken at a further opacity: its own opacity times `factor`.
QColor withOpacity(const QColor &color, double factor);

// The colour of a trail segment flown at `altitudeFt`, in six fixed bands.
// Bounds belong to the band above; NaN fails every test and lands in the top band.
QColor trailColor(double altitudeFt);

// The window's dark appearance: `base` with every role the widgets read
// taken from the colours above.
QPalette darkPalette(QPalette base);

} // namespace RadarPalette
