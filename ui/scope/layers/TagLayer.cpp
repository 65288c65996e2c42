/*
 * Draws the aircraft tags of one frame, in this order. begin resets the layout and the
 * reservations. The followed and the always-shown tags then reserve their rectangles in the layout
 * before ordinary tags ask to be admitted, so ordinary tags keep off them. Each drawn tag takes
 * its texts from a per-aircraft memo and reuses or updates a cached per-aircraft image, which is
 * built from a cached box-and-first-line image. It then blits that image through the scene. end
 * advances the frame counter and prunes the three caches by when their entries were last used.
 */
#include "TagLayer.h"

#include "DevicePixels.h"
#include "RadarPalette.h"
#include "ScopeDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ScopeDrawing;

void TagLayer::begin(const ScopeScene &scene)
{
    // The layout's bounds are the whole canvas, with the scope's centre and radius passed for
    // placing tags around the disc.
    m_layout.reset(scene.state.centerPt, scene.state.radiusPx,
                   QRectF(QPointF(0, 0), scene.state.canvasSize));
    m_followedTexts.reset();
    // Slots returned by reserveAlways are indexes into this list, so they are valid only until the
    // next begin.
    m_always.clear();
}

int TagLayer::reserveAlways(const ScopeScene &scene, const AircraftState &aircraft, QPointF p)
{
    const ScopeTagLayout::Texts texts = textsFor(aircraft, false, scene.state.speedUnit);
    const QRectF rect = ScopeTagLayout::tagRect(p, ScopeTagLayout::tagWidth(texts),
                                                scene.state.centerPt, scene.state.radiusPx);
    // The rectangle is reserved through the same call as the followed tag's, so ordinary tags
    // admitted later avoid it.
    m_layout.reserveFollowedTag(rect);
    // The texts are copied here, because the memo that textsFor returned refers into a hash that
    // later insertions for other aircraft can move.
    m_always.append(Reserved{aircraft.id(), texts, rect});
    return int(m_always.size() - 1);
}

void TagLayer::drawAlways(QPainter &painter, const ScopeScene &scene, int slot)
{
    // An out-of-range slot draws nothing and counts nothing.
    if (slot < 0 || slot >= m_always.size())
        return;
    const Reserved &reserved = m_always.at(slot);
    draw(painter, scene, reserved.id, reserved.rect, reserved.texts, false);
    ++scene.stats->alertTags;
}

void TagLayer::reserveFollowed(const ScopeScene &scene, const AircraftState &aircraft, QPointF p)
{
    // Only the first followed aircraft in a frame is reserved; further calls before the next begin
    // are ignored.
    if (m_followedTexts)
        return;
    m_followedTexts = textsFor(aircraft, true, scene.state.speedUnit);
    m_followedID = aircraft.id();
    m_followedRect = ScopeTagLayout::tagRect(p, ScopeTagLayout::tagWidth(*m_followedTexts),
                                             scene.state.centerPt, scene.state.radiusPx);
    m_layout.reserveFollowedTag(m_followedRect);
}

void TagLayer::drawFollowed(QPainter &painter, const ScopeScene &scene)
{
    if (!m_followedTexts)
        return;
    draw(painter, scene, m_followedID, m_followedRect, *m_followedTexts, true);
    scene.stats->followedTag = true;
}

void TagLayer::drawOrdinary(QPainter &painter, const ScopeScene &scene,
                            const AircraftState &aircraft, int key, QPointF p)
{
    // The cheap drop test comes before the width is measured. admit then decides against the
    // reserved tags and the tags already admitted.
    if (m_layout.ordinaryTagDropped(key, p))
        return;
    // Placed from the lengths of its texts; built only once admitted.
    const QRectF rect = ScopeTagLayout::tagRect(
        p, ScopeTagLayout::ordinaryTagWidth(aircraft, scene.state.speedUnit), scene.state.centerPt,
        scene.state.radiusPx);
    // A rejected tag draws nothing and does not count in the stats.
    if (!m_layout.admit(key, rect))
        return;
    draw(painter, scene, aircraft.id(), rect, textsFor(aircraft, false, scene.state.speedUnit),
         false);
    ++scene.stats->ordinaryTags;
}

