#pragma once

#include "ScopeCopies.h"
#include "ScopeScene.h"
#include "ScopeTagLayout.h"
#include "SmoothedAircraft.h"
#include "SpeedUnit.h"
#include "TagLineGlyphs.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

// The two-line tags beside the aircraft: which aircraft get one (through
// ScopeTagLayout), their texts and their pictures. A tag is drawn right after
// its aircraft's glyph, so that a later aircraft's glyph covers an earlier
// tag where the two touch; the aircraft layer calls in for each aircraft.
//
// Caches: the tag of each aircraft as an image, redrawn when its texts or
// look change from a cached image of its box and first line (only where its
// characters changed when just the second line changed, keeping its length,
// as a new altitude or speed does); and the
// texts of each aircraft, renewed when what they show changes (altitude and
// speed as rounded for display, type, unit, flight and callsign when
// followed); what is not used for a while is dropped.
class TagLayer
{
public:
    // A new frame: no aircraft, no tags.
    void begin(const ScopeScene &scene);
    // Every aircraft's box, in the order of the list; `key` is its index there.
    void addAircraft(int key, QPointF p) { m_layout.addAircraft(key, p); }
    // The followed aircraft's tag takes its place before any other is considered.
    void reserveFollowed(const ScopeScene &scene, const AircraftState &aircraft, QPointF p);

    // The tag of one aircraft, when it is admitted (always for the followed one).
    void drawFollowed(QPainter &painter, const ScopeScene &scene);
    // A watched aircraft's or an emergency's tag is always shown too, beside
    // the cap of ordinary tags: its place is taken up front like the followed
    // one's. Returns the slot to draw it from.
    int reserveAlways(const ScopeScene &scene, const AircraftState &aircraft, QPointF p);
    void drawAlways(QPainter &painter, const ScopeScene &scene, int slot);
    void drawOrdinary(QPainter &painter, const ScopeScene &scene, const AircraftState &aircraft,
                      int key, QPointF p);

    // The end of a frame: what was not used for a while is dropped.
    void end();

private:
    // How one tag looks: its texts, its width and whether it is the followed one.
    struct Look
    {
        QString line1;
        QString line2;
        double width = 0;
        bool followed = false;
        int dprMilli = 1000;
        int logicalDpi = 96;
        friend bool operator==(const Look &, const Look &) = default;
    };
    // The box and the first line of a tag, which change far less often than
    // its second line (altitude and speed): each tag image starts as a copy.
    struct BoxKey
    {
        QString line1;
        double width = 0;
        bool followed = false;
        int dprMilli = 1000;
        int logicalDpi = 96;
        friend bool operator==(const BoxKey &, const BoxKey &) = default;
        friend size_t qHash(const BoxKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.line1, key.width, key.followed, key.dprMilli,
                              key.logicalDpi);
        }
    };
    struct Box
    {
        QImage image;
        quint64 lastFrame = 0;
    };
    // The tag an aircraft last showed, redrawn in place when its look changes.
    struct TagImage
    {
        Look look;
        QImage image;
        quint64 stamp = 0; // renewed whenever the image's pixels change (ScopeCopy)
        ScopeCopyHistory history;
        quint64 lastFrame = 0;
    };
    // The texts last built for one aircraft, with what they were built from.
    struct Texts
    {
        QString typeCode;
        QString flightNumber;
        QString callsign;
        double altitudeShown = 0;
        double speedShown = 0;
        SpeedUnit speedUnit = SpeedUnit::knots;
        bool followed = false;
        ScopeTagLayout::Texts texts;
        quint64 lastFrame = 0;
    };

    const ScopeTagLayout::Texts &textsFor(const AircraftState &a, bool followed,
                                          SpeedUnit speedUnit);
    void draw(QPainter &painter, const ScopeScene &scene, const QString &id, const QRectF &rect,
              const ScopeTagLayout::Texts &texts, bool followed);
    const QImage *box(const ScopeScene &scene, const BoxKey &key, double height);
    // The tag drawn whole: its second line over a copy of its box, into its
    // last image when that has the same size.
    void drawWhole(TagImage &tag, const QImage &boxImage, const ScopeScene &scene, QPointF line2At,
                   Look look);

    static constexpr qsizetype keep = 256;
    static constexpr quint64 idleFrames = 120;
    // Tag images beyond this many are dropped unless drawn in the last frame
    // (a frame shows at most 14 ordinary, 48 alert and one followed tag).
    static constexpr qsizetype keepTagImages = 128;

    QHash<BoxKey, Box> m_boxes;
    QHash<QString, TagImage> m_tagImages; // by aircraft
    QHash<QString, Texts> m_texts;
    quint64 m_frame = 0;
    // Stamps of tag images, apart from any image's cache key (whose top bit is clear).
    quint64 m_lastStamp = quint64(1) << 63;
    TagLineGlyphs m_line2;

    ScopeTagLayout m_layout{QPointF(), 0}; // reused from frame to frame
    std::optional<ScopeTagLayout::Texts> m_followedTexts;
    QString m_followedID;
    QRectF m_followedRect;
    struct Reserved
    {
        QString id;
        ScopeTagLayout::Texts texts;
        QRectF rect;
    };
    QList<Reserved> m_always;
};
