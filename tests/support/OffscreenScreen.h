#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Gives the offscreen platform one screen of our own instead of its default
// (which is smaller than the standard window): writes its configuration into
// `dir` and points QT_QPA_PLATFORM at it. Call in main() before the
// application object exists. `screen` is one entry of the configuration's
// "screens" list; its width and height are in device-independent pixels.
// False when the configuration cannot be written.
inline bool useOffscreenScreen(const QTemporaryDir &dir, const QByteArray &screen)
{
    if (!dir.isValid())
        return false;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray json = R"({"screens": [)" + screen + "]}";
    if (file.write(json) != json.size())
        return false;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    return true;
}
