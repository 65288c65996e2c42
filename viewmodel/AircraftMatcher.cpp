/*
 * Parses a comma-separated pattern list into texts with prefix flags and tests them
 * case-insensitively against the fields of an aircraft or airport. matchesAny returns true at the
 * first pattern and field pair that matches.
 */
#include "AircraftMatcher.h"

#include "AirportRecord.h"
#include "SmoothedAircraft.h"

// Each piece is trimmed and cut to 64 characters before its trailing '*' is looked for. So in a
// 70-character piece the star is cut off and the pattern compares whole. A lone "*" is kept as an
// empty prefix pattern.
AircraftMatcher::AircraftMatcher(QStringView patterns, Mode mode) : m_mode(mode)
{
    for (const QStringView piece : patterns.tokenize(u',')) {
        if (m_patterns.size() == maxPatterns)
            break;
        QStringView text = piece.trimmed().left(maxPatternLength);
        const bool prefix = text.endsWith(u'*');
        if (prefix)
            text = text.chopped(1).trimmed();
        if (text.isEmpty() && !prefix)
            continue;
        m_patterns.append(Pattern{text.toString(), prefix});
    }
}

// Case-insensitive, and only the first matching prefix is removed: "fr-ABC" gives "ABC". The view
// points into id.
QStringView AircraftMatcher::icaoAddress(QStringView id)
{
    for (const QStringView prefix : {QStringView(u"TISB-"), QStringView(u"FR-")}) {
        if (id.startsWith(prefix, Qt::CaseInsensitive))
            return id.sliced(prefix.size());
    }
    return id;
}

// An empty field fails before any other test. A prefix pattern ignores the mode.
bool AircraftMatcher::matchesField(const Pattern &pattern, QStringView field) const
{
    if (field.isEmpty())
        return false;
    if (pattern.prefix)
        return field.startsWith(pattern.text, Qt::CaseInsensitive);
    if (m_mode == Mode::anyPart)
        return field.contains(pattern.text, Qt::CaseInsensitive);
    return field.compare(pattern.text, Qt::CaseInsensitive) == 0;
}

bool AircraftMatcher::matchesAny(std::initializer_list<QStringView> fields) const
{
    for (const Pattern &pattern : m_patterns) {
        for (const QStringView field : fields) {
            if (matchesField(pattern, field))
                return true;
        }
    }
    return false;
}

bool AircraftMatcher::matches(const AircraftState &aircraft) const
{
    const AircraftTexts &t = *aircraft.texts;
    return matchesAny(
        {t.callsign, t.flightNumber, t.registration, icaoAddress(t.id), t.typeCode, t.modelName});
}

bool AircraftMatcher::matches(const AirportRecord &airport) const
{
    return matchesAny({airport.code, airport.icao, airport.name, airport.city});
}
