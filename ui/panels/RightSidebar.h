#pragma once

#include "PositionedAircraft.h"

#include <QList>
#include <QWidget>

class FollowedAircraftCard;
class PanelDivider;
class RadarViewModel;
class SidebarFilterTabs;
class SidebarList;
class SidebarSearchField;

// The right-hand column: the search field, the followed aircraft's card
// (while one is followed), the filter tabs with their counts and the list of
// aircraft or airports. "/" or Ctrl+F anywhere in the window focuses the
// search; Escape in it clears it and emits searchDismissed; Return follows
// the first match. It keeps nothing of its own beyond the last frame's list.
class RightSidebar final : public QWidget
{
    Q_OBJECT

public:
    explicit RightSidebar(RadarViewModel &model, QWidget *parent = nullptr);

    static constexpr int fixedWidth = 312;

    // One frame: `visible` is the aircraft inside the radius, nearest first;
    // the counts are those of its planes and helicopters.
    void refresh(const QList<PositionedAircraft> &visible, int planeCount, int heliCount);

    FollowedAircraftCard *card() const { return m_card; }
    SidebarFilterTabs *tabs() const { return m_tabs; }
    SidebarList *list() const { return m_list; }
    SidebarSearchField *searchField() const { return m_search; }

Q_SIGNALS:
    // Escape in the search field: the focus should go back to the scope.
    void searchDismissed();

private:
    RadarViewModel &m_model;
    SidebarSearchField *m_search = nullptr;
    FollowedAircraftCard *m_card = nullptr;
    PanelDivider *m_cardDivider = nullptr;
    SidebarFilterTabs *m_tabs = nullptr;
    SidebarList *m_list = nullptr;
};
