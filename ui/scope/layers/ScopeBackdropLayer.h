#pragma once

#include "AirportLayer.h"
#include "ScopeScene.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <optional>

// The still part of the scope, kept as an image and copied onto each frame:
// the backdrop, painted in steps (the well, the map, the range rings with
// their labels, the rim, the crosshair, the compass ring), and over it,
// inside the disc, the airport layer.
//
// Two images: the backdrop alone, renewed when its Key changes, and the
// backdrop with the airports, renewed when either key changes. Outside the
// disc the two are the same, which the rim layer uses (outsideDisc()).
class ScopeBackdropLayer final : public ScopeLayer
{
public:
    // What the backdrop is drawn from; any change redraws it. A step that
    // draws from more of the scene adds what it reads here.
    struct Key
    {
        QSize pixelSize;
        double dpr = 1;
        QPointF centerPt;
        double radiusPx = 0;
        double radiusMiles = 0;
        QRgb background = 0;
        bool opaque = false;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        // The map step reads the centre; without the map it does not count.
        bool showMap = false;
        double centerLat = 0;
        double centerLon = 0;

        static Key of(const ScopeScene &scene);
        friend bool operator==(const Key &, const Key &) = default;
    };

    void render(QPainter &painter, const ScopeScene &scene) override;

    // The picture render() copies, renewed first if the scene changed it;
    // pictureSerial() changes whenever it is renewed.
    const QImage &picture(const ScopeScene &scene);
    quint64 pictureSerial() const { return m_pictureSerial; }

    // The backdrop outside the disc, transparent inside it (its edge partly
    // so). Only valid after render() in the same frame.
    const QImage &outsideDisc(const ScopeScene &scene);

    // Range rings: 2, 5, 10, 25 or 50 miles apart by radius; none closer than
    // 0.42 of a step to the rim, which is always the last ring.
    static double ringStepMiles(double radiusMiles);
    static QList<double> ringDistancesMiles(double radiusMiles);
    static QString ringLabel(double miles);

private:
    // The steps of the backdrop, bottom to top; the map goes between the well
    // and the rings, clipped to the disc.
    static void paintWell(QPainter &painter, const ScopeScene &scene);
    static void paintMap(QPainter &painter, const ScopeScene &scene);
    static void paintRings(QPainter &painter, const ScopeScene &scene);
    static void paintRimAndCrosshair(QPainter &painter, const ScopeScene &scene);
    static void paintCompass(QPainter &painter, const ScopeScene &scene);

    QImage newImage(const ScopeScene &scene, const Key &key) const;

    std::optional<Key> m_backdropKey;
    QImage m_backdrop; // the steps
    QImage m_outside;  // m_backdrop outside the disc only, built when first needed

    AirportLayer m_airports;
    std::optional<AirportLayer::Key> m_airportKey;
    QImage m_picture; // m_backdrop with the airports
    quint64 m_pictureSerial = 0;
};
