#pragma once

#include <QRect>
#include <QtGlobal>
#include <array>
#include <vector>

class ScopeDamage;

// One copy of an image onto a frame: where it went, in device pixels, and a
// stamp naming the pixels copied. Two copies with the same stamp and the
// same rectangle leave the same pixels over the same ones.
struct ScopeCopy
{
    QRect rect;
    quint64 stamp = 0;
    // Of a copy put off: its index in the list's histories, or -1.
    int history = -1;
    friend bool operator==(const ScopeCopy &x, const ScopeCopy &y)
    {
        return x.stamp == y.stamp && x.rect == y.rect;
    }
};

// How an image changed in place came to be: it has the pixels the image of
// stamp `before[k]` had, but within `changed[k]` (its own pixels), for its
// last change (k = 0) and its last two (k = 1). A stamp of 0 names nothing.
struct ScopeCopyHistory
{
    std::array<quint64, 2> before{};
    std::array<QRect, 2> changed;

    // The image of stamp `from` changed within `rect`, and took a new stamp.
    void note(quint64 from, const QRect &rect)
    {
        before[1] = before[0];
        changed[1] = changed[0].united(rect);
        before[0] = from;
        changed[0] = rect;
    }
};

// Where a frame's copies, drawn in order over a still picture, may leave
// other pixels than the copies of an earlier frame over the same picture.
// A pixel outside every changed copy is under the same copies, in the same
// order, in both frames: a copy counts as changed when it has no like in
// the other frame, and when it keeps its like but not its order against
// other kept copies (all but a longest run of them in the same order).
class ScopeCopyChanges
{
public:
    // Marks in `changed` the rectangles of the copies of `last` and `now`
    // that changed. A copy of `now` with a history (in `histories`) whose
    // earlier image was copied to the same place in `last` marks only what
    // changed in it since.
    void mark(const std::vector<ScopeCopy> &last, const std::vector<ScopeCopy> &now,
              const std::vector<ScopeCopyHistory> &histories, ScopeDamage &changed);

private:
    int find(const std::vector<ScopeCopy> &last, const ScopeCopy &copy) const;
    void index(const std::vector<ScopeCopy> &last);
    static size_t hashOf(const ScopeCopy &copy);

    // Reused from frame to frame.
    std::vector<int> m_slots;   // open addressing: an index into last, -1 when empty
    std::vector<quint8> m_kept; // of last: has a like in now
    std::vector<int> m_order;   // for each kept copy of now, in order: its like's index in last
    std::vector<int> m_keptNow; // the same copies' indices in now
    std::vector<int> m_tails;   // longest increasing run: positions in m_order
    std::vector<int> m_before;
    std::vector<quint8> m_inRun;
};
