/*
 * Keeps an index of rows over this frame's aircraft, the search matches outside the circle, or the
 * nearby airports, and paints and hit-tests those rows by arithmetic on one shared row height.
 * setAircraft, setSearchText and the model's filter and airport signals rebuild m_rows or
 * m_airportRows, which also resets the scroll range and re-runs pointer hover. paintRows draws
 * only the rows that meet the exposed area through SidebarRowCache and records in m_shown what the
 * screen now shows. The next updateChangedRows can then invalidate only the rows whose id or look
 * differ. The last pointer position is kept so hover can be recomputed when rows or the scroll
 * move under a still mouse.
 */
#include "SidebarList.h"

#include "GeoMath.h"
#include "PanelStyle.h"
#include "PanelText.h"
#include "RadarPalette.h"
#include "RadarViewModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

SidebarList::SidebarList(RadarViewModel &model, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model), m_fonts(logicalDpiY())
{
    setObjectName(QStringLiteral("sidebarList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Mouse tracking delivers moves without a pressed button, which hover needs.
    viewport()->setMouseTracking(true);
    // paintRows fills its own background, so Qt need not clear the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    PanelStyle::setColor(this, QPalette::Window, RadarPalette::panelBg);
    PanelStyle::setColor(this, QPalette::Base, RadarPalette::panelBg);

    // A change of filter or airports changes which rows exist, so the rows are rebuilt. The
    // signals below only change how rows look, so a repaint is enough for them.
    const auto rowsChanged = [this] {
        rebuildRows();
        viewport()->update();
    };
    connect(&m_model, &RadarViewModel::sidebarFilterChanged, this, rowsChanged);
    connect(&m_model, &RadarViewModel::nearbyAirportsChanged, this, rowsChanged);
    const auto repaint = [this] { viewport()->update(); };
    connect(&m_model, &RadarViewModel::hoveredAircraftIDChanged, this, repaint);
    connect(&m_model, &RadarViewModel::hoveredAirportIDChanged, this, repaint);
    connect(&m_model, &RadarViewModel::followedAircraftIDChanged, this, repaint);
    connect(&m_model, &RadarViewModel::speedUnitChanged, this, repaint);
    connect(&m_model, &RadarViewModel::radiusMilesChanged, this, repaint);
    // The rows are built once here so that rowCount and hit-testing are valid before the first
    // frame arrives.
    rebuildRows();
}

void SidebarList::setAircraft(const QList<PositionedAircraft> &visible)
{
    // m_rows holds indices into m_visible, so the rows must be rebuilt whenever the list is
    // replaced.
    m_visible = visible;
    rebuildRows();
    // Most frames change a few rows: only those are painted again.
    updateChangedRows();
}

void SidebarList::setSearchText(const QString &text)
{
    m_searchText = text;
    m_search = AircraftMatcher(text, AircraftMatcher::Mode::anyPart);
    // The memo is rebuilt around the new matcher, so no earlier search's state carries over.
    m_searchMemo = AircraftWatchList(m_search);
    rebuildRows();
    viewport()->update();
}

bool SidebarList::activateFirstMatch()
{
    if (listsAirports()) {
        if (m_airportRows.isEmpty())
            return false;
        m_model.applyLocationQuery(m_model.nearbyAirports().at(m_airportRows.first()).airport.code);
        return true;
    }
    // Divider rows give no aircraft and are skipped. When no in-range aircraft matches, the
    // nearest outside match is taken.
    for (int row = 0; row < rowCount(); ++row) {
        if (const PositionedAircraft *entry = aircraftOfRow(row)) {
            // Return never unfollows: a first match that is already followed is left alone,
            // whereas a click toggles the follow.
            if (m_model.followedAircraftID() != entry->id())
                m_model.selectAircraft(entry->id());
            return true;
        }
    }
    return false;
}

std::optional<QString> SidebarList::hoverAfterEnter(const std::optional<QString> &,
                                                    const QString &rowID)
{
    // Entering ignores the current id and always takes over the hover.
    return rowID;
}

std::optional<QString> SidebarList::hoverAfterLeave(const std::optional<QString> &current,
                                                    const QString &rowID)
{
    // With the hover on "A", leaving row "B" keeps "A", so a late leave cannot clear the hover a
    // newer enter has set.
    if (current && *current == rowID)
        return std::nullopt;
    return current;
}

bool SidebarList::listsAirports() const
{
    return m_model.sidebarFilter() == SidebarFilter::airports;
}

int SidebarList::rowCount() const
{
    return int(listsAirports() ? m_airportRows.size() : m_rows.size());
}

const PositionedAircraft *SidebarList::aircraftOfRow(int row) const
{
    // In airport mode m_rows is empty after a rebuild, and this check also guards against any
    // out-of-range row.
    if (listsAirports() || row < 0 || row >= m_rows.size())
        return nullptr;
    const ListRow &ref = m_rows.at(row);
    switch (ref.kind) {
    case ListRow::inside:
        return &m_visible.at(ref.index);
    case ListRow::outside:
        return &m_outside.at(ref.index);
    case ListRow::divider:
        break;
    }
    return nullptr;
}

QString SidebarList::rowID(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (listsAirports())
        return m_model.nearbyAirports().at(m_airportRows.at(row)).id();
    const PositionedAircraft *entry = aircraftOfRow(row);
    return entry ? entry->id() : QString();
}

bool SidebarList::isDividerRow(int row) const
{
    return !listsAirports() && row >= 0 && row < m_rows.size() &&
           m_rows.at(row).kind == ListRow::divider;
}

double SidebarList::rowHeight() const
{
    return listsAirports() ? m_fonts.airportRowHeight : m_fonts.aircraftRowHeight;
}

QRectF SidebarList::rowRect(int row) const
{
    // The top is listPaddingY + row * pitch - scroll, so row 0 sits one padding below the top when
    // the list is not scrolled.
    const double pitch = rowHeight() + SidebarRows::rowSpacing;
    const double top = SidebarRows::listPaddingY + row * pitch - verticalScrollBar()->value();
    return QRectF(0, top, viewport()->width(), rowHeight());
}

QString SidebarList::emptyListText() const
{
    // The message appears only for an empty aircraft list. An empty airport list shows nothing.
    if (listsAirports() || !m_rows.isEmpty())
        return {};
    return PanelText::noMatchingAircraft(m_model.radiusMiles());
}

void SidebarList::rebuildRows()
{
    // All three lists are cleared, so switching between airports and aircraft leaves no stale rows
    // behind.
    m_rows.clear();
    m_airportRows.clear();
    m_outside.clear();
    if (listsAirports()) {
        const QList<NearbyAirport> &airports = m_model.nearbyAirports();
        m_airportRows.reserve(airports.size());
        for (qsizetype i = 0; i < airports.size(); ++i) {
            if (m_search.isEmpty() || m_search.matches(airports.at(i).airport))
                m_airportRows.append(i);
        }
    } else {
        // Emergency rows go straight into m_rows and the others into m_laterRows, which is
        // appended afterwards. Visible aircraft [A, B (emergency), C] give the order B, A, C, and
        // each group keeps the nearest-first order.
        const SidebarFilter filter = m_model.sidebarFilter();
        m_rows.reserve(m_visible.size());
        // Emergencies first, then the rest, each nearest first: one pass.
        m_laterRows.clear();
        for (qsizetype i = 0; i < m_visible.size(); ++i) {
            const AircraftState &a = m_visible.at(i).aircraft;
            if (!filter.admits(a.silhouette))
                continue;
            if (!m_search.isEmpty() && !m_searchMemo.isWatched(a))
                continue;
            (a.texts->emergency.isEmpty() ? m_laterRows : m_rows)
                .append(ListRow{ListRow::inside, i});
        }
        m_rows.append(m_laterRows);
        if (!m_search.isEmpty()) {
            collectOutsideMatches();
            // The memo's frame is ended only after both the in-range lookups and the outside
            // lookups have used it.
            m_searchMemo.endFrame();
            if (!m_outside.isEmpty())
                m_rows.append(ListRow{ListRow::divider, 0});
            for (qsizetype i = 0; i < m_outside.size(); ++i)
                m_rows.append(ListRow{ListRow::outside, i});
        }
    }
    // Both the scroll range and the row under the pointer depend on the new rows.
    updateScrollRange();
    updatePointerHover();
}

void SidebarList::collectOutsideMatches()
{
    const RadarViewModel::Center center = m_model.effectiveCenter();
    const double radius = m_model.radiusMiles();
    const SidebarFilter filter = m_model.sidebarFilter();
    const auto &tracked = m_model.kinematics().aircraftByID();
    for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
        const SmoothedAircraft &a = it.value();
        if (!filter.admits(a.silhouette) || !m_searchMemo.isWatched(a))
            continue;
        const double distance =
            GeoMath::distanceMiles(center.lat, center.lon, a.renderLat, a.renderLon);
        // Aircraft within the radius are already listed among the in-range rows. A NaN distance
        // fails every comparison, so it is tested on its own and left out.
        if (radius >= distance || std::isnan(distance))
            continue; // inside: listed above
        PositionedAircraft entry{
            a, distance, GeoMath::bearingRadians(center.lat, center.lon, a.renderLat, a.renderLon)};
        // Only the distance and bearing from the centre are computed here, and they stand in for
        // the distance and bearing from the user.
        entry.distanceFromUserMiles = entry.distanceFromCenterMiles;
        entry.bearingFromUserRad = entry.bearingFromCenterRad;
        // The watched mark comes from the model's watch patterns and is separate from the search.
        entry.watched = m_model.watchPatterns().matches(a);
        m_outside.append(std::move(entry));
    }
    // The list is sorted before it is cut, so the maxOutsideMatches entries kept are the nearest
    // ones.
    std::sort(m_outside.begin(), m_outside.end(),
              [](const PositionedAircraft &x, const PositionedAircraft &y) {
                  return x.distanceFromCenterMiles < y.distanceFromCenterMiles;
              });
    if (m_outside.size() > maxOutsideMatches)
        m_outside.resize(maxOutsideMatches);
}

void SidebarList::updateScrollRange()
{
    const int rows = rowCount();
    // Three rows make 2 * listPaddingY + 3 * rowHeight + 2 * rowSpacing: the spacing falls only
    // between rows.
    const double content = rows == 0 ? 0
                                     : 2 * SidebarRows::listPaddingY + rows * rowHeight() +
                                           (rows - 1) * SidebarRows::rowSpacing;
    const int viewportHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // A list shorter than the viewport gets a range of 0 to 0, so it does not scroll.
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewportHeight));
    bar->setPageStep(viewportHeight);
    // The wheel and the arrow keys scroll by half a row.
    bar->setSingleStep(int(rowHeight() / 2));
}

