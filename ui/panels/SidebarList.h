#pragma once

#include "AircraftMatcher.h"
#include "AircraftWatchList.h"
#include "PositionedAircraft.h"
#include "SidebarRowCache.h"
#include "SidebarRows.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QString>
#include <optional>

class RadarViewModel;

// The scrolling list of the sidebar: the aircraft that pass the selected
// filter, or the nearby airports. Aircraft in an emergency come first. While
// a search text is set only matches are listed, and aircraft that match
// outside the circle follow below a divider, nearest first. One widget paints the rows that are in
// view (all rows share one height); pointer and clicks are mapped to rows by position. Hover is
// shared with the scope through the view model's hovered ids.
class SidebarList final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit SidebarList(RadarViewModel &model, QWidget *parent = nullptr);

    // This frame's aircraft inside the radius, nearest first.
    void setAircraft(const QList<PositionedAircraft> &visible);

    // Search as you type (see AircraftMatcher, any part of a field); empty
    // lists everything.
    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }
    // Follows the first aircraft listed, or re-centres on the first airport;
    // false when the list has none.
    bool activateFirstMatch();
    // At most this many matches outside the circle are listed.
    static constexpr qsizetype maxOutsideMatches = 100;

    // Hover hand-over between rows: entering always takes the hovered id;
    // leaving gives it up only while it still names the row left, so the
    // order in which two rows' enter and leave arrive does not matter.
    static std::optional<QString> hoverAfterEnter(const std::optional<QString> &current,
                                                  const QString &rowID);
    static std::optional<QString> hoverAfterLeave(const std::optional<QString> &current,
                                                  const QString &rowID);

    bool listsAirports() const;
    int rowCount() const;
    // The id of row `row`: the aircraft's id or the airport's ("ICAO-CODE");
    // empty for the divider above the matches outside the circle.
    QString rowID(int row) const;
    bool isDividerRow(int row) const;
    // The row's rect in viewport coordinates at the current scroll position.
    QRectF rowRect(int row) const;
    double rowHeight() const;
    // The no-match text when it is shown, else empty.
    QString emptyListText() const;

    // Paints the list as it stands into `painter`, over `viewportSize`.
    void paintList(QPainter &painter, const QSize &viewportSize);
    // Rows painted by the last paintList call.
    int lastPaintedRows() const { return m_lastPaintedRows; }
    // Of those, the rows drawn anew: their look, the width, the device pixel
    // ratio or their place within a device pixel changed since they were last
    // painted. The others were copied from their images (see SidebarRowCache).
    int lastRenderedRows() const { return m_rowCache.renderedRows(); }
    // Of those, the rows where only a helicopter's blades or the altitude and
    // speed were drawn anew, over the rest of the row's image.
    int lastPartlyRenderedRows() const { return m_rowCache.partlyRenderedRows(); }
    // Row images kept for the next paint (see SidebarRowCache for the bound).
    qsizetype rowImagesKept() const { return m_rowCache.size(); }
    // Off, every row is drawn in place on every paint; on by default.
    void setRowCacheEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct RowRef
    {
        QString id;
        bool airport = false;
        friend bool operator==(const RowRef &, const RowRef &) = default;
    };

    void rebuildRows();
    void updateScrollRange();
    // The first and last row (partly) in view.
    std::pair<int, int> rowsInView(const QSize &viewportSize) const;
    // What row `row` shows, and its id (empty for the divider).
    SidebarRowCache::Look lookOfRow(int row, QString &id) const;
    // Paints the rows that meet `exposed`; `onScreen` for the widget's own
    // paint, whose result the list remembers (m_shown).
    void paintRows(QPainter &painter, const QSize &viewportSize, const QRect &exposed,
                   bool onScreen);
    // Repaints the rows in view whose look changed since the screen showed
    // them, or everything when the rows in view moved.
    void updateChangedRows();
    std::optional<RowRef> rowAt(const QPointF &viewportPos) const;
    void updatePointerHover();
    void enterRow(const RowRef &row);
    void leaveRow(const RowRef &row);
    void activateRow(const RowRef &row);

    struct ListRow
    {
        enum Kind : quint8 { inside, divider, outside };
        Kind kind = inside;
        qsizetype index = 0; // into m_visible or m_outside
    };

    void collectOutsideMatches();
    const PositionedAircraft *aircraftOfRow(int row) const;

    RadarViewModel &m_model;
    SidebarRowFonts m_fonts;
    QList<PositionedAircraft> m_visible;
    QList<PositionedAircraft> m_outside; // matches outside the circle, nearest first
    QList<ListRow> m_rows;               // aircraft rows that pass the filter and search
    QList<ListRow> m_laterRows;          // scratch: the rows after the emergencies
    QList<qsizetype> m_airportRows;      // indices into the nearby airports that match
    QString m_searchText;
    AircraftMatcher m_search;
    AircraftWatchList m_searchMemo; // the search over every tracked aircraft, per frame
    std::optional<QPointF> m_pointer;
    std::optional<RowRef> m_pointerRow;
    std::optional<RowRef> m_pressedRow;
    int m_lastPaintedRows = 0;
    SidebarRowCache m_rowCache;
    bool m_rowCacheEnabled = true;
    struct ShownRow
    {
        bool known = false;
        QString id;
        SidebarRowCache::Look look;
    };
    // The aircraft rows on screen as the last paint events left them.
    struct Shown
    {
        bool valid = false;
        int scroll = 0;
        QSize size;
        int first = 0;
        QList<ShownRow> rows; // from `first`, one per row in view
    };
    Shown m_shown;
    double m_rowCacheRatio = 0; // the device pixel ratio of the cached images
};