const ScopeTagLayout::Texts &TagLayer::textsFor(const AircraftState &a, bool followed,
                                                SpeedUnit speedUnit)
{
    // Numbers are compared as they are shown: rounded to whole feet and whole
    // speed units, halves away from zero.
    const double altitudeShown = std::round(a.renderAltFt);
    const double speedShown = std::round(speedUnit.convert(a.renderSpeedKts));
    Texts &memo = m_texts[a.id()];
    memo.lastFrame = m_frame;
    // Flight number and callsign are compared only for the followed tag, so for an ordinary tag a
    // change in them alone does not rebuild the texts.
    if (memo.texts.line2.isEmpty() || memo.speedUnit != speedUnit || memo.followed != followed ||
        memo.typeCode != a.texts->typeCode ||
        (followed &&
         (memo.flightNumber != a.texts->flightNumber || memo.callsign != a.texts->callsign))) {
        memo.texts = ScopeTagLayout::tagTexts(a, followed, speedUnit);
        memo.typeCode = a.texts->typeCode;
        memo.flightNumber = a.texts->flightNumber;
        memo.callsign = a.texts->callsign;
        memo.speedUnit = speedUnit;
        memo.followed = followed;
    } else if (memo.altitudeShown != altitudeShown || memo.speedShown != speedShown) {
        // Only the numbers: line 2 written again in its own memory.
        ScopeTagLayout::writeLine2(memo.texts.line2, a, speedUnit);
    } else {
        // Nothing changed, so the stored shown values stay as they are.
        return memo.texts;
    }
    memo.altitudeShown = altitudeShown;
    memo.speedShown = speedShown;
    // The reference points into m_texts and can move when a later call adds another aircraft.
    return memo.texts;
}

namespace {
// Applied on every side: a tag image is 4 logical pixels wider and taller than the tag.
constexpr double tagMargin = 2; // room for the outline's antialiasing

// A painter for a tag's image, its origin at the tag's corner.
void beginTagPainter(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(tagMargin, tagMargin);
}
} // namespace

const QImage *TagLayer::box(const ScopeScene &scene, const BoxKey &key, double height)
{
    auto found = m_boxes.find(key);
    if (found == m_boxes.end()) {
        const double dpr = scene.dpr;
        // Example: width 80, height 30, dpr 2 gives (84·2)×(34·2) = 168×68 device pixels.
        const QSize size(int(std::ceil((key.width + 2 * tagMargin) * dpr)),
                         int(std::ceil((height + 2 * tagMargin) * dpr)));
        // A null result makes draw drop this aircraft's tag image and draw nothing for it this
        // frame.
        if (size.isEmpty() || size.width() > 8192)
            return nullptr;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(dpr);
        // Text sizes in points resolve against the same resolution as on the canvas.
        const int dotsPerMeter = int(std::lround(key.logicalDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        {
            QPainter p(&image);
            beginTagPainter(p);
            p.setPen(
                key.followed
                    ? strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.75), 0.95)
                    : strokePen(RadarPalette::white(0.08), 0.65));
            p.setBrush(RadarPalette::withOpacity(RadarPalette::windowBg, 0.91));
            p.drawRoundedRect(QRectF(0, 0, key.width, height), 4, 4);
            // The lines sit 5.2 above and below the aircraft, the tag's middle.
            drawLeading(p, scene.fonts.tagLine1,
                        key.followed ? RadarPalette::fr24Selected : RadarPalette::textPrimary,
                        QPointF(5, height / 2 - 5.2), key.line1);
        }
        // The zero frame is overwritten on the next line, as it is for a box found in the cache.
        found = m_boxes.insert(key, Box{std::move(image), 0});
    }
    found->lastFrame = m_frame;
    return &found->image;
}

void TagLayer::drawWhole(TagImage &tag, const QImage &boxImage, const ScopeScene &scene,
                         QPointF line2At, Look look)
{
    // When the geometry and row layout match, the box bytes are copied into the image's existing
    // buffer, reusing its memory; otherwise a fresh deep copy is taken.
    if (tag.image.size() == boxImage.size() && tag.image.format() == boxImage.format() &&
        tag.image.devicePixelRatio() == boxImage.devicePixelRatio() &&
        tag.image.dotsPerMeterX() == boxImage.dotsPerMeterX() &&
        tag.image.bytesPerLine() == boxImage.bytesPerLine())
        std::memcpy(tag.image.bits(), boxImage.constBits(), size_t(boxImage.sizeInBytes()));
    else
        tag.image = boxImage.copy();
    {
        QPainter p(&tag.image);
        beginTagPainter(p);
        p.setPen(RadarPalette::textSecond);
        m_line2.draw(p, scene.fonts.tagLine2, look.logicalDpi, tag.image, line2At, look.line2);
    }
    tag.look = std::move(look);
}