std::pair<int, int> SidebarList::rowsInView(const QSize &viewportSize) const
{
    const double height = rowHeight();
    const double pitch = height + SidebarRows::rowSpacing;
    const double scroll = verticalScrollBar()->value();
    // This takes the first row whose bottom lies below the scroll position. With padding 0, height
    // 30, spacing 2 and scroll 40: floor(10 / 32) + 1 = 1, because row 0 (0 to 30) is already out
    // of view.
    const int first =
        std::max(0, int(std::floor((scroll - SidebarRows::listPaddingY - height) / pitch)) + 1);
    // This takes the last row whose top lies above the bottom edge, clamped to the last row. With
    // no rows, last is -1, below first.
    const int last = std::min(
        rowCount() - 1,
        int(std::floor((scroll + viewportSize.height() - SidebarRows::listPaddingY) / pitch)));
    return {first, last};
}

SidebarRowCache::Look SidebarList::lookOfRow(int row, QString &id) const
{
    if (listsAirports()) {
        const NearbyAirport &airport = m_model.nearbyAirports().at(m_airportRows.at(row));
        id = airport.id();
        const auto &hovered = m_model.hoveredAirportID();
        return SidebarRows::airportLook(airport, hovered && *hovered == id);
    }
    const PositionedAircraft *entry = aircraftOfRow(row);
    if (!entry) {
        id.clear();
        // A row without an aircraft is the divider, and its look depends on the radius.
        return SidebarRows::dividerLook(m_model.radiusMiles());
    }
    id = entry->id();
    const auto &followed = m_model.followedAircraftID();
    const auto &hovered = m_model.hoveredAircraftID();
    AircraftRowMarks marks;
    marks.watched = entry->watched;
    marks.emergency = entry->aircraft.texts->emergency;
    // Only outside rows get the outside-circle mark, read from the row's kind rather than from its
    // distance.
    marks.outsideCircle = m_rows.at(row).kind == ListRow::outside;
    return SidebarRows::aircraftLook(*entry, m_model.speedUnit(), followed && *followed == id,
                                     hovered && *hovered == id, marks);
}

