/*
 * Turns aircraft, airport and divider data into plain-value looks and paints those looks with
 * QPainter. It also supplies the geometry that lets a cache split an aircraft row into parts.
 * paintAircraftRow draws whichever of the steady, airframe, rotor and trailing parts its bit mask
 * selects. iconBand, rotorBand, trailingBand and partsApart say where those parts reach and
 * whether they can be drawn apart. A caller can therefore restore the pixels under one band and
 * redraw just that part. SidebarRowFonts computes every font, its metrics and both row heights
 * once for a given logical DPI.
 */
#include "SidebarRows.h"

#include "AircraftEmergency.h"
#include "AircraftSilhouettes.h"
#include "PanelStyle.h"
#include "PanelText.h"
#include "RadarPalette.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

// Ascent and height are read once here, so each drawText() avoids querying the metrics again.
SidebarRowFonts::Font::Font(const QFont &f)
    : font(f), metrics(f), ascent(metrics.ascent()), height(metrics.height())
{}

SidebarRowFonts::SidebarRowFonts(double logicalDpi)
    : modelName(PanelStyle::font(12, QFont::Medium, false, logicalDpi)),
      badge(PanelStyle::font(10, QFont::Medium, true, logicalDpi)),
      altitude(PanelStyle::font(11.5, QFont::DemiBold, true, logicalDpi)),
      speed(PanelStyle::font(10.5, QFont::Normal, true, logicalDpi)),
      airportCode(PanelStyle::font(11.5, QFont::Bold, true, logicalDpi)),
      airportName(PanelStyle::font(12, QFont::Medium, false, logicalDpi)),
      airportSub(PanelStyle::font(10, QFont::Normal, false, logicalDpi)),
      distance(PanelStyle::font(11, QFont::Medium, true, logicalDpi)),
      noMatch(PanelStyle::font(12, QFont::Normal, false, logicalDpi))
{
    using namespace SidebarRows;
    // The aircraft row must fit the icon and both two-line stacks; the tallest of the three sets
    // the content height.
    const double aircraftContent =
        std::max({iconSize, modelName.height + lineSpacing + badge.height,
                  altitude.height + lineSpacing + speed.height});
    // Rounded up to whole logical units, so a content height of 30.4 with a padding of 6 yields
    // 43.
    aircraftRowHeight = std::ceil(aircraftContent + 2 * paddingY);
    const double airportContent =
        std::max({airportCode.height, airportName.height + lineSpacing + airportSub.height,
                  distance.height});
    airportRowHeight = std::ceil(airportContent + 2 * paddingY);
}

namespace SidebarRows {

namespace {

// One line of text with its top at `top`, elided to `maxWidth`.
void drawText(QPainter &painter, const SidebarRowFonts::Font &font, const QColor &color,
              double left, double top, const QString &text, double maxWidth = -1)
{
    painter.setFont(font.font);
    painter.setPen(color);
    // A negative maxWidth, such as the default -1, means no limit; text that fits is drawn
    // unchanged.
    const bool tooWide = maxWidth >= 0 && font.metrics.horizontalAdvance(text) > maxWidth;
    // The clamp keeps a negative remaining width from reaching elidedText.
    const QString shown =
        tooWide ? font.metrics.elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth)) : text;
    // QPainter draws text at its baseline, so the ascent turns the given top into a baseline.
    painter.drawText(QPointF(left, top + font.ascent), shown);
}

// One of two stacked lines: where it starts and how wide it may be.
struct StackedLine
{
    // Held by reference, so the fonts object must outlive the StackedLine.
    const SidebarRowFonts::Font &font;
    QColor color;
    double left = 0;
    QString text;
    double maxWidth = -1;
};

// Two lines, `lineSpacing` apart, the pair vertically centred on `midY`.
void drawStacked(QPainter &painter, double midY, const StackedLine &upper, const StackedLine &lower)
{
    // The stack's height uses each line's own font, so the pair stays centred when the two fonts
    // differ.
    const double height = upper.font.height + lineSpacing + lower.font.height;
    const double top = midY - height / 2;
    drawText(painter, upper.font, upper.color, upper.left, top, upper.text, upper.maxWidth);
    drawText(painter, lower.font, lower.color, lower.left, top + upper.font.height + lineSpacing,
             lower.text, lower.maxWidth);
}

// The row's rounded background and the content box inside its paddings.
QRectF paintBackground(QPainter &painter, const QRectF &rowRect, const QColor &fill)
{
    // Insets only horizontally, so the filled background keeps the row's full height.
    const QRectF background = rowRect.adjusted(outerPaddingX, 0, -outerPaddingX, 0);
    PanelStyle::fillRoundedRect(painter, background, cornerRadius, fill);
    // Must match contentOf(), which part-wise painting uses without filling a background.
    return background.adjusted(innerPaddingX, paddingY, -innerPaddingX, -paddingY);
}

} // namespace

