#pragma once

#include <QtGlobal>
#include <functional>
#include <utility>

namespace Feeds {

// How long work on an answer (parsing, merging) learns that nobody waits for
// its result any more, so that a poll given up stops soon instead of running
// to its end in the background. Asked between stages and every
// `recordsPerCheck` records; a default token never asks to stop.
class StopToken
{
public:
    static constexpr int recordsPerCheck = 256;

    StopToken() = default;
    explicit StopToken(std::function<bool()> asked) : m_asked(std::move(asked)) {}

    bool stopRequested() const { return m_asked && m_asked(); }

    // For loops: asks once every `recordsPerCheck` calls (the first call asks).
    bool stopRequestedEvery(qsizetype &counter) const
    {
        return m_asked && (counter++ % recordsPerCheck) == 0 && m_asked();
    }

private:
    std::function<bool()> m_asked;
};

} // namespace Feeds
