#pragma once

#include "AirportDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// Small airport tables written by the tests, and databases that see nothing
// but them.
namespace AirportTables {

inline const QString header = QStringLiteral(
    "tier\tcode\ticao\tname\tcity\tcountry\tlat\tlon\televation_ft\trunway_heading_deg");

inline QString row(int tier, const QString &code, const QString &name, double lat, double lon)
{
    return QStringLiteral("%1\t%2\tK%2\t%3\tCity\tTestland\t%4\t%5\t0\t")
        .arg(tier)
        .arg(code, name)
        .arg(QString::number(lat, 'g', 17), QString::number(lon, 'g', 17));
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Locations that lead nowhere: nothing but what a test puts there is found.
inline AirportFileLocations nowhere(const QTemporaryDir &dir)
{
    AirportFileLocations locations;
    locations.executableDirectory = dir.filePath(QStringLiteral("bin"));
    locations.homeDirectory = dir.filePath(QStringLiteral("home"));
    return locations;
}

inline QString nameOf(const std::optional<AirportRecord> &record)
{
    return record ? record->name : QStringLiteral("<none>");
}

} // namespace AirportTables

// Writes each table to its own file in a temporary directory and loads it
// into a database whose file search finds nothing else.
class AirportTableFiles
{
public:
    const QTemporaryDir &dir() const { return m_dir; }

    // A database holding exactly the rows of `text`.
    std::unique_ptr<AirportDatabase> databaseFromText(const QString &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("db%1.tsv").arg(++m_fileCounter));
        if (!AirportTables::writeFile(path, text.toUtf8()))
            qFatal("cannot write %s", qPrintable(path));
        auto db = std::make_unique<AirportDatabase>(AirportTables::nowhere(m_dir));
        db->loadBundledAirports(path);
        return db;
    }

private:
    QTemporaryDir m_dir;
    int m_fileCounter = 0;
};