void TagLayer::draw(QPainter &painter, const ScopeScene &scene, const QString &id,
                    const QRectF &rect, const ScopeTagLayout::Texts &texts, bool followed)
{
    const double dpr = scene.dpr;
    // The ratio is kept in whole thousandths so that keys compare exactly; for example, 1.25
    // becomes 1250.
    const int dprMilli = int(std::lround(dpr * 1000));
    const int logicalDpi = scene.fonts.logicalDpi;
    // A new id gets an empty entry whose null image makes sameBox false.
    TagImage &tag = m_tagImages[id];
    const Look &look = tag.look;
    // The same box as before: line 1, width, look and resolution.
    const bool sameBox = !tag.image.isNull() && look.line1 == texts.line1 &&
                         look.width == rect.width() && look.followed == followed &&
                         look.dprMilli == dprMilli && look.logicalDpi == logicalDpi;
    if (!sameBox || look.line2 != texts.line2) {
        // The box with the first line, under the second one.
        const QImage *boxImage =
            box(scene, BoxKey{texts.line1, rect.width(), followed, dprMilli, logicalDpi},
                rect.height());
        if (!boxImage) {
            m_tagImages.remove(id);
            return;
        }
        const QPointF line2At(5, rect.height() / 2 + 5.2);
        // Only the second line changed, keeping its length (a new altitude
        // or speed, most often in its last digits): only the pixels its
        // changed characters can touch are drawn again.
        QRect changed;
        if (sameBox && look.line2.size() == texts.line2.size() &&
            m_line2.redrawChanged(tag.image, *boxImage, QPointF(tagMargin, tagMargin),
                                  RadarPalette::textSecond, scene.fonts.tagLine2, logicalDpi,
                                  line2At, look.line2, texts.line2, &changed)) {
            // A copy of its own, so that the texts' line is written again
            // in place next time.
            tag.look.line2.resize(texts.line2.size());
            std::copy(texts.line2.cbegin(), texts.line2.cend(), tag.look.line2.begin());
        } else {
            drawWhole(tag, *boxImage, scene, line2At,
                      Look{texts.line1, texts.line2, rect.width(), followed, dprMilli, logicalDpi});
            // A whole redraw marks every pixel of the image as changed.
            changed = tag.image.rect();
        }
        // The changed pixels are filed under the old stamp before a new stamp is issued. Stamps
        // start at 2^63, so the first one issued is 2^63 + 1.
        tag.history.note(tag.stamp, changed);
        tag.stamp = ++m_lastStamp;
    }
    tag.lastFrame = m_frame;

    // On whole device pixels, so the image is copied as it is.
    const QPointF at = DevicePixels::snappedCorner(
        painter, QPointF(rect.x() - tagMargin, rect.y() - tagMargin), dpr);
    scene.blit(painter, at, tag.image, tag.stamp, &tag.history);
    // Only the rim hears of the copy; the copy itself reached the record through blit.
    scene.noteCopied(QRectF(at, tag.image.deviceIndependentSize()));
}

void TagLayer::end()
{
    // Incremented first, so entries used in the frame just ended have lastFrame equal to m_frame −
    // 1.
    ++m_frame;
    const auto idle = [&](const auto &item) {
        // Example: with idleFrames 120, an entry last used in frame 10 is idle once m_frame
        // reaches 131, because 130 < 131.
        return item.value().lastFrame + idleFrames < m_frame;
    };
    // Above 128 images, every image not drawn in the frame just ended is dropped.
    if (m_tagImages.size() > keepTagImages)
        m_tagImages.removeIf(
            [&](const auto &item) { return item.value().lastFrame + 1 < m_frame; });
    if (m_boxes.size() > keep) {
        m_boxes.removeIf(idle);
        // If more than 512 boxes remain even after the idle ones go, the box cache is emptied.
        if (m_boxes.size() > 2 * keep)
            m_boxes.clear();
    }
    // Texts are pruned only above 2048 entries, and then only the idle ones.
    if (m_texts.size() > 8 * keep)
        m_texts.removeIf(idle);
}
