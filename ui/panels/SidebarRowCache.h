#pragma once

#include "SidebarRows.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <variant>

class QPainter;

// The painted rows of the sidebar list, kept as images so that a row whose
// look has not changed since the last paint is blitted instead of drawn again.
// An image holds the row over the list's background, aligned to the device's
// pixels, so a blit leaves the same pixels as drawing the row in place.
//
// Rows are found by id and reused while their look, the list's width, the
// device pixel ratio and the row's position within a device pixel stay the
// same. When only the icon's heading, a helicopter's blades or the altitude
// and speed texts changed (most rows of moving traffic), just those parts are
// drawn again, over the pixels kept from under them (see
// SidebarRows::AircraftRowPart). Bound: after each paint at
// most the rows painted plus `spareRows` images stay (least recently painted go first), so memory
// is about (rows in view + spareRows) x width x row height x 4 bytes x ratio squared, plus for each
// aircraft row its two bands (about 40 % of the row).
class SidebarRowCache
{
public:
    using Look = std::variant<AircraftRowLook, AirportRowLook, DividerRowLook>;
    static constexpr int spareRows = 8;

    // Starts a paint: counts rendered rows from zero.
    void beginPaint();
    // Paints the row `id` with `look` into `rect`, from its image when the
    // image is still good, else renders the image first. Where the painter
    // cannot place an image on whole device pixels the row is drawn directly.
    void paint(QPainter &painter, const QString &id, const QRectF &rect, const Look &look,
               const SidebarRowFonts &fonts);
    // Draws the row in place, bypassing the images (counted as rendered).
    void paintDirect(QPainter &painter, const QRectF &rect, const Look &look,
                     const SidebarRowFonts &fonts);
    // Counts the row `id` as painted without painting it: a row in view that
    // a partial repaint left alone keeps its image (and place in the bound).
    void keep(const QString &id);
    // Ends a paint: drops the least recently painted images beyond the bound.
    void endPaint();
    // Drops every image (resize, device pixel ratio, font or palette change).
    void clear();

    // Row images rendered (or rows drawn directly) during the last paint, in
    // whole or only their changed parts; and of those, the rows where only
    // the parts were drawn.
    int renderedRows() const { return m_rendered; }
    int partlyRenderedRows() const { return m_partly; }
    qsizetype size() const { return m_rows.size(); }

private:
    static void paintLook(QPainter &painter, const QRectF &rect, const Look &look,
                          const SidebarRowFonts &fonts);

    struct Row
    {
        Look look;
        QSizeF size;
        double dpr = 1;
        double offsetY = 0; // the row's top below the image's top, in logical units
        QImage image;
        quint64 paintedAt = 0;
        // Aircraft rows drawn in parts: the pixels under the icon's, the
        // blades' and the trailing column's bands (device pixel columns),
        // before those parts were drawn; none for a part not drawn apart.
        double trailingWidth = -1; // < 0: drawn whole, no bands kept
        QImage iconUnder;
        int iconX = 0;
        QImage rotorUnder;
        int rotorX = 0;
        QImage trailingUnder;
        int trailingX = 0;
    };

    // Renders the row's image anew; aircraft rows in parts where they can be.
    void render(Row &row, QPainter &painter, const QRectF &rect, double imageTop, const Look &look,
                const SidebarRowFonts &fonts);
    // Draws only the icon, blades and trailing texts of `look` anew when
    // nothing else of the row changed; false when it must be rendered whole.
    bool retouch(Row &row, QPainter &painter, const QRectF &rect, double imageTop, const Look &look,
                 const SidebarRowFonts &fonts);

    QHash<QString, Row> m_rows;
    quint64 m_paint = 0;
    int m_painted = 0;
    int m_rendered = 0;
    int m_partly = 0;
};