void SidebarList::paintList(QPainter &painter, const QSize &viewportSize)
{
    // The list is painted as if fully exposed, and onScreen is false, so m_shown keeps describing
    // the real screen.
    paintRows(painter, viewportSize, QRect(QPoint(0, 0), viewportSize), false);
}

void SidebarList::paintRows(QPainter &painter, const QSize &viewportSize, const QRect &exposed,
                            bool onScreen)
{
    const QRect all(QPoint(0, 0), viewportSize);
    const bool whole = exposed.contains(all);
    painter.fillRect(whole ? all : exposed, RadarPalette::panelBg);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_lastPaintedRows = 0;
    // Cached images belong to one device pixel ratio, so a change of ratio drops them all. A
    // painter with no device counts as ratio 1.
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (ratio != m_rowCacheRatio) {
        m_rowCache.clear();
        m_rowCacheRatio = ratio;
    }
    m_rowCache.beginPaint();

    const QString empty = emptyListText();
    const int rows = rowCount();
    // The record is reset for a full paint, which rebuilds it below, and for an empty list or the
    // airport list, which it does not cover.
    if (onScreen && (whole || !empty.isEmpty() || rows == 0 || listsAirports()))
        m_shown = Shown{};
    if (!empty.isEmpty()) {
        painter.setFont(m_fonts.noMatch.font);
        painter.setPen(RadarPalette::textMuted);
        const double top = SidebarRows::listPaddingY + SidebarRows::noMatchTopPadding;
        painter.drawText(QRectF(0, top, viewportSize.width(), m_fonts.noMatch.height),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, empty);
        return;
    }
    if (rows == 0)
        return;
    const auto [first, last] = rowsInView(viewportSize);
    const int scroll = verticalScrollBar()->value();
    // What the screen shows of each aircraft row in view, for setAircraft to
    // repaint only the rows that change.
    if (onScreen && !listsAirports()) {
        // A full paint starts a fresh record with one slot per row in view. A partial paint keeps
        // the record only if the scroll, size and row span still match, and otherwise invalidates
        // it so updateChangedRows falls back to a full update.
        if (whole) {
            m_shown = Shown{true, scroll, viewportSize, first, QList<ShownRow>(last - first + 1)};
        } else if (!(m_shown.valid && m_shown.scroll == scroll && m_shown.size == viewportSize &&
                     m_shown.first == first && m_shown.rows.size() == last - first + 1)) {
            m_shown = Shown{};
        }
    }

    const double height = rowHeight();
    const double pitch = height + SidebarRows::rowSpacing;
    QString id;
    for (int row = first; row <= last; ++row) {
        const QRectF rect(0, SidebarRows::listPaddingY + row * pitch - scroll, viewportSize.width(),
                          height);
        // Rows outside the exposed area are not drawn, but keep is still called with their id.
        if (!whole && !rect.intersects(exposed)) {
            m_rowCache.keep(rowID(row));
            continue;
        }
        const SidebarRowCache::Look look = lookOfRow(row, id);
        if (m_rowCacheEnabled)
            m_rowCache.paint(painter, id, rect, look, m_fonts);
        else
            m_rowCache.paintDirect(painter, rect, look, m_fonts);
        // The divider is not counted as a painted row.
        if (!isDividerRow(row))
            ++m_lastPaintedRows;
        if (onScreen && m_shown.valid) {
            // A row cut by the exposed area shows partly what it showed before.
            ShownRow &shown = m_shown.rows[row - first];
            // A row only partly inside the exposed area is marked unknown, so the next
            // updateChangedRows repaints it whatever its look is.
            shown.known = whole || exposed.contains(rect.toAlignedRect());
            shown.id = id;
            shown.look = look;
        }
    }
    m_rowCache.endPaint();
}

