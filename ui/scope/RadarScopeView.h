#pragma once

#include "PositionedAircraft.h"
#include "RadarProjection.h"
#include "RadarScopeCanvas.h"

#include <QList>
#include <QWidget>
#include <optional>

class RadarViewModel;

// The scope itself: paints the canvas with the hover card from the view
// model's state, reports hover to the view model, follows the aircraft a
// click lands on and zooms on the wheel. Repaints on every frame tick and on
// every change of what it shows.
class RadarScopeView final : public QWidget
{
    Q_OBJECT

public:
    explicit RadarScopeView(RadarViewModel &model, QWidget *parent = nullptr);

    // The list the window read for this frame; without one the scope reads
    // the view model itself.
    void setVisibleAircraft(const QList<PositionedAircraft> &visible);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QList<PositionedAircraft> currentVisible() const;
    RadarProjection projection() const;
    RadarScene scene(const QList<PositionedAircraft> &visible) const;

    RadarViewModel &m_model;
    RadarScopeCanvas m_canvas;
    std::optional<QPointF> m_pressPosition;
    std::optional<QList<PositionedAircraft>> m_visible;
};
