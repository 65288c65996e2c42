#include "RadarScopeArea.h"

#include "GeoMath.h"
#include "NumberText.h"
#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "RadarViewModel.h"
#include "ScopeHitTest.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// A font of the given size in logical pixels.
QFont sizedFont(QFont font, double size, QFont::Weight weight, const QPaintDevice *device)
{
    if (size == std::floor(size))
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size * 72.0 / (device ? device->logicalDpiY() : 96));
    font.setWeight(weight);
    return font;
}

QFont systemFont(double size, QFont::Weight weight, const QPaintDevice *device)
{
    return sizedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, weight, device);
}

QFont monoFont(double size, QFont::Weight weight, const QPaintDevice *device)
{
    QFont font =
        sizedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight, device);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QPalette labelPalette(const QColor &color)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, color);
    return palette;
}

// One run of text in the hover card.
struct CardText
{
    QString text;
    QFont font;
    QColor color;
    QSizeF size(const QPaintDevice *device) const
    {
        const QFontMetricsF metrics(font, device);
        return {metrics.horizontalAdvance(text), metrics.height()};
    }
};

// The scope region: canvas, pointer handling and hover card.
class ScopeRegion final : public QWidget
{
public:
    explicit ScopeRegion(RadarViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(200, 200);
        connect(&model, &RadarViewModel::frameTickChanged, this, qOverload<>(&QWidget::update));
        connect(&model, &RadarViewModel::hoveredAircraftIDChanged, this,
                qOverload<>(&QWidget::update));
        connect(&model, &RadarViewModel::hoveredAirportIDChanged, this,
                qOverload<>(&QWidget::update));
        connect(&model, &RadarViewModel::radiusMilesChanged, this, qOverload<>(&QWidget::update));
    }

protected:
public:
    // The list the window read for this frame; without one the region reads
    // the view model itself.
    void setVisibleAircraft(const QList<PositionedAircraft> &visible)
    {
        m_visible = visible;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ScopeGeometry geometry = ScopeGeometry::forSize(QSizeF(size()));
        const QList<PositionedAircraft> visible = currentVisible();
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

        QPainter painter(this);
        m_canvas.drawRadarCanvas(painter, scene);
        paintHoverCard(painter, visible);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const ScopeHitTest::HoverTarget target =
            ScopeHitTest::hoverTarget(projection(), currentVisible(), m_model.nearbyAirports(),
                                      m_model.showAirports(), event->position());
        m_model.setHoveredAircraftID(target.aircraftID);
        m_model.setHoveredAirportID(target.airportID);
    }