AircraftRowLook aircraftLook(const PositionedAircraft &entry, SpeedUnit speedUnit, bool followed,
                             bool hovered, const AircraftRowMarks &marks)
{
    const AircraftState &a = entry.aircraft;
    const UnfollowedPlaneReadout readout = a.unfollowedReadout(speedUnit);
    AircraftRowLook look;
    look.silhouette = a.silhouette;
    // Quantising the heading keeps small track changes from altering the look, so cached rows are
    // not invalidated.
    look.trackDeg = steppedHeading(a.renderTrackDeg);
    // Zeroed for fixed-wing aircraft, so a changing phase never counts as a change for them.
    look.rotorPhase = a.silhouette.isHelicopter() ? a.rotorPhase : 0;
    look.followed = followed;
    look.hovered = hovered;
    look.watched = marks.watched;
    look.emergency = marks.emergency;
    look.modelName = readout.modelName;
    look.altitudeText = readout.altitudeText;
    look.speedText = readout.speedText;
    look.badgeLine = PanelText::aircraftBadgeLine(readout, a.silhouette);
    // Aircraft outside the circle also show their distance and bearing from the centre on the
    // badge line.
    if (marks.outsideCircle)
        look.badgeLine +=
            QStringLiteral(" \u00B7 ") +
            PanelText::distanceText(entry.distanceFromCenterMiles, entry.bearingFromCenterRad);
    return look;
}

AirportRowLook airportLook(const NearbyAirport &airport, bool hovered)
{
    return AirportRowLook{hovered, airport.airport.code, airport.airport.name,
                          PanelText::airportSecondLine(airport.airport),
                          PanelText::airportDistance(airport.distanceMiles)};
}

DividerRowLook dividerLook(double radiusMiles)
{
    return DividerRowLook{QStringLiteral("Outside ") + PanelText::radiusReadout(radiusMiles)};
}

namespace {

// The icon as AircraftSilhouettes::draw places it, one part only.
void drawIconPart(QPainter &painter, const AircraftRowLook &look, QPointF center,
                  AircraftSilhouettes::Part part)
{
    // save() and restore() keep the translate, rotate and scale from leaking into later parts
    // drawn with this painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(center);
    painter.rotate(look.trackDeg);
    painter.scale(iconScale, iconScale);
    // The followed aircraft gets the selected colour and all others the gold one, as in
    // paintAircraftRow's whole-row draw.
    AircraftSilhouettes::drawPlaced(painter, look.silhouette, look.rotorPhase,
                                    look.followed ? RadarPalette::fr24Selected
                                                  : RadarPalette::fr24Gold,
                                    RadarPalette::iconStroke, part);
    painter.restore();
}

// The content box inside the paddings, as paintBackground returns it.
QRectF contentOf(const QRectF &rowRect)
{
    return rowRect.adjusted(outerPaddingX, 0, -outerPaddingX, 0)
        .adjusted(innerPaddingX, paddingY, -innerPaddingX, -paddingY);
}

} // namespace

double trailingWidth(const AircraftRowLook &look, const SidebarRowFonts &fonts)
{
    // The wider of the two stacked texts sets the trailing column, and with it where the leading
    // texts must stop.
    return std::max(fonts.altitude.metrics.horizontalAdvance(look.altitudeText),
                    fonts.speed.metrics.horizontalAdvance(look.speedText));
}

double steppedHeading(double trackDeg)
{
    // NaN and infinity are returned unchanged.
    if (!std::isfinite(trackDeg))
        return trackDeg;
    constexpr int steps = int(360 / iconHeadingStepDeg);
    // fmod keeps the sign, so -10 becomes 350 after the correction below.
    double folded = std::fmod(trackDeg, 360.0);
    if (folded < 0)
        folded += 360;
    // The modulo wraps the top step back to zero; with a step of 5, 358 rounds to 72 steps, and 72
    // % 72 gives 0.
    return double(int(std::lround(folded / iconHeadingStepDeg)) % steps) * iconHeadingStepDeg;
}

QRectF iconBand(const QRectF &rowRect)
{
    // Half an icon box and two units more: every class reaches less at any
    // heading (AircraftSilhouettes::extentRadius x iconScale, checked by the
    // tests), and the leading texts start itemSpacing after the box.
    const double half = iconSize / 2 + 2;
    // The icon's centre, as paintAircraftRow places it.
    const double x = contentOf(rowRect).left() + iconSize / 2;
    // The band spans the row's full height to match the full-height strips the cache copies.
    return QRectF(x - half, rowRect.top(), 2 * half, rowRect.height());
}

