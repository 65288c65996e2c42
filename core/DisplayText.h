#pragma once

#include <QString>
#include <QStringView>

// The one filter for text that reaches the screen or the terminal. Feeds,
// flight details, geolocation and the airport file are not ours: a text from
// them could carry control characters (drawn as boxes, or driving a
// terminal), bidirectional embeddings, overrides and isolates (which reorder
// what follows them, in a table row or a start-up line) or line and paragraph
// separators (which break a one-line label). All of these are dropped:
// U+0000-U+001F, U+007F-U+009F, U+2028, U+2029, U+202A-U+202E and
// U+2066-U+2069. Everything else, other scripts and marks included, stays.
namespace DisplayText {

bool isDropped(char16_t c);
// True when `text` has nothing to drop.
bool isClean(QStringView text);
// `text` without the dropped characters; the same shared string when it has none.
QString filtered(const QString &text);
// Filters `text` in place; returns whether anything was dropped.
bool filter(QString &text);

} // namespace DisplayText
