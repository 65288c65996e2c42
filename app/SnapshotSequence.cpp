/*
 * Runs a fixed timed chain, start, stepA, stepB, stepC, end, through single-shot timers that have
 * this object as their context. Each step first captures the window and then changes the selection
 * for the next capture. The captures land about 3200, 5000 and 6200 ms after start. Every failure
 * goes through report, which sets the flag that failed() returns. The window is held weakly, so
 * once it is destroyed the captures are skipped without a report.
 */
#include "SnapshotSequence.h"

#include "RadarViewModel.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>

SnapshotSequence::SnapshotSequence(QWidget &window, RadarViewModel &model, QString outDir,
                                   std::function<void()> finish, QObject *parent)
    : QObject(parent), m_window(&window), m_model(model), m_outDir(std::move(outDir)),
      m_finish(std::move(finish))
{}

void SnapshotSequence::start()
{
    // A relative directory is relative to the working directory, as are the
    // writes. After a failure here the sequence still runs (and its writes
    // fail too): the timing of the run stays the same.
    if (!QDir().mkpath(m_outDir) || !QFileInfo(m_outDir).isDir())
        report(QStringLiteral("cannot create the snapshot directory %1").arg(m_outDir));
    // A precise timer keeps the fixed delays close to the millisecond.
    QTimer::singleShot(firstCaptureMs, Qt::PreciseTimer, this, &SnapshotSequence::stepA);
}

std::optional<QString>
SnapshotSequence::chooseFollowTarget(const QList<PositionedAircraft> &visible)
{
    // First pass: the aircraft needs a Flightradar24 key, both route codes, and an altitude
    // strictly above the floor, so one at exactly 2500 ft is passed over.
    for (const PositionedAircraft &p : visible) {
        const AircraftState &a = p.aircraft;
        if (a.texts->fr24Id && !a.texts->originIATA.isEmpty() &&
            !a.texts->destinationIATA.isEmpty() && a.renderAltFt > routedAltitudeFloorFt)
            return a.id();
    }
    for (const PositionedAircraft &p : visible) {
        if (p.aircraft.texts->fr24Id)
            return p.aircraft.id();
    }
    // This is the last resort, the first element whatever its data; an empty list gives no target.
    if (!visible.isEmpty())
        return visible.first().aircraft.id();
    return std::nullopt;
}

std::optional<QString> SnapshotSequence::firstHelicopter(const QList<PositionedAircraft> &visible)
{
    for (const PositionedAircraft &p : visible) {
        if (p.aircraft.silhouette.isHelicopter())
            return p.aircraft.id();
    }
    return std::nullopt;
}

bool SnapshotSequence::capture(QWidget &widget, const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QPixmap pixmap = widget.grab();
    if (pixmap.isNull())
        return fail(QStringLiteral("the window could not be rendered"));
    // The image is encoded in memory first, so a failed encode never touches the file on disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.toImage().save(&buffer, "PNG"))
        return fail(QStringLiteral("the image could not be encoded"));
    QSaveFile file(path);
    // QSaveFile replaces the old file only on commit; a short write also counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return fail(file.errorString());
    return true;
}

void SnapshotSequence::captureTo(const QString &file)
{
    // The window is gone: this capture is skipped silently and the failed flag is left as it is.
    if (!m_window)
        return;
    const QString path = m_outDir + file;
    QString error;
    if (!capture(*m_window, path, &error))
        report(QStringLiteral("cannot write %1: %2").arg(path, error));
}

void SnapshotSequence::report(const QString &message)
{
    m_failed = true;
    // The stream is flushed so the message appears even when the process ends right after.
    const QByteArray line = (QStringLiteral("nimbrel: ") + message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void SnapshotSequence::stepA()
{
    captureTo(unfollowedFile);
    // The selection changes only after the capture, so the first image shows no follow.
    if (const std::optional<QString> id = chooseFollowTarget(m_model.visibleAircraft()))
        m_model.selectAircraft(id);
    QTimer::singleShot(followedCaptureMs, Qt::PreciseTimer, this, &SnapshotSequence::stepB);
}

void SnapshotSequence::stepB()
{
    captureTo(followedFile);
    const std::optional<QString> helicopter = firstHelicopter(m_model.visibleAircraft());
    // With no helicopter the run ends after two images; finish still runs once.
    if (!helicopter) {
        end();
        return;
    }
    // The filter is set before the selection so the helicopter is listed when it is followed.
    m_model.setSidebarFilter(SidebarFilter::helicopters);
    m_model.selectAircraft(helicopter);
    QTimer::singleShot(helicopterCaptureMs, Qt::PreciseTimer, this, &SnapshotSequence::stepC);
}

void SnapshotSequence::stepC()
{
    captureTo(helicopterFile);
    end();
}

void SnapshotSequence::end()
{
    // An empty finish leaves the process running after the last image.
    if (m_finish)
        m_finish();
}