QRectF rotorBand(const QRectF &rowRect)
{
    // The blades and hub reach about 7.2 around the icon's centre.
    const double half = iconSize / 2 - 1;
    const double x = contentOf(rowRect).left() + iconSize / 2;
    return QRectF(x - half, rowRect.top(), 2 * half, rowRect.height());
}

QRectF trailingBand(const QRectF &rowRect, double trailingWidth)
{
    // The band starts one itemSpacing left of the texts and runs to the row's right edge, covering
    // the padding too.
    const double left = contentOf(rowRect).right() - trailingWidth - itemSpacing;
    return QRectF(left, rowRect.top(), rowRect.right() - left, rowRect.height());
}

bool partsApart(const QRectF &rowRect, const AircraftRowLook &look, const SidebarRowFonts &fonts,
                double trailingWidth)
{
    // Leading texts are elided to textWidth, which ends itemSpacing +
    // minimumGap before the trailing band; room for an ellipsis at least.
    const QRectF content = contentOf(rowRect);
    const double textLeft = content.left() + iconSize + itemSpacing;
    const double textWidth =
        content.right() - trailingWidth - itemSpacing - minimumGap - itemSpacing - textLeft;
    constexpr double leastText = 24;
    // Written as a negation so a NaN width also fails.
    if (!(textWidth >= leastText))
        return false;
    if (look.emergency.isEmpty())
        return true;
    const double pillWidth =
        fonts.badge.metrics.horizontalAdvance(AircraftEmergency::badgeText(look.emergency)) + 8;
    // The 5 is the gap paintAircraftRow leaves after the pill; the badge text after it still needs
    // leastText.
    return pillWidth + 5 + leastText <= textWidth;
}

bool sameSteadyLook(const AircraftRowLook &a, const AircraftRowLook &b)
{
    // Heading, blade phase, altitude and speed are left out; those are the parts a retouch can
    // redraw on its own.
    return a.silhouette == b.silhouette && a.followed == b.followed && a.hovered == b.hovered &&
           a.watched == b.watched && a.emergency == b.emergency && a.modelName == b.modelName &&
           a.badgeLine == b.badgeLine;
}

void paintAircraftRow(QPainter &painter, const QRectF &rowRect, const AircraftRowLook &look,
                      const SidebarRowFonts &fonts, quint8 parts)
{
    // The steady part carries the background, the watch ring, the model name and the badge line.
    const bool steady = parts & steadyPart;
    const QRectF content = contentOf(rowRect);
    const double midY = content.center().y();
    if (steady) {
        const QColor fill = look.followed
                                ? RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.16)
                            : look.hovered ? RadarPalette::white(0.06)
                                           : QColor(Qt::transparent);
        paintBackground(painter, rowRect, fill);
        // The red tint is laid over the plain fill only when the row is neither followed nor
        // hovered.
        if (!look.emergency.isEmpty() && !look.followed && !look.hovered)
            paintBackground(painter, rowRect,
                            RadarPalette::withOpacity(RadarPalette::emergencyRed, 0.12));
    }

    // 1. Icon.
    const QPointF iconCenter(content.left() + iconSize / 2, midY);
    // A whole row uses the single combined icon draw; part-wise painting draws the airframe and
    // blades separately.
    if (parts == wholeRow) {
        AircraftSilhouettes::draw(
            painter, look.silhouette, iconCenter, look.trackDeg, look.rotorPhase, iconScale,
            look.followed ? RadarPalette::fr24Selected : RadarPalette::fr24Gold,
            RadarPalette::iconStroke);
    } else {
        if (parts & airframePart)
            drawIconPart(painter, look, iconCenter, AircraftSilhouettes::Part::airframe);
        // Blades exist only for helicopters.
        if ((parts & rotorPart) && look.silhouette.isHelicopter())
            drawIconPart(painter, look, iconCenter, AircraftSilhouettes::Part::rotor);
    }
    // The watch ring belongs to the steady part, so it is not redrawn when only the icon changes.
    if (steady && look.watched) {
        painter.setPen(QPen(RadarPalette::watchViolet, 1.25));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(iconCenter, iconSize / 2 + 1.5, iconSize / 2 + 1.5);
    }

    // When only icon parts were asked for, the texts are left alone.
    if (!(parts & (steadyPart | trailingPart)))
        return;

    // 4. Altitude and speed, trailing-aligned.
    const double altitudeWidth = fonts.altitude.metrics.horizontalAdvance(look.altitudeText);
    const double speedWidth = fonts.speed.metrics.horizontalAdvance(look.speedText);
    // Computed even for a steady-only paint, because the leading texts' width depends on it.
    const double trailingWidth = std::max(altitudeWidth, speedWidth);
    if (parts & trailingPart)
        drawStacked(
            painter, midY,
            {fonts.altitude, RadarPalette::textPrimary, content.right() - altitudeWidth,
             look.altitudeText},
            {fonts.speed, RadarPalette::textSecond, content.right() - speedWidth, look.speedText});
    if (!steady)
        return;

    // 2. Model and badge, leading-aligned, up to the minimum gap.
    const double textLeft = content.left() + iconSize + itemSpacing;
    const double textWidth =
        content.right() - trailingWidth - itemSpacing - minimumGap - itemSpacing - textLeft;
    const double leadingHeight = fonts.modelName.height + lineSpacing + fonts.badge.height;
    const double leadingTop = midY - leadingHeight / 2;
    // The model name is elided to stop before the minimum gap in front of the trailing column.
    drawText(painter, fonts.modelName, RadarPalette::textPrimary, textLeft, leadingTop,
             look.modelName, textWidth);
    const bool helicopter = look.silhouette.isHelicopter();
    const double badgeTop = leadingTop + fonts.modelName.height + lineSpacing;
    double badgeLeft = textLeft;
    if (!look.emergency.isEmpty()) {
        const QString word = AircraftEmergency::badgeText(look.emergency);
        const double wordWidth = fonts.badge.metrics.horizontalAdvance(word);
        // The pill extends half a unit above and below the badge text, with 4 units of padding on
        // each side.
        const QRectF pill(badgeLeft, badgeTop - 0.5, wordWidth + 8, fonts.badge.height + 1);
        PanelStyle::fillRoundedRect(painter, pill, 3, RadarPalette::emergencyRed);
        drawText(painter, fonts.badge, RadarPalette::textPrimary, badgeLeft + 4, badgeTop, word);
        badgeLeft = pill.right() + 5;
    }
    drawText(painter, fonts.badge, helicopter ? RadarPalette::fr24Gold : RadarPalette::textMuted,
             badgeLeft, badgeTop, look.badgeLine,
             std::max(0.0, textWidth - (badgeLeft - textLeft)));
}