void SidebarList::updateChangedRows()
{
    const QSize size = viewport()->size();
    const int scroll = verticalScrollBar()->value();
    // Without a valid record with the cache on, for airports, for an empty list, or after a scroll
    // or resize, the whole viewport is repainted.
    if (!m_shown.valid || !m_rowCacheEnabled || listsAirports() || rowCount() == 0 ||
        m_shown.scroll != scroll || m_shown.size != size) {
        viewport()->update();
        return;
    }
    const auto [first, last] = rowsInView(size);
    // A changed span of rows in view, for example because fewer rows now reach the bottom, also
    // forces a full repaint.
    if (first != m_shown.first || last - first + 1 != m_shown.rows.size()) {
        viewport()->update();
        return;
    }
    const double height = rowHeight();
    const double pitch = height + SidebarRows::rowSpacing;
    QString id;
    for (int row = first; row <= last; ++row) {
        const ShownRow &shown = m_shown.rows.at(row - first);
        const SidebarRowCache::Look look = lookOfRow(row, id);
        // Only rows whose id or look changed are invalidated, and Qt merges these rects into the
        // next paint event's exposed area.
        if (shown.known && shown.id == id && shown.look == look)
            continue;
        const QRectF rect(0, SidebarRows::listPaddingY + row * pitch - scroll, size.width(),
                          height);
        viewport()->update(rect.toAlignedRect());
    }
}

void SidebarList::setRowCacheEnabled(bool enabled)
{
    m_rowCacheEnabled = enabled;
    // The cache is cleared so that images from before the switch are not reused.
    m_rowCache.clear();
    viewport()->update();
}

