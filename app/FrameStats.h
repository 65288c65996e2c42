#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class RadarViewModel;

// A measuring aid for soak runs, off unless NIMBREL_FRAME_STATS is set: it
// times the interval between two frames of the view model (anything that
// holds up the main thread, painting included, makes an interval long) and
// writes one line per period to standard error:
//
//   nimbrel frame stats: t=60 frames=598 p50=16.7ms p99=18.2ms max=21.0ms
//     over33ms=0 tracked=1512 visible=1490
//
// The variable's value is the period in seconds (10 when it is not a number).
class FrameStats final : public QObject
{
    Q_OBJECT

public:
    // Attaches to `viewModel` (as its child) when the variable is set.
    static void attachIfRequested(RadarViewModel &viewModel);

    FrameStats(RadarViewModel &viewModel, double periodSeconds);

private:
    void onFrame();
    void report();

    RadarViewModel &m_viewModel;
    double m_periodSeconds;
    QElapsedTimer m_run;
    QElapsedTimer m_sinceFrame;
    qint64 m_periodStartNs = 0;
    QList<double> m_intervalsMs;
};
