#include "NimbrelAppDelegate.h"

#include "DesktopNotifier.h"
#include "FrameStats.h"
#include "RadarPalette.h"
#include "RadarScopeArea.h"
#include "RadarViewModel.h"
#include "RadarWindowView.h"
#include "SnapshotSequence.h"
#include "WatchNotifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <cstdio>

QColor NimbrelAppDelegate::windowBackground()
{
    return RadarPalette::windowBg;
}

NimbrelAppDelegate::Placement NimbrelAppDelegate::placement(const QRect &available,
                                                            const QSize &frameExtra)
{
    // An unknown frame (an invalid size) adds nothing.
    const QSize extra = frameExtra.expandedTo(QSize(0, 0));
    const QSize room = (available.size() - extra).expandedTo(QSize(1, 1));
    const QSize size = windowSize.boundedTo(room);
    QRect frame(QPoint(0, 0), size + extra);
    frame.moveCenter(available.center());
    // Never above or left of the area: its title bar stays reachable.
    frame.moveTopLeft(
        QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
    return {QRect(frame.topLeft(), size), minimumWindowSize.boundedTo(size)};
}

NimbrelAppDelegate::NimbrelAppDelegate(RadarCLIOptions cliOptions,
                                       std::optional<QString> snapshotDir, FlightFeed &feed,
                                       const AirportDatabase &airports, QObject *parent)
    : QObject(parent), m_cliOptions(std::move(cliOptions)), m_feed(feed), m_airports(airports),
      m_snapshotDir(std::move(snapshotDir))
{}

NimbrelAppDelegate::~NimbrelAppDelegate()
{
    m_snapshots.reset();
    m_window.reset();
    m_viewModel.reset();
}

void NimbrelAppDelegate::scheduleLaunch()
{
    QMetaObject::invokeMethod(
        this, [this] { applicationDidFinishLaunching(); }, Qt::QueuedConnection);
}

void NimbrelAppDelegate::applicationDidFinishLaunching()
{
    // There is no dock or menu bar to configure on this platform; an unattended
    // run only differs in how the window is shown (step 11 below).
    QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());

    m_viewModel = std::make_unique<RadarViewModel>(m_cliOptions, m_feed, m_airports);
    m_viewModel->setShowMap(m_showMapAtStart);
    if (m_frameStatsSeconds)
        new FrameStats(*m_viewModel, *m_frameStatsSeconds); // the view model's child

    auto window = std::make_unique<QMainWindow>();
    auto *content = new RadarWindowView(*m_viewModel, window.get());
    window->setCentralWidget(content);
    window->resize(windowSize);
    window->setWindowTitle(windowTitle);
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/nimbrel.png")));
    window->setMinimumSize(minimumWindowSize);

    // The dark appearance: the window's own palette, inherited by every view
    // that does not set its colours itself.
    window->setPalette(RadarPalette::darkPalette(window->palette()));
    window->setAutoFillBackground(true);

    if (const QScreen *screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        if (m_snapshotDir) {
            // The images have one size on every screen, headless included;
            // the window stays behind the others anyway.
            QRect frame(QPoint(0, 0), windowSize);
            frame.moveCenter(available.center());
            window->move(frame.topLeft());
        } else {
            // What the frame adds, as far as the platform knows before showing.
            window->winId();
            const QSize frameExtra = window->frameGeometry().size() - window->size();
            const Placement place = placement(available, frameExtra);
            window->setMinimumSize(place.minimumSize);
            window->resize(place.content.size());
            window->move(place.content.topLeft());
        }
    }

    if (m_snapshotDir) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        // Behind every other window (a headless platform has no stacking order).
        if (QGuiApplication::platformName() != u"offscreen")
            window->lower();
        scheduleVerificationSnapshots(*window, *m_viewModel, *m_snapshotDir);
    } else {
        m_alertNotifier = std::make_unique<DesktopNotifier>();
        m_alertClock = std::make_unique<SteadyMediaClock>();
        m_watchNotifier = std::make_unique<WatchNotifier>(*m_alertNotifier, *m_alertClock);
        content->setWatchNotifier(m_watchNotifier.get());
        // On screen the scope is drawn a frame ahead, beside the main thread.
        content->scopeArea()->scopeRegion()->setDrawsAhead(true);
        window->show();
        if (QGuiApplication::platformName() != u"offscreen")
            window->raise();
        window->activateWindow();
    }
    m_window = std::move(window);
}

void NimbrelAppDelegate::scheduleVerificationSnapshots(QWidget &win, RadarViewModel &vm,
                                                       const QString &outDir)
{
    m_snapshots = std::make_unique<SnapshotSequence>(win, vm, outDir, [this] {
        std::fflush(stdout);
        QCoreApplication::exit(m_snapshots->failed() ? 1 : 0);
    });
    m_snapshots->start();
}
