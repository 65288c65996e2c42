#include "SidebarList.h"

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
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    QPalette background = palette();
    background.setColor(QPalette::Window, RadarPalette::panelBg);
    background.setColor(QPalette::Base, RadarPalette::panelBg);
    setPalette(background);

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
    rebuildRows();
}

void SidebarList::setAircraft(const QList<PositionedAircraft> &visible)
{
    m_visible = visible;
    rebuildRows();
    viewport()->update();
}

std::optional<QString> SidebarList::hoverAfterEnter(const std::optional<QString> &,
                                                    const QString &rowID)
{
    return rowID;
}

std::optional<QString> SidebarList::hoverAfterLeave(const std::optional<QString> &current,
                                                    const QString &rowID)
{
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
    return int(listsAirports() ? m_model.nearbyAirports().size() : m_rows.size());
}

QString SidebarList::rowID(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (listsAirports())
        return m_model.nearbyAirports().at(row).id();
    return m_visible.at(m_rows.at(row)).id();
}

double SidebarList::rowHeight() const
{
    return listsAirports() ? m_fonts.airportRowHeight : m_fonts.aircraftRowHeight;
}

QRectF SidebarList::rowRect(int row) const
{
    const double pitch = rowHeight() + SidebarRows::rowSpacing;
    const double top = SidebarRows::listPaddingY + row * pitch - verticalScrollBar()->value();
    return QRectF(0, top, viewport()->width(), rowHeight());
}

QString SidebarList::emptyListText() const
{
    if (listsAirports() || !m_rows.isEmpty())
        return {};
    return PanelText::noMatchingAircraft(m_model.radiusMiles());
}

void SidebarList::rebuildRows()
{
    m_rows.clear();
    if (!listsAirports()) {
        const SidebarFilter filter = m_model.sidebarFilter();
        m_rows.reserve(m_visible.size());
        for (qsizetype i = 0; i < m_visible.size(); ++i) {
            if (filter.admits(m_visible[i].aircraft.silhouette))
                m_rows.append(i);
        }
    }
    updateScrollRange();
    updatePointerHover();
}

void SidebarList::updateScrollRange()
{
    const int rows = rowCount();
    const double content = rows == 0 ? 0
                                     : 2 * SidebarRows::listPaddingY + rows * rowHeight() +
                                           (rows - 1) * SidebarRows::rowSpacing;
    const int viewportHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewportHeight));
    bar->setPageStep(viewportHeight);
    bar->setSingleStep(int(rowHeight() / 2));
}

void SidebarList::paintList(QPainter &painter, const QSize &viewportSize)
{
    painter.fillRect(QRect(QPoint(0, 0), viewportSize), RadarPalette::panelBg);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_lastPaintedRows = 0;

    const QString empty = emptyListText();
    if (!empty.isEmpty()) {
        painter.setFont(m_fonts.noMatch.font);
        painter.setPen(RadarPalette::textMuted);
        const double top = SidebarRows::listPaddingY + SidebarRows::noMatchTopPadding;
        painter.drawText(QRectF(0, top, viewportSize.width(), m_fonts.noMatch.height),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, empty);
        return;
    }

    const int rows = rowCount();
    if (rows == 0)
        return;
    const double height = rowHeight();
    const double pitch = height + SidebarRows::rowSpacing;
    const double scroll = verticalScrollBar()->value();
    const int first =
        std::max(0, int(std::floor((scroll - SidebarRows::listPaddingY - height) / pitch)) + 1);
    const int last = std::min(
        rows - 1,
        int(std::floor((scroll + viewportSize.height() - SidebarRows::listPaddingY) / pitch)));

    if (listsAirports()) {
        const auto &airports = m_model.nearbyAirports();
        const auto &hovered = m_model.hoveredAirportID();
        for (int row = first; row <= last; ++row) {
            const NearbyAirport &airport = airports.at(row);
            const QRectF rect(0, SidebarRows::listPaddingY + row * pitch - scroll,
                              viewportSize.width(), height);
            SidebarRows::paintAirportRow(painter, rect, airport,
                                         hovered && *hovered == airport.id(), m_fonts);
            ++m_lastPaintedRows;
        }
        return;
    }

    const auto &followed = m_model.followedAircraftID();
    const auto &hovered = m_model.hoveredAircraftID();
    const SpeedUnit unit = m_model.speedUnit();
    for (int row = first; row <= last; ++row) {
        const PositionedAircraft &entry = m_visible.at(m_rows.at(row));
        const QRectF rect(0, SidebarRows::listPaddingY + row * pitch - scroll, viewportSize.width(),
                          height);
        SidebarRows::paintAircraftRow(painter, rect, entry, unit,
                                      followed && *followed == entry.id(),
                                      hovered && *hovered == entry.id(), m_fonts);
        ++m_lastPaintedRows;
    }
}

void SidebarList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    paintList(painter, viewport()->size());
}

void SidebarList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void SidebarList::scrollContentsBy(int, int)
{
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
    const int row = int(std::floor(y / pitch));
    if (row >= rowCount() || y - row * pitch >= rowHeight())
        return std::nullopt; // past the end or in the gap between two rows
    // The row's own area stops at its outer margins.
    if (pos.x() < SidebarRows::outerPaddingX ||
        pos.x() >= viewport()->width() - SidebarRows::outerPaddingX)
        return std::nullopt;
    return RowRef{rowID(row), listsAirports()};
}

void SidebarList::updatePointerHover()
{
    const std::optional<RowRef> now = m_pointer ? rowAt(*m_pointer) : std::nullopt;
    if (now == m_pointerRow)
        return;
    const std::optional<RowRef> before = m_pointerRow;
    m_pointerRow = now;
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
    if (row.airport)
        m_model.setHoveredAirportID(std::nullopt);
    else if (m_model.hoveredAircraftID() == row.id) // another row or the scope may own it
        m_model.setHoveredAircraftID(hoverAfterLeave(m_model.hoveredAircraftID(), row.id));
}

void SidebarList::activateRow(const RowRef &row)
{
    if (row.airport) {
        for (const NearbyAirport &airport : m_model.nearbyAirports()) {
            if (airport.id() == row.id) {
                m_model.applyLocationQuery(airport.airport.code);
                return;
            }
        }
        return;
    }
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
    m_pressedRow = rowAt(event->position());
}

void SidebarList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<RowRef> pressed = std::exchange(m_pressedRow, std::nullopt);
    const std::optional<RowRef> released = rowAt(event->position());
    if (pressed && released && *pressed == *released)
        activateRow(*released);
}

bool SidebarList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        m_pointer.reset();
        updatePointerHover();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
