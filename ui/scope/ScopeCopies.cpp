#include "ScopeCopies.h"

#include "ScopeDamage.h"

#include <algorithm>

size_t ScopeCopyChanges::hashOf(const ScopeCopy &copy)
{
    quint64 h = copy.stamp * 0x9E3779B97F4A7C15ull;
    h ^= (quint64(quint32(copy.rect.x())) << 32 | quint32(copy.rect.y())) * 0xC2B2AE3D27D4EB4Full;
    h ^= (quint64(quint32(copy.rect.width())) << 32 | quint32(copy.rect.height())) *
         0x165667B19E3779F9ull;
    return size_t(h ^ (h >> 29));
}

void ScopeCopyChanges::index(const std::vector<ScopeCopy> &last)
{
    size_t capacity = 64;
    while (capacity < last.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, -1);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < last.size(); ++i) {
        size_t slot = hashOf(last[i]) & mask;
        while (m_slots[slot] >= 0) {
            if (last[size_t(m_slots[slot])] == last[i])
                break; // the first of equal copies stands for them all
            slot = (slot + 1) & mask;
        }
        if (m_slots[slot] < 0)
            m_slots[slot] = int(i);
    }
}

int ScopeCopyChanges::find(const std::vector<ScopeCopy> &last, const ScopeCopy &copy) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hashOf(copy) & mask; m_slots[slot] >= 0; slot = (slot + 1) & mask) {
        if (last[size_t(m_slots[slot])] == copy)
            return m_slots[slot];
    }
    return -1;
}

void ScopeCopyChanges::mark(const std::vector<ScopeCopy> &last, const std::vector<ScopeCopy> &now,
                            const std::vector<ScopeCopyHistory> &histories, ScopeDamage &changed)
{
    // Pair each copy of now with a like in last: the next one of last when
    // they match (most copies stay in their places in the list), else one
    // found by its stamp and rectangle.
    m_kept.assign(last.size(), 0);
    m_order.clear();
    m_keptNow.clear();
    bool indexed = false;
    size_t next = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        const ScopeCopy &copy = now[i];
        int like = -1;
        if (next < last.size() && last[next] == copy && !m_kept[next]) {
            like = int(next);
        } else {
            if (!indexed) {
                index(last);
                indexed = true;
            }
            like = find(last, copy);
            // Equal copies: the first stands for them; a later one is
            // looked for a few places on when the first was taken (beyond,
            // the copy counts as changed, which is never wrong).
            if (like >= 0 && m_kept[size_t(like)]) {
                const size_t from = std::max(next, size_t(like) + 1);
                const size_t to = std::min(last.size(), from + 16);
                like = -1;
                for (size_t j = from; j < to; ++j) {
                    if (!m_kept[j] && last[j] == copy) {
                        like = int(j);
                        break;
                    }
                }
            }
        }
        // An image changed in place since it was copied here: only what
        // changed in it is marked.
        if (like < 0 && copy.history >= 0 && size_t(copy.history) < histories.size()) {
            const ScopeCopyHistory &history = histories[size_t(copy.history)];
            for (size_t k = 0; k < history.before.size() && like < 0; ++k) {
                if (history.before[k] == 0)
                    continue;
                const int earlier = find(last, ScopeCopy{copy.rect, history.before[k]});
                if (earlier >= 0 && !m_kept[size_t(earlier)]) {
                    like = earlier;
                    changed.addDevice(
                        history.changed[k].translated(copy.rect.topLeft()).intersected(copy.rect));
                }
            }
        }
        if (like < 0) {
            changed.addDevice(copy.rect);
            continue;
        }
        m_kept[size_t(like)] = 1;
        m_order.push_back(like);
        m_keptNow.push_back(int(i));
        next = size_t(like) + 1;
    }
    for (size_t j = 0; j < last.size(); ++j) {
        if (!m_kept[j])
            changed.addDevice(last[j].rect);
    }

    // Kept copies out of their order: all but a longest run in order.
    if (std::is_sorted(m_order.begin(), m_order.end()))
        return;
    const size_t count = m_order.size();
    m_tails.clear();
    m_before.assign(count, -1);
    for (size_t k = 0; k < count; ++k) {
        const int value = m_order[k];
        const auto at =
            std::lower_bound(m_tails.begin(), m_tails.end(), value,
                             [&](int position, int v) { return m_order[size_t(position)] < v; });
        if (at != m_tails.begin())
            m_before[k] = *(at - 1);
        if (at == m_tails.end())
            m_tails.push_back(int(k));
        else
            *at = int(k);
    }
    m_inRun.assign(count, 0);
    for (int k = m_tails.empty() ? -1 : m_tails.back(); k >= 0; k = m_before[size_t(k)])
        m_inRun[size_t(k)] = 1;
    for (size_t k = 0; k < count; ++k) {
        if (!m_inRun[k])
            changed.addDevice(now[size_t(m_keptNow[k])].rect);
    }
}
