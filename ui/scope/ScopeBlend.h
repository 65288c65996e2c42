#pragma once

#include <QtGlobal>

// Premultiplied 32-bit pixels drawn over others ("source over"), with the
// raster engine's arithmetic: each result byte is the source's plus the
// destination's times (255 - the source's alpha) / 255, rounded as it
// rounds. Drawing part of an image this way leaves the bytes drawing the
// whole image through a painter leaves there.
namespace ScopeBlend {

// Draws `width` x `height` pixels of `source` over `target`; the strides
// are in bytes.
void sourceOver(uchar *target, qsizetype targetStride, const uchar *source, qsizetype sourceStride,
                int width, int height);

} // namespace ScopeBlend
