/*
 * Times the gaps between the view model's frameTickChanged signals and, once per period, writes
 * one summary line of percentiles to standard error. m_run runs from construction and marks where
 * each period starts; m_sinceFrame times one gap at a time. Intervals pile up in m_intervalsMs
 * until a report sorts and clears them. A report is only checked on a frame, so a period with no
 * frames prints nothing until the next frame arrives.
 */
#include "FrameStats.h"

#include "RadarViewModel.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral("ms");
}

} // namespace

double FrameStats::periodSeconds(const QString &value)
{
    bool ok = false;
    const double period = value.toDouble(&ok);
    // For example, "30" gives 30, while "0.5", "abc", "inf" and an empty value all give 10.
    return ok && std::isfinite(period) && period >= 1 ? period : 10;
}

FrameStats::FrameStats(RadarViewModel &viewModel, double periodSeconds)
    : QObject(&viewModel), m_viewModel(viewModel), m_periodSeconds(periodSeconds)
{
    m_run.start();
    connect(&viewModel, &RadarViewModel::frameTickChanged, this, &FrameStats::onFrame);
}

void FrameStats::onFrame()
{
    // The first frame only starts the gap timer and records no interval.
    if (m_sinceFrame.isValid())
        m_intervalsMs.append(double(m_sinceFrame.nsecsElapsed()) / 1e6);
    m_sinceFrame.start();
    if (double(m_run.nsecsElapsed() - m_periodStartNs) / 1e9 >= m_periodSeconds)
        report();
}

void FrameStats::report()
{
    // The period restarts even when nothing was recorded, so an empty period writes no line.
    m_periodStartNs = m_run.nsecsElapsed();
    if (m_intervalsMs.isEmpty())
        return;
    std::sort(m_intervalsMs.begin(), m_intervalsMs.end());
    const auto at = [this](double fraction) {
        // The index is truncated, not interpolated: with 598 sorted intervals, p99 is index
        // int(0.99 × 597) = 591 and p50 is index 298.
        const auto index = qsizetype(fraction * double(m_intervalsMs.size() - 1));
        return m_intervalsMs.at(index);
    };
    const auto late = std::count_if(m_intervalsMs.cbegin(), m_intervalsMs.cend(),
                                    [](double interval) { return interval > 33.4; });
    const QString line = QStringLiteral("nimbrel frame stats: t=") +
                         QString::number(double(m_periodStartNs) / 1e9, 'f', 0) +
                         QStringLiteral(" frames=") + QString::number(m_intervalsMs.size()) +
                         QStringLiteral(" p50=") + ms(at(0.5)) + QStringLiteral(" p99=") +
                         ms(at(0.99)) + QStringLiteral(" max=") + ms(m_intervalsMs.constLast()) +
                         QStringLiteral(" over33ms=") + QString::number(late) +
                         QStringLiteral(" tracked=") +
                         QString::number(m_viewModel.kinematics().aircraftByID().size()) +
                         QStringLiteral(" visible=") +
                         QString::number(m_viewModel.visibleAircraft().size()) + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    // Written straight to stderr and flushed, so each line appears as soon as its period ends.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    m_intervalsMs.clear();
}
