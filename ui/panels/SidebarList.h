#pragma once

#include "PositionedAircraft.h"
#include "SidebarRows.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QString>
#include <optional>

class RadarViewModel;

// The scrolling list of the sidebar: the aircraft that pass the selected
// filter, or the nearby airports. One widget paints the rows that are in view
// (all rows share one height); pointer and clicks are mapped to rows by
// position. Hover is shared with the scope through the view model's hovered ids.
class SidebarList final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit SidebarList(RadarViewModel &model, QWidget *parent = nullptr);

    // This frame's aircraft inside the radius, nearest first.
    void setAircraft(const QList<PositionedAircraft> &visible);

    // Hover hand-over between rows: entering always takes the hovered id;
    // leaving gives it up only while it still names the row left, so the
    // order in which two rows' enter and leave arrive does not matter.
    static std::optional<QString> hoverAfterEnter(const std::optional<QString> &current,
                                                  const QString &rowID);
    static std::optional<QString> hoverAfterLeave(const std::optional<QString> &current,
                                                  const QString &rowID);

    bool listsAirports() const;
    int rowCount() const;
    // The id of row `row`: the aircraft's id or the airport's ("ICAO-CODE").
    QString rowID(int row) const;
    // The row's rect in viewport coordinates at the current scroll position.
    QRectF rowRect(int row) const;
    double rowHeight() const;
    // The no-match text when it is shown, else empty.
    QString emptyListText() const;

    // Paints the list as it stands into `painter`, over `viewportSize`.
    void paintList(QPainter &painter, const QSize &viewportSize);
    // Rows painted by the last paintList call.
    int lastPaintedRows() const { return m_lastPaintedRows; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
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
    std::optional<RowRef> rowAt(const QPointF &viewportPos) const;
    void updatePointerHover();
    void enterRow(const RowRef &row);
    void leaveRow(const RowRef &row);
    void activateRow(const RowRef &row);

    RadarViewModel &m_model;
    SidebarRowFonts m_fonts;
    QList<PositionedAircraft> m_visible;
    QList<qsizetype> m_rows; // indices into m_visible that pass the filter
    std::optional<QPointF> m_pointer;
    std::optional<RowRef> m_pointerRow;
    std::optional<RowRef> m_pressedRow;
    int m_lastPaintedRows = 0;
};
