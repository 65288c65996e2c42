#include "NimbrelAppDelegate.h"

#include "DesktopNotifier.h"
#include "FrameStats.h"
#include "RadarPalette.h"
#include "RadarViewModel.h"
#include "RadarWindowView.h"
#include "SnapshotSequence.h"
#include "WatchNotifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <cstdio>

QColor NimbrelAppDelegate::windowBackground()
{
    return RadarPalette::windowBg;
}

NimbrelAppDelegate::NimbrelAppDelegate(RadarCLIOptions cliOptions,
                                       std::optional<QString> snapshotDir, QObject *parent)
    : QObject(parent), m_cliOptions(std::move(cliOptions)), m_snapshotDir(std::move(snapshotDir))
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

    m_viewModel = std::make_unique<RadarViewModel>(m_cliOptions);
    FrameStats::attachIfRequested(*m_viewModel);

    auto window = std::make_unique<QMainWindow>();
    auto *content = new RadarWindowView(*m_viewModel, window.get());
    window->setCentralWidget(content);
    window->resize(windowSize);
    window->setWindowTitle(windowTitle);
    window->setMinimumSize(minimumWindowSize);

    // The dark appearance: the window's own palette, inherited by every view
    // that does not set its colours itself.
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, windowBackground());
    dark.setColor(QPalette::Base, RadarPalette::cardBg);
    dark.setColor(QPalette::AlternateBase, RadarPalette::panelBg);
    dark.setColor(QPalette::WindowText, RadarPalette::textPrimary);
    dark.setColor(QPalette::Text, RadarPalette::textPrimary);
    dark.setColor(QPalette::PlaceholderText, RadarPalette::textMuted);
    dark.setColor(QPalette::Button, RadarPalette::cardBg);
    dark.setColor(QPalette::ButtonText, RadarPalette::textPrimary);
    dark.setColor(QPalette::ToolTipBase, RadarPalette::cardBg);
    dark.setColor(QPalette::ToolTipText, RadarPalette::textPrimary);
    window->setPalette(dark);
    window->setAutoFillBackground(true);

    if (const QScreen *screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        QRect frame(QPoint(0, 0), windowSize);
        frame.moveCenter(available.center());
        window->move(frame.topLeft());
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
    m_snapshots = std::make_unique<SnapshotSequence>(win, vm, outDir, [] {
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    m_snapshots->start();
}
