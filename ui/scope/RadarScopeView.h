#pragma once

#include "PositionedAircraft.h"
#include "RadarProjection.h"
#include "ScopeFrameRenderer.h"

#include <QList>
#include <QWidget>
#include <optional>

class RadarViewModel;

// The scope itself: paints the canvas with the hover card from the view
// model's state, reports hover to the view model, follows the aircraft a
// click lands on and zooms on the wheel. Repaints on every frame tick and on
// every change of what it shows.
//
// The canvas is drawn on a thread of its own (ScopeFrameRenderer). By
// default a paint waits for the picture of the current state. When frames
// are drawn ahead (the running window), a frame tick's paint shows the
// picture drawn since the previous tick and hands the current state to the
// drawing thread, so that drawing overlaps the next frame's work on the main
// thread: the scope then shows the state one frame (1/60 s) late. A change of
// size, of the radius or of the map is still shown exactly at once; hover
// follows with the next frame.
class RadarScopeView final : public QWidget
{
    Q_OBJECT

public:
    explicit RadarScopeView(RadarViewModel &model, QWidget *parent = nullptr);

    // The list the window read for this frame; without one the scope reads
    // the view model itself.
    void setVisibleAircraft(const QList<PositionedAircraft> &visible);

    void setDrawsAhead(bool on);
    bool drawsAhead() const { return m_drawsAhead; }

    // What the picture shown by the last paint drew, for tests.
    const RadarScopeCanvas::FrameStats &lastFrameStats() const
    {
        return m_renderer.lastFrameStats();
    }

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
    ScopeFrameRenderer::Target target(const QPainter &painter) const;
    void frameTick();
    void repaintExactly();

    RadarViewModel &m_model;
    ScopeFrameRenderer m_renderer;
    bool m_drawsAhead = false;
    bool m_tickPending = false; // a frame tick since the last paint
    bool m_exactPending = true; // the next paint shows the current state
    std::optional<QPointF> m_pressPosition;
    std::optional<QList<PositionedAircraft>> m_visible;
};
