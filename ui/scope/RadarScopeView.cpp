/*
 * A widget that turns the view model's state into a RadarScene on each paint, has
 * ScopeFrameRenderer draw it, and copies the finished image onto itself. Hover, click and wheel
 * events are tested against the same projection and visible list that the frame uses. Two flags
 * shape painting. m_tickPending is set by frame ticks. m_exactPending is set by changes that must
 * show at once: a radius change, a map toggle or a change to drawing ahead. When drawing ahead, a
 * paint shows the frame drawn earlier and starts the next one; an exact repaint instead draws the
 * current state and waits for it.
 */
#include "RadarScopeView.h"

#include "RadarPalette.h"
#include "RadarViewModel.h"
#include "ScopeHitTest.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <utility>

RadarScopeView::RadarScopeView(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setMouseTracking(true);
    // Each paint covers every pixel with an opaque picture, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 200);
    // QWidget::update is overloaded, so the no-argument form is picked explicitly for the
    // connections below.
    const auto repaint = qOverload<>(&QWidget::update);
    connect(&model, &RadarViewModel::frameTickChanged, this, &RadarScopeView::frameTick);
    // Hover changes only schedule a paint; they set neither the tick nor the exact flag.
    connect(&model, &RadarViewModel::hoveredAircraftIDChanged, this, repaint);
    connect(&model, &RadarViewModel::hoveredAirportIDChanged, this, repaint);
    // These changes go through repaintExactly, so the next paint draws the new state and waits for
    // it rather than showing a frame drawn ahead.
    connect(&model, &RadarViewModel::radiusMilesChanged, this, &RadarScopeView::repaintExactly);
    connect(&model, &RadarViewModel::showMapChanged, this, &RadarScopeView::repaintExactly);
}

void RadarScopeView::setVisibleAircraft(const QList<PositionedAircraft> &visible)
{
    m_visible = visible;
    // Treated as a tick, so the next paint draws a frame from this list.
    frameTick();
}

void RadarScopeView::setDrawsAhead(bool on)
{
    m_drawsAhead = on;
    repaintExactly();
}

void RadarScopeView::frameTick()
{
    m_tickPending = true;
    update();
}

void RadarScopeView::repaintExactly()
{
    m_exactPending = true;
    update();
}

QList<PositionedAircraft> RadarScopeView::currentVisible() const
{
    // Once a list has been handed in, it is used from then on instead of reading the model again.
    return m_visible ? *m_visible : m_model.visibleAircraft();
}

RadarProjection RadarScopeView::projection() const
{
    // The same geometry as scene() uses, so hit tests land where the glyphs were drawn.
    const ScopeGeometry geometry = ScopeGeometry::forSize(QSizeF(size()));
    const RadarViewModel::Center center = m_model.effectiveCenter();
    return {center.lat, center.lon, m_model.radiusMiles(), geometry.centerPt, geometry.radiusPx};
}

RadarScene RadarScopeView::scene(const QList<PositionedAircraft> &visible) const
{
    const ScopeGeometry geometry = ScopeGeometry::forSize(QSizeF(size()));
    RadarScene scene;
    scene.canvasSize = QSizeF(size());
    scene.centerPt = geometry.centerPt;
    scene.radiusPx = geometry.radiusPx;
    scene.background = RadarPalette::windowBg;
    scene.radiusMiles = m_model.radiusMiles();
    const RadarViewModel::Center center = m_model.effectiveCenter();
    scene.effectiveCenter = LocationPoint{center.lat, center.lon, QString()};
    scene.userLocation = m_model.userLocation();
    scene.showAirports = m_model.showAirports();
    scene.showCompactTags = m_model.showCompactTags();
    scene.showMap = m_model.showMap();
    scene.nearbyAirports = m_model.nearbyAirports();
    scene.hoveredAirportID = m_model.hoveredAirportID();
    scene.visible = visible;
    scene.followedAircraftID = m_model.followedAircraftID();
    // The followed aircraft is looked up in the kinematics record rather than in `visible`, so it
    // is found even when off the list. If the ID is not in the record, followedAircraft stays
    // empty.
    if (scene.followedAircraftID) {
        const auto &all = m_model.kinematics().aircraftByID();
        const auto it = all.constFind(*scene.followedAircraftID);
        if (it != all.cend())
            scene.followedAircraft = it.value();
    }
    scene.followedDetails = m_model.followedDetails();
    scene.hoveredAircraftID = m_model.hoveredAircraftID();
    scene.speedUnit = m_model.speedUnit();
    scene.showHoverCard = true;
    return scene;
}

