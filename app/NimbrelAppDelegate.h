#pragma once

#include "RadarCLIOptions.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class AirportDatabase;
class AlertNotifier;
class FlightFeed;
class QWidget;
class RadarViewModel;
class SnapshotSequence;
class SteadyMediaClock;
class WatchNotifier;

// Creates the one view model and the one window once the event loop runs,
// and decides between the interactive start (window in front, focused) and
// the unattended snapshot run (window behind, unfocused, images, exit).
class NimbrelAppDelegate final : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize windowSize{1120, 750};
    static constexpr QSize minimumWindowSize{880, 580};
    static inline const QString windowTitle = QStringLiteral("Nimbrel");
    static QColor windowBackground();

    // Where an interactive window goes on a screen whose available area is
    // `available`: the standard size when it fits, else the largest size that
    // fits (the minimum shrinks with it), centred in the area. `frameExtra`
    // is what the window's frame adds to its content.
    struct Placement
    {
        QRect content; // the content's size, at the frame's position
        QSize minimumSize;
    };
    static Placement placement(const QRect &available, const QSize &frameExtra = QSize(0, 0));

    // The feeds and the airports are the entry point's; they outlive the delegate.
    NimbrelAppDelegate(RadarCLIOptions cliOptions, std::optional<QString> snapshotDir,
                       FlightFeed &feed, const AirportDatabase &airports,
                       QObject *parent = nullptr);
    ~NimbrelAppDelegate() override;

    // Runs `applicationDidFinishLaunching` at the first turn of the event loop.
    void scheduleLaunch();
    // Whether the map layer is on when the view model is made (--no-map).
    void setShowMapAtStart(bool show) { m_showMapAtStart = show; }
    // Frame statistics on standard error every `seconds` (--frame-stats); none without.
    void setFrameStatsPeriod(std::optional<double> seconds) { m_frameStatsSeconds = seconds; }
    void applicationDidFinishLaunching();
    // Closing the window ends the process.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    QWidget *window() const { return m_window.get(); }
    RadarViewModel *viewModel() const { return m_viewModel.get(); }
    const RadarCLIOptions &cliOptions() const { return m_cliOptions; }

private:
    void scheduleVerificationSnapshots(QWidget &win, RadarViewModel &vm, const QString &outDir);

    // The window is released first (see the destructor): its views read the model.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<RadarViewModel> m_viewModel;
    const RadarCLIOptions m_cliOptions;
    FlightFeed &m_feed;
    const AirportDatabase &m_airports;
    const std::optional<QString> m_snapshotDir;
    std::unique_ptr<SnapshotSequence> m_snapshots;
    bool m_showMapAtStart = true;
    std::optional<double> m_frameStatsSeconds;
    // Desktop notices of watched aircraft and emergencies (not in snapshot runs).
    std::unique_ptr<AlertNotifier> m_alertNotifier;
    std::unique_ptr<SteadyMediaClock> m_alertClock;
    std::unique_ptr<WatchNotifier> m_watchNotifier;
};
