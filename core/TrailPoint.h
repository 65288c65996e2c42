#pragma once

#include <QtGlobal>
#include <atomic>
#include <initializer_list>
#include <memory>

// One point of a flown or live trail.
struct TrailPoint
{
    double lat = 0;
    double lon = 0;
    double altitudeFt = 0;
    double timestamp = 0; // seconds

    friend bool operator==(const TrailPoint &, const TrailPoint &) = default;
};

// A list of trail points, oldest first, that is cheap to copy and to grow
// while copies of it are held elsewhere.
//
// Copies share one block of storage and each sees its own contiguous range of
// it. Appending writes in place behind the range whenever nobody has written
// there yet, so a reader's copy never forces the writer to copy the points,
// and dropping the oldest points only moves the start of the range. When the
// range reaches the end of the block, a trail that no copy shares slides its
// points to the front of the same block; otherwise the points move into a new
// block sized to the next power of two above the points kept. A trail held at
// N points therefore sits in a block of bit_ceil(N + 1) points for good (256
// for 220), and copies still reading an older block keep that block alive
// until they go.
//
// Like the containers of Qt, one object is used from one thread at a time;
// copies on other threads may read while the owner appends.
class Trail
{
public:
    using value_type = TrailPoint;
    using size_type = qsizetype;
    using const_iterator = const TrailPoint *;
    using iterator = TrailPoint *;

    Trail() = default;
    Trail(std::initializer_list<TrailPoint> points);

    qsizetype size() const { return m_count; }
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Points the current block can hold (0 before the first point).
    qsizetype capacity() const;

    const TrailPoint *constData() const { return m_count ? data() : nullptr; }
    const TrailPoint &at(qsizetype i) const { return data()[i]; }
    const TrailPoint &operator[](qsizetype i) const { return data()[i]; }
    const TrailPoint &first() const { return data()[0]; }
    const TrailPoint &last() const { return data()[m_count - 1]; }
    const TrailPoint &constFirst() const { return first(); }
    const TrailPoint &constLast() const { return last(); }

    const_iterator begin() const { return constData(); }
    const_iterator end() const { return constData() + m_count; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // Writable access takes a block of its own first when the block is shared.
    iterator begin();
    iterator end() { return begin() + m_count; }
    TrailPoint &operator[](qsizetype i) { return begin()[i]; }

    void append(const TrailPoint &point);
    // Moves the points now to a block of this trail's own with room for at
    // least `points` (the size an append that finds the block full takes),
    // unless the block already is its own and that large.
    void reserve(qsizetype points);
    // Drops the `n` oldest points (all of them when `n` is the size or more).
    void removeFirst(qsizetype n);
    void clear();

    friend bool operator==(const Trail &a, const Trail &b);

private:
    struct Block;

    const TrailPoint *data() const { return m_points + m_offset; }
    void moveTo(qsizetype capacity);

    std::shared_ptr<Block> m_block;
    // The block's points, kept beside it so that reading a point never waits
    // for the block's header to be fetched first.
    TrailPoint *m_points = nullptr;
    qsizetype m_offset = 0; // first point of this trail in the block
    qsizetype m_count = 0;
};
