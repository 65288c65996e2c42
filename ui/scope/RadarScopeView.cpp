#include "RadarScopeView.h"

#include "RadarPalette.h"
#include "RadarViewModel.h"
#include "ScopeHitTest.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

RadarScopeView::RadarScopeView(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 200);
    const auto repaint = qOverload<>(&QWidget::update);
    connect(&model, &RadarViewModel::frameTickChanged, this, repaint);
    connect(&model, &RadarViewModel::hoveredAircraftIDChanged, this, repaint);
    connect(&model, &RadarViewModel::hoveredAirportIDChanged, this, repaint);
    connect(&model, &RadarViewModel::radiusMilesChanged, this, repaint);
    connect(&model, &RadarViewModel::showMapChanged, this, repaint);
}

void RadarScopeView::setVisibleAircraft(const QList<PositionedAircraft> &visible)
{
    m_visible = visible;
    update();
}

QList<PositionedAircraft> RadarScopeView::currentVisible() const
{
    return m_visible ? *m_visible : m_model.visibleAircraft();
}

RadarProjection RadarScopeView::projection() const
{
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

void RadarScopeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_canvas.drawRadarCanvas(painter, scene(currentVisible()));
}

void RadarScopeView::mouseMoveEvent(QMouseEvent *event)
{
    const ScopeHitTest::HoverTarget target =
        ScopeHitTest::hoverTarget(projection(), currentVisible(), m_model.nearbyAirports(),
                                  m_model.showAirports(), event->position());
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
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position();
}

void RadarScopeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition)
        return;
    const QPointF translation = event->position() - *m_pressPosition;
    m_pressPosition.reset();
    if (!ScopeHitTest::isClick(translation))
        return; // a drag
    m_model.selectAircraft(ScopeHitTest::clickSelection(
        projection(), currentVisible(), m_model.followedAircraftID(), event->position()));
}

void RadarScopeView::wheelEvent(QWheelEvent *event)
{
    const double dy = ScopeHitTest::scrollPoints(event->pixelDelta(), event->angleDelta());
    if (!rect().contains(event->position().toPoint()) || !ScopeHitTest::zoomsOnScroll(dy)) {
        event->ignore();
        return;
    }
    m_model.setRadiusMiles(ScopeHitTest::zoomedRadiusMiles(m_model.radiusMiles(), dy));
    event->accept();
}
