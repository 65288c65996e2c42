#pragma once

#include <QtGlobal>

// Premultiplied 32-bit pixels drawn over others ("source over"), with the
// raster engine's arithmetic: each result byte is the source's plus the
// destination's times (255 - the source's alpha) / 255, rounded as it
// rounds. Drawing part of an image this way leaves the bytes drawing the
// whole image through a painter leaves there.
namespace ScopeBlend {

// x times a / 255 on each byte of x, rounded as the raster engine rounds.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return quint32(t) | quint32(t >> 24);
}

// Draws `width` x `height` pixels of `source` over `target`; the strides
// are in bytes.
void sourceOver(uchar *target, qsizetype targetStride, const uchar *source, qsizetype sourceStride,
                int width, int height);

} // namespace ScopeBlend