void SidebarList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    paintRows(painter, viewport()->size(), event->rect(), true);
}

void SidebarList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Cached images have the old width, and the scroll range depends on the viewport height.
    m_rowCache.clear();
    updateScrollRange();
}

void SidebarList::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // Cached images would still show the old fonts or colours.
        m_rowCache.clear();
        viewport()->update();
        break;
    default:
        break;
    }
    QAbstractScrollArea::changeEvent(event);
}

void SidebarList::scrollContentsBy(int, int)
{
    // dx and dy are ignored because rows are placed from the scroll bar's value. Hover is
    // recomputed because a still pointer now lies over a different row.
    viewport()->update();
    updatePointerHover();
}

std::optional<SidebarList::RowRef> SidebarList::rowAt(const QPointF &pos) const
{
    if (!QRectF(viewport()->rect()).contains(pos))
        return std::nullopt;
    const double pitch = rowHeight() + SidebarRows::rowSpacing;
    const double y = pos.y() + verticalScrollBar()->value() - SidebarRows::listPaddingY;
    if (y < 0)
        return std::nullopt;
    // With pitch 32 and height 30, y = 70 gives row 2 at offset 6, which is a hit. y = 62 gives
    // row 1 at offset 30, which falls in the gap.
    const int row = int(std::floor(y / pitch));
    if (row >= rowCount() || y - row * pitch >= rowHeight() || isDividerRow(row))
        return std::nullopt; // past the end, in the gap between two rows or the divider
    // The row's own area stops at its outer margins.
    if (pos.x() < SidebarRows::outerPaddingX ||
        pos.x() >= viewport()->width() - SidebarRows::outerPaddingX)
        return std::nullopt;
    // A row is identified by its id rather than its index, so press and release still compare
    // correctly across rebuilds that reorder the rows.
    return RowRef{rowID(row), listsAirports()};
}

void SidebarList::updatePointerHover()
{
    const std::optional<RowRef> now = m_pointer ? rowAt(*m_pointer) : std::nullopt;
    // If the pointer stays on the same row, nothing is sent to the model.
    if (now == m_pointerRow)
        return;
    const std::optional<RowRef> before = m_pointerRow;
    m_pointerRow = now;
    // The old row is left before the new one is entered, so the model briefly sees no hovered row
    // only when the pointer leaves the rows.
    if (before)
        leaveRow(*before);
    if (now)
        enterRow(*now);
}

void SidebarList::enterRow(const RowRef &row)
{
    if (row.airport)
        m_model.setHoveredAirportID(row.id);
    else
        m_model.setHoveredAircraftID(hoverAfterEnter(m_model.hoveredAircraftID(), row.id));
}

void SidebarList::leaveRow(const RowRef &row)
{
    // An airport row clears the airport hover unconditionally, unlike aircraft rows, whose hover
    // may have been taken over by another row or the scope.
    if (row.airport)
        m_model.setHoveredAirportID(std::nullopt);
    else if (m_model.hoveredAircraftID() == row.id) // another row or the scope may own it
        m_model.setHoveredAircraftID(hoverAfterLeave(m_model.hoveredAircraftID(), row.id));
}

void SidebarList::activateRow(const RowRef &row)
{
    if (row.airport) {
        // If the airport has gone from the model since the press, the click does nothing.
        for (const NearbyAirport &airport : m_model.nearbyAirports()) {
            if (airport.id() == row.id) {
                m_model.applyLocationQuery(airport.airport.code);
                return;
            }
        }
        return;
    }
    // A click toggles the follow: clicking the followed aircraft unfollows it.
    if (m_model.followedAircraftID() == row.id)
        m_model.selectAircraft(std::nullopt);
    else
        m_model.selectAircraft(row.id);
}

void SidebarList::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position();
    updatePointerHover();
}

void SidebarList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pointer = event->position();
    updatePointerHover();
    // A row is activated on release only if the release lands on the same row, so dragging off a
    // row cancels the click.
    m_pressedRow = rowAt(event->position());
}

void SidebarList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is cleared even when nothing is activated, so a stale press cannot pair with a
    // later release.
    const std::optional<RowRef> pressed = std::exchange(m_pressedRow, std::nullopt);
    const std::optional<RowRef> released = rowAt(event->position());
    if (pressed && released && *pressed == *released)
        activateRow(*released);
}

bool SidebarList::viewportEvent(QEvent *event)
{
    // When the pointer leaves, it is forgotten and the hover is released.
    if (event->type() == QEvent::Leave) {
        m_pointer.reset();
        updatePointerHover();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
