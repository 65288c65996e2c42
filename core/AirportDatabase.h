#pragma once

#include "AirportRecord.h"
#include "NearbyAirport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Where the airport table is looked for, after an optional custom file.
// Defaults describe the running process; tests point them elsewhere.
struct AirportFileLocations
{
    // The copy compiled into the binary; empty for none.
    QString bundledResource;
    // Directory of the running executable (symbolic links resolved).
    QString executableDirectory;
    // The user's home directory.
    QString homeDirectory;

    static AirportFileLocations forThisProcess();
};

// The airports of airports.tsv: the rows in file order, an index by code and
// indicator, the nearby search and the location lookup. Loaded synchronously
// when constructed (the entry point builds the one the application uses);
// read-only afterwards.
class AirportDatabase
{
public:
    struct Tables
    {
        QList<AirportRecord> airports;
        // Row index by exact `code` (smallest tier wins, then the first row)
        // and by exact `icao` (the first row wins).
        QHash<QString, qsizetype> byCode;
    };

    static constexpr qsizetype reservedRows = 12000;

    // Searches the places of this process and loads the first usable file.
    AirportDatabase();
    explicit AirportDatabase(AirportFileLocations locations);

    AirportDatabase(const AirportDatabase &) = delete;
    AirportDatabase &operator=(const AirportDatabase &) = delete;

    // Repeats the whole file search, trying `customURL` (a local file path) first.
    void loadBundledAirports(const std::optional<QString> &customURL = std::nullopt);

    const QList<AirportRecord> &allAirports() const { return m_tables.airports; }

    // The most prominent airports within `radiusMiles` of the centre, at most
    // `maxCount`, nearest first.
    QList<NearbyAirport> airportsNear(double lat, double lon, double radiusMiles,
                                      int maxCount) const;

    // Resolves a typed code, indicator, city or part of a name to one airport.
    std::optional<AirportRecord> lookup(const QString &query) const;

    // The files tried by loadBundledAirports, in order.
    static QStringList candidatePaths(const AirportFileLocations &locations,
                                      const std::optional<QString> &customURL);

    // Parses the text of an airports.tsv file.
    static Tables parse(QStringView text);

    // The highest tier shown at a radius.
    static int maxTierForRadius(double radiusMiles);

private:
    void setTables(Tables tables);

    AirportFileLocations m_locations;
    Tables m_tables;
    // Lower-cased city and name of every row, for the lookup scans.
    QStringList m_lowerCities;
    QStringList m_lowerNames;
};
