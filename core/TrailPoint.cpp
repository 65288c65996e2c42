#include "TrailPoint.h"

#include <algorithm>
#include <bit>

struct Trail::Block
{
    explicit Block(qsizetype size) : capacity(size), points(new TrailPoint[size_t(size)]) {}

    const qsizetype capacity;
    // How many slots have been written; a copy may append in place only when
    // its range ends exactly here.
    std::atomic<qsizetype> used{0};
    const std::unique_ptr<TrailPoint[]> points;
};

namespace {

constexpr qsizetype smallestBlock = 8;

qsizetype blockSizeFor(qsizetype points)
{
    return std::max(smallestBlock, qsizetype(std::bit_ceil(quint64(points))));
}

} // namespace

Trail::Trail(std::initializer_list<TrailPoint> points)
{
    if (points.size() == 0)
        return;
    m_block = std::make_shared<Block>(blockSizeFor(qsizetype(points.size())));
    m_points = m_block->points.get();
    std::copy(points.begin(), points.end(), m_points);
    m_count = qsizetype(points.size());
    m_block->used.store(m_count, std::memory_order_relaxed);
}

qsizetype Trail::capacity() const
{
    return m_block ? m_block->capacity : 0;
}

void Trail::moveTo(qsizetype capacity)
{
    auto block = std::make_shared<Block>(capacity);
    if (m_count)
        std::copy(data(), data() + m_count, block->points.get());
    block->used.store(m_count, std::memory_order_relaxed);
    m_block = std::move(block);
    m_points = m_block->points.get();
    m_offset = 0;
}

Trail::iterator Trail::begin()
{
    if (m_count == 0)
        return nullptr;
    if (m_block.use_count() > 1)
        moveTo(blockSizeFor(m_count));
    return m_points + m_offset;
}

void Trail::append(const TrailPoint &point)
{
    if (m_block) {
        qsizetype end = m_offset + m_count;
        // Claim the next slot; this fails when another copy wrote there first.
        if (end < m_block->capacity && m_block->used.compare_exchange_strong(end, end + 1)) {
            m_points[end] = point;
            ++m_count;
            return;
        }
        // At the end of a block no other copy holds: the points slide to its
        // front (dropped points left room there) instead of moving to a new one.
        if (m_block.use_count() == 1 && m_count < m_block->capacity) {
            std::copy(m_points + m_offset, m_points + m_offset + m_count, m_points);
            m_offset = 0;
            m_points[m_count] = point;
            ++m_count;
            m_block->used.store(m_count, std::memory_order_relaxed);
            return;
        }
    }
    moveTo(blockSizeFor(m_count + 1));
    m_points[m_count] = point;
    ++m_count;
    m_block->used.store(m_count, std::memory_order_relaxed);
}

void Trail::reserve(qsizetype points)
{
    if (m_block && m_block.use_count() == 1 && m_block->capacity >= points)
        return;
    moveTo(blockSizeFor(std::max(points, m_count)));
}

void Trail::removeFirst(qsizetype n)
{
    if (n <= 0)
        return;
    if (n >= m_count) {
        clear();
        return;
    }
    m_offset += n;
    m_count -= n;
}

void Trail::clear()
{
    m_block.reset();
    m_points = nullptr;
    m_offset = 0;
    m_count = 0;
}

bool operator==(const Trail &a, const Trail &b)
{
    if (a.m_count != b.m_count)
        return false;
    if (a.m_count == 0 || (a.m_block == b.m_block && a.m_offset == b.m_offset))
        return true;
    return std::equal(a.begin(), a.end(), b.begin());
}
