#pragma once

#include "PositionedAircraft.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class RadarViewModel;

// The unattended run of `--snapshot DIR`: three PNG images of the window at
// fixed times, with a different selection before each, then the end of the
// process. A directory that cannot be made or an image that cannot be written
// is reported on standard error and the sequence goes on; `failed()` then
// tells the end of the process to exit with status 1.
class SnapshotSequence final : public QObject
{
    Q_OBJECT

public:
    static constexpr int firstCaptureMs = 3200;      // after launch
    static constexpr int followedCaptureMs = 1800;   // after the first image
    static constexpr int helicopterCaptureMs = 1200; // after the second image
    static constexpr double routedAltitudeFloorFt = 2500;

    static inline const QString unfollowedFile = QStringLiteral("/unfollowed_live.png");
    static inline const QString followedFile = QStringLiteral("/followed_live.png");
    static inline const QString helicopterFile = QStringLiteral("/helicopter_live.png");

    // `finish` ends the process; it runs once, after the last image.
    SnapshotSequence(QWidget &window, RadarViewModel &model, QString outDir,
                     std::function<void()> finish, QObject *parent = nullptr);

    // Creates the directory with its parents and schedules the first step.
    void start();

    // The aircraft to follow for the second image, from a list nearest first:
    // the first with a Flightradar24 key, both route codes and more than
    // 2500 ft; else the first with a Flightradar24 key; else the first.
    static std::optional<QString> chooseFollowTarget(const QList<PositionedAircraft> &visible);
    // The nearest helicopter, if any.
    static std::optional<QString> firstHelicopter(const QList<PositionedAircraft> &visible);

    // Renders the widget at its current size into a PNG file, replacing any
    // file of that name. False when nothing could be written; `error` then
    // says why.
    static bool capture(QWidget &widget, const QString &path, QString *error = nullptr);

    // True once the directory or an image could not be written.
    bool failed() const { return m_failed; }

private:
    void stepA();
    void stepB();
    void stepC();
    void end();
    void captureTo(const QString &file);
    void report(const QString &message);

    QPointer<QWidget> m_window;
    RadarViewModel &m_model;
    QString m_outDir;
    std::function<void()> m_finish;
    bool m_failed = false;
};
