#pragma once

#include "AircraftMatcher.h"

#include <QHash>
#include <QString>
#include <memory>

struct AircraftState;
struct AircraftTexts;

// The watch list of the command line (`--watch PATTERNS`, whole-field
// patterns), with a memo per aircraft id so that a frame asks the patterns
// only about aircraft whose texts changed since they were last asked about.
//
// The memo keeps the aircraft's texts block it answered for; a block is never
// changed while shared, so unchanged texts are recognised by the block alone,
// without reading a character. It
// holds at most about twice the aircraft asked about in one frame (plus 64):
// `endFrame` drops the entries of aircraft no longer asked about.
class AircraftWatchList
{
public:
    AircraftWatchList() = default;
    explicit AircraftWatchList(QStringView patterns);
    // Any matcher, e.g. a search's, with the same memo.
    explicit AircraftWatchList(AircraftMatcher matcher) : m_matcher(std::move(matcher)) {}

    bool isEmpty() const { return m_matcher.isEmpty(); }
    const AircraftMatcher &matcher() const { return m_matcher; }

    // Whether `aircraft` matches a pattern; false for an empty list.
    bool isWatched(const AircraftState &aircraft);
    // Ends one frame's questions: forgets aircraft not asked about since the
    // previous call once the memo has grown past its bound.
    void endFrame();

    qsizetype memoSize() const { return m_memo.size(); }

private:
    struct Memo
    {
        std::shared_ptr<const AircraftTexts> texts; // the block the answer was read from
        quint64 frame = 0;
        bool watched = false;
    };

    AircraftMatcher m_matcher;
    QHash<QString, Memo> m_memo;
    quint64 m_frame = 0;
    qsizetype m_askedThisFrame = 0;
};