void paintOutsideDivider(QPainter &painter, const QRectF &rowRect, const DividerRowLook &look,
                         const SidebarRowFonts &fonts)
{
    const double width = fonts.badge.metrics.horizontalAdvance(look.label);
    const double midY = rowRect.center().y();
    const double left = rowRect.left() + outerPaddingX + innerPaddingX;
    const double right = rowRect.right() - outerPaddingX - innerPaddingX;
    // The label is centred on the row, and the lines stop 8 units short of it on each side.
    const double textLeft = rowRect.center().x() - width / 2;
    painter.setPen(QPen(RadarPalette::border, 1));
    painter.drawLine(QPointF(left, midY), QPointF(textLeft - 8, midY));
    painter.drawLine(QPointF(textLeft + width + 8, midY), QPointF(right, midY));
    // Vertical centring uses the font height, as drawText() takes the top of the text.
    drawText(painter, fonts.badge, RadarPalette::textMuted, textLeft, midY - fonts.badge.height / 2,
             look.label);
}

void paintAirportRow(QPainter &painter, const QRectF &rowRect, const AirportRowLook &look,
                     const SidebarRowFonts &fonts)
{
    const QRectF content = paintBackground(
        painter, rowRect, look.hovered ? RadarPalette::white(0.06) : QColor(Qt::transparent));
    const double midY = content.center().y();

    // The code is elided to a fixed column, so the names of all airports start at the same x.
    drawText(painter, fonts.airportCode, RadarPalette::airportBlue, content.left(),
             midY - fonts.airportCode.height / 2, look.code, airportCodeWidth);

    const double distanceWidth = fonts.distance.metrics.horizontalAdvance(look.distance);
    // The distance is right-aligned to the content box's edge.
    drawText(painter, fonts.distance, RadarPalette::textSecond, content.right() - distanceWidth,
             midY - fonts.distance.height / 2, look.distance);

    const double textLeft = content.left() + airportCodeWidth + itemSpacing;
    // The name lines stop before the distance by the same gaps an aircraft row leaves before its
    // trailing texts.
    const double textWidth =
        content.right() - distanceWidth - itemSpacing - minimumGap - itemSpacing - textLeft;
    drawStacked(painter, midY,
                {fonts.airportName, RadarPalette::textPrimary, textLeft, look.name, textWidth},
                {fonts.airportSub, RadarPalette::textMuted, textLeft, look.secondLine, textWidth});
}

} // namespace SidebarRows
