#pragma once

#include <QWidget>

class QShortcut;
class RadarScopeArea;
class RadarViewModel;
class RightSidebar;
class TopControlBar;
class WatchNotifier;

// The content of the main window: the top control bar across the full width,
// then the radar scope area beside the 312-wide sidebar, all on the window
// background. Each frame it reads the visible aircraft once and hands them to
// the sidebar; Escape ends the follow.
class RadarWindowView final : public QWidget
{
    Q_OBJECT

public:
    explicit RadarWindowView(RadarViewModel &model, QWidget *parent = nullptr);

    RadarViewModel &model() const { return m_model; }
    TopControlBar *topBar() const { return m_topBar; }
    RadarScopeArea *scopeArea() const { return m_scopeArea; }
    RightSidebar *sidebar() const { return m_sidebar; }

    // Reads the visible aircraft and brings the sidebar up to date; runs on
    // every frame tick and after every change the sidebar shows.
    void refresh();

    // Hands every frame's visible aircraft to `notifier` too (none: no notices).
    void setWatchNotifier(WatchNotifier *notifier) { m_watchNotifier = notifier; }

    // The exit command: unfollows when an aircraft is followed.
    void unfollowOnEscape();

private:
    RadarViewModel &m_model;
    TopControlBar *m_topBar = nullptr;
    RadarScopeArea *m_scopeArea = nullptr;
    RightSidebar *m_sidebar = nullptr;
    QShortcut *m_escape = nullptr;
    WatchNotifier *m_watchNotifier = nullptr;
};