    void leaveEvent(QEvent *) override
    {
        m_model.setHoveredAircraftID(std::nullopt);
        m_model.setHoveredAirportID(std::nullopt);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressPosition = event->position();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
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

    void wheelEvent(QWheelEvent *event) override
    {
        const double dy = ScopeHitTest::scrollPoints(event->pixelDelta(), event->angleDelta());
        if (!rect().contains(event->position().toPoint()) || !ScopeHitTest::zoomsOnScroll(dy)) {
            event->ignore();
            return;
        }
        m_model.setRadiusMiles(ScopeHitTest::zoomedRadiusMiles(m_model.radiusMiles(), dy));
        event->accept();
    }

private:
    QList<PositionedAircraft> currentVisible() const
    {
        return m_visible ? *m_visible : m_model.visibleAircraft();
    }

    RadarProjection projection() const
    {
        const ScopeGeometry geometry = ScopeGeometry::forSize(QSizeF(size()));
        const RadarViewModel::Center center = m_model.effectiveCenter();
        return {center.lat, center.lon, m_model.radiusMiles(), geometry.centerPt,
                geometry.radiusPx};
    }

    // Two rows of text runs, left-aligned, in a card 14 points in from the corner.
    void paintCard(QPainter &painter, const QList<QList<CardText>> &rows, const QList<double> &gaps,
                   double rowSpacing, const std::optional<qsizetype> &badgeIndex)
    {
        const QPaintDevice *device = painter.device();
        double contentWidth = 0;
        double contentHeight = 0;
        QList<double> rowHeights;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            double width = 0;
            double height = 0;
            for (qsizetype i = 0; i < rows[r].size(); ++i) {
                QSizeF s = rows[r][i].size(device);
                if (r == 0 && badgeIndex && i == *badgeIndex)
                    s += QSizeF(10, 3); // padded 5 left and right, 1.5 top and bottom
                width += s.width() + (i > 0 ? gaps[r] : 0);
                height = std::max(height, s.height());
            }
            rowHeights.append(height);
            contentWidth = std::max(contentWidth, width);
            contentHeight += height + (r > 0 ? rowSpacing : 0);
        }
        const QRectF card(14, 14, contentWidth + 22, contentHeight + 16);
        QPainterPath frame;
        frame.addRoundedRect(card, 7, 7);
        painter.fillPath(frame, RadarPalette::withOpacity(RadarPalette::panelBg, 0.95));
        painter.strokePath(frame, QPen(RadarPalette::border, 1));

        double y = card.top() + 8;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            double x = card.left() + 11;
            for (qsizetype i = 0; i < rows[r].size(); ++i) {
                const CardText &run = rows[r][i];
                const QFontMetricsF metrics(run.font, device);
                const bool badge = r == 0 && badgeIndex && i == *badgeIndex;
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
                    QPointF(x + (badge ? 5 : 0), top + (badge ? 1.5 : 0) + metrics.ascent()),
                    run.text);
                x += width + gaps[r];
            }
            y += rowHeights[r] + rowSpacing;
        }
    }

    void paintHoverCard(QPainter &painter, const QList<PositionedAircraft> &visible)
    {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPaintDevice *device = painter.device();
        const auto &hovered = m_model.hoveredAircraftID();
        if (hovered && hovered != m_model.followedAircraftID()) {
            const auto it =
                std::find_if(visible.cbegin(), visible.cend(),
                             [&](const PositionedAircraft &p) { return p.id() == *hovered; });
            if (it != visible.cend()) {
                const UnfollowedPlaneReadout r =
                    it->aircraft.unfollowedReadout(m_model.speedUnit());
                const QFont values = monoFont(11, QFont::Medium, device);
                paintCard(painter,
                          {{CardText{r.modelName, systemFont(12, QFont::DemiBold, device),
                                     RadarPalette::textPrimary},
                            CardText{r.typeBadge, monoFont(10, QFont::DemiBold, device),
                                     RadarPalette::fr24Gold}},
                           {CardText{QStringLiteral("ALT ") + r.altitudeText, values,
                                     RadarPalette::textSecond},
                            CardText{QStringLiteral("SPD ") + r.speedText, values,
                                     RadarPalette::textSecond}}},
                          {6, 12}, 4, qsizetype(1));
                return;
            }
            // The hovered aircraft has left the list: no card until the next hover report.
        }
        const auto &airportID = m_model.hoveredAirportID();
        if (airportID) {
            const QList<NearbyAirport> &airports = m_model.nearbyAirports();
            const auto it =
                std::find_if(airports.cbegin(), airports.cend(),
                             [&](const NearbyAirport &a) { return a.airport.id() == *airportID; });
            if (it == airports.cend())
                return;
            const QString detail =
                NumberText::fixed(it->distanceMiles, 1) + QStringLiteral(" mi ") +
                GeoMath::compassCardinal(it->bearingRadians) + QStringLiteral(" \u00B7 Elev ") +
                QString::number(it->airport.elevationFt) + QStringLiteral(" ft");
            paintCard(painter,
                      {{CardText{it->airport.code, monoFont(11.5, QFont::Bold, device),
                                 RadarPalette::airportBlue},
                        CardText{it->airport.name, systemFont(12, QFont::DemiBold, device),
                                 RadarPalette::textPrimary}},
                       {CardText{detail, monoFont(10.5, QFont::Normal, device),
                                 RadarPalette::textSecond}}},
                      {6, 0}, 3, std::nullopt);
        }
    }

    RadarViewModel &m_model;
    RadarScopeCanvas m_canvas;
    std::optional<QPointF> m_pressPosition;
    std::optional<QList<PositionedAircraft>> m_visible;
};

// A one-pixel line in the border colour.
class Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), RadarPalette::windowBg);
        painter.fillRect(rect(), RadarPalette::border);
    }
};

} // namespace

QString RadarScopeArea::followingHint()
{
    return QStringLiteral("Press Esc or click empty space to unfollow");
}

QString RadarScopeArea::idleHint()
{
    return QStringLiteral("Click any aircraft to track \u00B7 Scroll to zoom miles");
}

RadarScopeArea::RadarScopeArea(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scope = new ScopeRegion(model, this);
    column->addWidget(m_scope, 1);
    column->addWidget(new Divider(this));

    auto *footer = new QWidget(this);
    footer->setFixedHeight(26);
    footer->setAutoFillBackground(true);
    QPalette footerPalette = footer->palette();
    footerPalette.setColor(QPalette::Window, RadarPalette::panelBg);
    footer->setPalette(footerPalette);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);

    const auto label = [footer](const QString &text, const QFont &font, const QColor &color) {
        auto *l = new QLabel(text, footer);
        l->setFont(font);
        l->setPalette(labelPalette(color));
        return l;
    };
    m_status = label(QString(), monoFont(10.5, QFont::Medium, this), RadarPalette::textSecond);
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    row->addWidget(label(QStringLiteral("\u00B7"), QFont(), RadarPalette::textMuted), 0,
                   Qt::AlignVCenter);
    row->addWidget(label(QStringLiteral("60 FPS"), monoFont(10.5, QFont::Medium, this),
                         RadarPalette::textMuted),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    m_hint = label(QString(), systemFont(10.5, QFont::Normal, this), RadarPalette::textMuted);
    row->addWidget(m_hint, 0, Qt::AlignVCenter);
    column->addWidget(footer);

    connect(&model, &RadarViewModel::feedStatusChanged, this, &RadarScopeArea::refreshFooter);
    connect(&model, &RadarViewModel::followedAircraftIDChanged, this,
            &RadarScopeArea::refreshFooter);
    refreshFooter();
}

RadarScopeArea::~RadarScopeArea() = default;

void RadarScopeArea::refreshFooter()
{
    m_status->setText(m_model.feedStatus());
    m_hint->setText(m_model.followedAircraftID() ? followingHint() : idleHint());
}

void RadarScopeArea::setVisibleAircraft(const QList<PositionedAircraft> &visible)
{
    static_cast<ScopeRegion *>(m_scope)->setVisibleAircraft(visible);
}
