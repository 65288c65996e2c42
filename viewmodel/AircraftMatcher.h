#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <initializer_list>

struct AirportRecord;
struct AircraftState;

// A list of patterns as a user types them ("UAL*, n12345, B74*"), matched
// case-insensitively against the texts an aircraft or an airport is known by.
// Aircraft: callsign, flight number, registration, ICAO address (the record
// id without a "TISB-" or "FR-" prefix), type code and model name. Airports:
// code, ICAO code, name and city. Empty fields never match. Pure values.
class AircraftMatcher
{
public:
    // How a pattern without a trailing '*' compares with a field. A trailing
    // '*' always makes the rest a prefix ("UAL*" matches "UAL123").
    enum class Mode : quint8 {
        wholeField, // the field equals the pattern (watch lists)
        anyPart,    // the pattern occurs anywhere in the field (search as you type)
    };

    // At most this many patterns are kept, each cut to maxPatternLength.
    static constexpr qsizetype maxPatterns = 100;
    static constexpr qsizetype maxPatternLength = 64;

    AircraftMatcher() = default;
    // Comma-separated patterns; blanks around each are dropped and so are the
    // empty ones, so "" and " , " make an empty matcher.
    AircraftMatcher(QStringView patterns, Mode mode);

    bool isEmpty() const { return m_patterns.isEmpty(); }
    qsizetype size() const { return m_patterns.size(); }
    Mode mode() const { return m_mode; }

    // An empty matcher matches nothing.
    bool matches(const AircraftState &aircraft) const;
    bool matches(const AirportRecord &airport) const;
    // Whether any pattern matches any of `fields`.
    bool matchesAny(std::initializer_list<QStringView> fields) const;

    // The address part of a record id: "TISB-A1B2C3" and "A1B2C3" give "A1B2C3".
    static QStringView icaoAddress(QStringView id);

    friend bool operator==(const AircraftMatcher &, const AircraftMatcher &) = default;

private:
    struct Pattern
    {
        QString text;
        bool prefix = false;
        friend bool operator==(const Pattern &, const Pattern &) = default;
    };

    bool matchesField(const Pattern &pattern, QStringView field) const;

    QList<Pattern> m_patterns;
    Mode m_mode = Mode::wholeField;
};
