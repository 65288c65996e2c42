/*
 * Draws one information card in the top-left corner: for the hovered aircraft when it is in the
 * list and not the followed one, otherwise for the hovered airport. paintCard takes rows of text
 * runs and measures each with font metrics for the painter's device. It sizes a rounded card from
 * those measurements, then draws the runs left to right, each centred vertically in its row. It
 * returns the area it painted, widened slightly, which render passes to noteOverlay.
 */
#include "HoverCardLayer.h"

#include "GeoMath.h"
#include "NumberText.h"
#include "PanelStyle.h"
#include "RadarPalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QRectF HoverCardLayer::paintCard(QPainter &painter, const QList<QList<Run>> &rows,
                                 const QList<double> &gaps, double rowSpacing,
                                 const std::optional<qsizetype> &badgeIndex)
{
    // Metrics are taken for the painter's device, so the measured widths match the widths drawn.
    const QPaintDevice *device = painter.device();
    double contentWidth = 0;
    double contentHeight = 0;
    QList<double> rowHeights;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        double width = 0;
        double height = 0;
        for (qsizetype i = 0; i < rows[r].size(); ++i) {
            const QFontMetricsF metrics(rows[r][i].font, device);
            QSizeF s(metrics.horizontalAdvance(rows[r][i].text), metrics.height());
            // Only a run in the first row can be the badge. It is measured and drawn 10 wider and
            // 3 taller than its text.
            if (r == 0 && badgeIndex && i == *badgeIndex)
                s += QSizeF(10, 3); // padded 5 left and right, 1.5 top and bottom
            // gaps must have an entry for every non-empty row; the gap goes between runs, never
            // before the first. For example, a model name 80 wide and a badge 30 + 10 wide with
            // gap 6 give a width of 126.
            width += s.width() + (i > 0 ? gaps[r] : 0);
            height = std::max(height, s.height());
        }
        rowHeights.append(height);
        contentWidth = std::max(contentWidth, width);
        // rowSpacing is added only between rows, not above the first.
        contentHeight += height + (r > 0 ? rowSpacing : 0);
    }
    // The content gets 11 of padding at each side and 8 at top and bottom. For example, content of
    // 126 × 34 gives a card of 148 × 50 at (14, 14).
    const QRectF card(14, 14, contentWidth + 22, contentHeight + 16);
    QPainterPath frame;
    frame.addRoundedRect(card, 7, 7);
    painter.fillPath(frame, RadarPalette::withOpacity(RadarPalette::panelBg, 0.95));
    painter.strokePath(frame, QPen(RadarPalette::border, 1));

    double y = card.top() + 8;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        double x = card.left() + 11;
        for (qsizetype i = 0; i < rows[r].size(); ++i) {
            const Run &run = rows[r][i];
            const QFontMetricsF metrics(run.font, device);
            const bool badge = r == 0 && badgeIndex && i == *badgeIndex;
            // These match the sizes measured in the first pass, so every run's top lands inside
            // its row's height.
            const double width = metrics.horizontalAdvance(run.text) + (badge ? 10 : 0);
            const double height = metrics.height() + (badge ? 3 : 0);
            const double top = y + (rowHeights[r] - height) / 2;
            if (badge) {
                QPainterPath chip;
                chip.addRoundedRect(QRectF(x, top, width, height), 3, 3);
                painter.fillPath(chip, RadarPalette::withOpacity(RadarPalette::fr24Gold, 0.14));
            }
            painter.setFont(run.font);
            painter.setPen(run.color);
            painter.drawText(
                QPointF(x + (badge ? 5 : 0), top + (badge ? 1.5 : 0) + metrics.ascent()), run.text);
            // A gap is also added after a row's last run, but x is reset for the next row, so it
            // has no effect.
            x += width + gaps[r];
        }
        y += rowHeights[r] + rowSpacing;
    }
    // The frame's stroke and the texts' antialiased edges, with room to spare.
    return card.adjusted(-3, -3, 3, 3);
}

void HoverCardLayer::render(QPainter &painter, const ScopeScene &scene)
{
    const RadarScene &state = scene.state;
    if (!state.showHoverCard)
        return;
    // Clipping is switched off so the card can extend past whatever clip the earlier layers left
    // set.
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPaintDevice *device = painter.device();
    const auto font = [device](double size, QFont::Weight weight, bool monospaced = false) {
        return PanelStyle::font(device, size, weight, monospaced);
    };
    const auto &hovered = state.hoveredAircraftID;
    // If the hovered aircraft is also the followed one, this aircraft card is skipped. If nothing
    // is followed, the two optionals differ and the card is drawn.
    if (hovered && hovered != state.followedAircraftID) {
        const auto it =
            std::find_if(state.visible.cbegin(), state.visible.cend(),
                         [&](const PositionedAircraft &p) { return p.id() == *hovered; });
        if (it != state.visible.cend()) {
            const UnfollowedPlaneReadout r = it->aircraft.unfollowedReadout(state.speedUnit);
            const QFont values = font(11, QFont::Medium, true);
            scene.noteOverlay(paintCard(
                painter,
                {{Run{r.modelName, font(12, QFont::DemiBold), RadarPalette::textPrimary},
                  Run{r.typeBadge, font(10, QFont::DemiBold, true), RadarPalette::fr24Gold}},
                 {Run{QStringLiteral("ALT ") + r.altitudeText, values, RadarPalette::textSecond},
                  Run{QStringLiteral("SPD ") + r.speedText, values, RadarPalette::textSecond}}},
                {6, 12}, 4, qsizetype(1)));
            // The aircraft card takes precedence: no airport card is drawn in the same frame.
            return;
        }
        // The hovered aircraft has left the list: no card until the next hover report.
    }
    const auto &airportID = state.hoveredAirportID;
    if (!airportID)
        return;
    const QList<NearbyAirport> &airports = state.nearbyAirports;
    const auto it = std::find_if(airports.cbegin(), airports.cend(), [&](const NearbyAirport &a) {
        return a.airport.id() == *airportID;
    });
    if (it == airports.cend())
        return;
    // The detail line joins the distance, " mi ", a compass point, " · Elev ", the elevation and "
    // ft".
    const QString detail = NumberText::fixed(it->distanceMiles, 1) + QStringLiteral(" mi ") +
                           GeoMath::compassCardinal(it->bearingRadians) +
                           QStringLiteral(" \u00B7 Elev ") +
                           QString::number(it->airport.elevationFt) + QStringLiteral(" ft");
    scene.noteOverlay(
        paintCard(painter,
                  {{Run{it->airport.code, font(11.5, QFont::Bold, true), RadarPalette::airportBlue},
                    Run{it->airport.name, font(12, QFont::DemiBold), RadarPalette::textPrimary}},
                   {Run{detail, font(10.5, QFont::Normal, true), RadarPalette::textSecond}}},
                  {6, 0}, 3, std::nullopt));
}
