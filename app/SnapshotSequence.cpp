#include "SnapshotSequence.h"

#include "RadarViewModel.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTimer>

SnapshotSequence::SnapshotSequence(QWidget &window, RadarViewModel &model, QString outDir,
                                   std::function<void()> finish, QObject *parent)
    : QObject(parent), m_window(&window), m_model(model), m_outDir(std::move(outDir)),
      m_finish(std::move(finish))
{}

void SnapshotSequence::start()
{
    // A failure here is not reported: the writes that follow fail silently too.
    // A relative directory is relative to the working directory, as are the writes.
    QDir().mkpath(m_outDir);
    QTimer::singleShot(firstCaptureMs, Qt::PreciseTimer, this, &SnapshotSequence::stepA);
}

std::optional<QString>
SnapshotSequence::chooseFollowTarget(const QList<PositionedAircraft> &visible)
{
    for (const PositionedAircraft &p : visible) {
        const SmoothedAircraft &a = p.aircraft;
        if (a.fr24Id && !a.originIATA.isEmpty() && !a.destinationIATA.isEmpty() &&
            a.renderAltFt > routedAltitudeFloorFt)
            return a.id;
    }
    for (const PositionedAircraft &p : visible) {
        if (p.aircraft.fr24Id)
            return p.aircraft.id;
    }
    if (!visible.isEmpty())
        return visible.first().aircraft.id;
    return std::nullopt;
}

std::optional<QString> SnapshotSequence::firstHelicopter(const QList<PositionedAircraft> &visible)
{
    for (const PositionedAircraft &p : visible) {
        if (p.aircraft.silhouette.isHelicopter())
            return p.aircraft.id;
    }
    return std::nullopt;
}

bool SnapshotSequence::capture(QWidget &widget, const QString &path)
{
    const QPixmap pixmap = widget.grab();
    if (pixmap.isNull())
        return false;
    return pixmap.toImage().save(path, "PNG");
}

void SnapshotSequence::stepA()
{
    if (m_window)
        capture(*m_window, m_outDir + unfollowedFile);
    if (const std::optional<QString> id = chooseFollowTarget(m_model.visibleAircraft()))
        m_model.selectAircraft(id);
    QTimer::singleShot(followedCaptureMs, Qt::PreciseTimer, this, &SnapshotSequence::stepB);
}

void SnapshotSequence::stepB()
{
    if (m_window)
        capture(*m_window, m_outDir + followedFile);
    const std::optional<QString> helicopter = firstHelicopter(m_model.visibleAircraft());
    if (!helicopter) {
        end();
        return;
    }
    m_model.setSidebarFilter(SidebarFilter::helicopters);
    m_model.selectAircraft(helicopter);
    QTimer::singleShot(helicopterCaptureMs, Qt::PreciseTimer, this, &SnapshotSequence::stepC);
}

void SnapshotSequence::stepC()
{
    if (m_window)
        capture(*m_window, m_outDir + helicopterFile);
    end();
}

void SnapshotSequence::end()
{
    if (m_finish)
        m_finish();
}
