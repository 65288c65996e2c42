#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class RadarViewModel;

// A measuring aid for soak runs, off unless the command line has
// `--frame-stats SECONDS` (the window only, not --list): it times the interval
// between two frames of the view model (anything that holds up the main
// thread, painting included, makes an interval long) and writes one line per
// period to standard error:
//
//   nimbrel frame stats: t=60 frames=598 p50=16.7ms p99=18.2ms max=21.0ms
//     over33ms=0 tracked=1512 visible=1490
//
// The period is in seconds (10 when the value is not a number or below 1).
class FrameStats final : public QObject
{
    Q_OBJECT

public:
    // The period a `--frame-stats` value asks for: its number of seconds, or
    // 10 when it is no number, not finite or below 1 (a missing value too).
    static double periodSeconds(const QString &value);

    // Attaches to `viewModel` as its child.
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
