#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Where the tests find their inputs. The recorded real responses are read in
// place from the shared fixtures folder, never copied into the project.
namespace TestPaths {

inline QString fixture(const QString &relative)
{
    return QStringLiteral(NIMBREL_FIXTURES_DIR "/") + relative;
}

inline QString source(const QString &relative)
{
    return QStringLiteral(NIMBREL_SOURCE_DIR "/") + relative;
}

inline QByteArray readFixture(const QString &relative)
{
    QFile file(fixture(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace TestPaths
