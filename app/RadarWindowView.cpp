/*
 * Builds the window content as a column holding the top bar, a divider, and a row of the scope
 * area, a divider and the sidebar, then ties model signals to one refresh. Each refresh asks the
 * model once for the visible aircraft and passes that same list to the scope area, the sidebar
 * and, when one is set, the watch notifier. The sidebar also gets the split between
 * non-helicopters and helicopters. Escape first closes an open location editor, and only otherwise
 * ends a follow.
 */
#include "RadarWindowView.h"

#include "PanelDivider.h"
#include "RadarPalette.h"
#include "RadarScopeArea.h"
#include "RadarViewModel.h"
#include "RightSidebar.h"
#include "TopControlBar.h"
#include "WatchNotifier.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

RadarWindowView::RadarWindowView(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("radarWindowView"));
    setAutoFillBackground(true);
    // The dark palette is derived from the widget's current palette; with auto-fill on, the widget
    // paints that background itself.
    setPalette(RadarPalette::darkPalette(palette()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopControlBar(model, this);
    column->addWidget(m_topBar);
    column->addWidget(new PanelDivider(Qt::Horizontal, 0, this));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_scopeArea = new RadarScopeArea(model, this);
    m_scopeArea->setObjectName(QStringLiteral("radarScopeArea"));
    m_scopeArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stretch 1 gives the scope area all spare width, while the sidebar keeps its own size.
    row->addWidget(m_scopeArea, 1);
    row->addWidget(new PanelDivider(Qt::Vertical, 0, this));
    m_sidebar = new RightSidebar(model, this);
    row->addWidget(m_sidebar);
    // Stretch 1 lets the row take all height left below the top bar.
    column->addLayout(row, 1);

    // Escape in the sidebar's search hands the keyboard back to the scope.
    connect(m_sidebar, &RightSidebar::searchDismissed, m_scopeArea,
            [this] { m_scopeArea->setFocus(Qt::ShortcutFocusReason); });

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setObjectName(QStringLiteral("escapeShortcut"));
    // Window context lets Escape fire whichever child of this window holds the focus.
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, &RadarWindowView::unfollowOnEscape);

    // Per frame only what moves repaints; the same refresh follows every
    // change that decides what the sidebar lists (rare: user actions, polls).
    const auto refreshNow = [this] { refresh(); };
    connect(&m_model, &RadarViewModel::frameTickChanged, this, refreshNow);
    connect(&m_model, &RadarViewModel::followedAircraftIDChanged, this, refreshNow);
    connect(&m_model, &RadarViewModel::followedDetailsChanged, this, refreshNow);
    connect(&m_model, &RadarViewModel::speedUnitChanged, this, refreshNow);
    connect(&m_model, &RadarViewModel::radiusMilesChanged, this, refreshNow);
    connect(&m_model, &RadarViewModel::userLocationChanged, this, refreshNow);
    connect(&m_model, &RadarViewModel::lockCameraToFollowedChanged, this, refreshNow);
    // Runs once now so the scope and sidebar have content before the first tick or change signal
    // arrives.
    refresh();
}

void RadarWindowView::refresh()
{
    const QList<PositionedAircraft> visible = m_model.visibleAircraft();
    int heliCount = 0;
    for (const PositionedAircraft &entry : visible) {
        if (entry.aircraft.silhouette.isHelicopter())
            ++heliCount;
    }
    m_scopeArea->setVisibleAircraft(visible);
    // The second argument counts non-helicopters: 10 visible with 3 helicopters passes 7 and 3.
    m_sidebar->refresh(visible, int(visible.size()) - heliCount, heliCount);
    if (m_watchNotifier)
        m_watchNotifier->update(visible);
}

void RadarWindowView::unfollowOnEscape()
{
    // An open location editor is cancelled first (this is where Escape lands
    // when the editor's field does not have the focus).
    if (m_model.isEditingLocation()) {
        m_model.setIsEditingLocation(false);
        return;
    }
    // With nothing followed, Escape does nothing.
    if (m_model.followedAircraftID())
        m_model.selectAircraft(std::nullopt);
}