ScopeFrameRenderer::Target RadarScopeView::target(const QPainter &painter) const
{
    ScopeFrameRenderer::Target target;
    target.dpr = devicePixelRatioF();
    // Rounded up so the image covers the whole widget, e.g. width 301 at ratio 1.5 gives 451.5,
    // which becomes 452 pixels.
    target.pixels =
        QSize(int(std::ceil(width() * target.dpr)), int(std::ceil(height() * target.dpr)));
    target.dpiX = logicalDpiX();
    target.dpiY = logicalDpiY();
    // The format of the pixels painted on, so that the picture is copied
    // onto them, not converted.
    const QPaintDevice *device =
        painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // Only an image device in one of these two formats sets the format; any other device leaves
    // the target's default.
    if (device && device->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage *>(device)->format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
            target.format = format;
    }
    return target;
}

void RadarScopeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture is opaque all over (the scene's background is): it is
    // copied, not blended, even in a format with alpha.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const ScopeFrameRenderer::Target wanted = target(painter);
    // Reading the flag also clears it, so each tick starts at most one frame.
    const bool tick = std::exchange(m_tickPending, false);
    if (m_drawsAhead && !m_exactPending) {
        // The frame drawn ahead is shown only if it exists and was drawn for exactly this target.
        // After a resize or a ratio change it does not match, and the code falls through to draw
        // now.
        const ScopeFrameRenderer::Frame &shown = m_renderer.finish();
        if (!shown.image.isNull() && shown.target == wanted) {
            // The drawing thread draws this tick's state while the picture
            // of the previous one is copied.
            if (tick)
                m_renderer.start(scene(currentVisible()), wanted);
            painter.drawImage(QPointF(0, 0), shown.image);
            return;
        }
    }
    // The exact path starts a frame and finishes it at once, so the paint waits until the current
    // state is drawn.
    m_exactPending = false;
    m_renderer.start(scene(currentVisible()), wanted);
    painter.drawImage(QPointF(0, 0), m_renderer.finish().image);
}

void RadarScopeView::mouseMoveEvent(QMouseEvent *event)
{
    const ScopeHitTest::HoverTarget target =
        ScopeHitTest::hoverTarget(projection(), currentVisible(), m_model.nearbyAirports(),
                                  m_model.showAirports(), event->position());
    // Both IDs are set on each move; an empty result clears that hover.
    m_model.setHoveredAircraftID(target.aircraftID);
    m_model.setHoveredAirportID(target.airportID);
}

void RadarScopeView::leaveEvent(QEvent *)
{
    m_model.setHoveredAircraftID(std::nullopt);
    m_model.setHoveredAirportID(std::nullopt);
}

void RadarScopeView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press is recorded; a release with no recorded press is ignored below.
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position();
}

void RadarScopeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition)
        return;
    const QPointF translation = event->position() - *m_pressPosition;
    m_pressPosition.reset();
    // The movement between press and release decides whether it was a click or a drag.
    if (!ScopeHitTest::isClick(translation))
        return; // a drag
    // The current followed ID is passed in, so the selection can depend on what is already
    // followed.
    m_model.selectAircraft(ScopeHitTest::clickSelection(
        projection(), currentVisible(), m_model.followedAircraftID(), event->position()));
}

void RadarScopeView::wheelEvent(QWheelEvent *event)
{
    const double dy = ScopeHitTest::scrollPoints(event->pixelDelta(), event->angleDelta());
    // Ignored events go on to the parent widget, both outside the widget and when the scroll is
    // too small to zoom.
    if (!rect().contains(event->position().toPoint()) || !ScopeHitTest::zoomsOnScroll(dy)) {
        event->ignore();
        return;
    }
    m_model.setRadiusMiles(ScopeHitTest::zoomedRadiusMiles(m_model.radiusMiles(), dy));
    event->accept();
}
