#include "RightSidebar.h"

#include "FollowedAircraftCard.h"
#include "PanelDivider.h"
#include "RadarViewModel.h"
#include "SidebarFilterTabs.h"
#include "SidebarList.h"

#include <QVBoxLayout>

RightSidebar::RightSidebar(RadarViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("rightSidebar"));
    setFixedWidth(fixedWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_card = new FollowedAircraftCard(model, this);
    m_cardDivider = new PanelDivider(Qt::Horizontal, 0, this);
    m_tabs = new SidebarFilterTabs(model, this);
    m_list = new SidebarList(model, this);
    column->addWidget(m_card);
    column->addWidget(m_cardDivider);
    column->addWidget(m_tabs);
    column->addWidget(new PanelDivider(Qt::Horizontal, 0, this));
    column->addWidget(m_list, 1);
    m_card->hide();
    m_cardDivider->hide();
}

void RightSidebar::refresh(const QList<PositionedAircraft> &visible, int planeCount, int heliCount)
{
    const std::optional<PositionedAircraft> followed = m_model.followedPositionedAircraft();
    if (followed)
        m_card->setAircraft(*followed);
    // Hidden widgets stay hidden (and visible ones visible) without relayout.
    if (m_card->isHidden() == followed.has_value()) {
        m_card->setVisible(followed.has_value());
        m_cardDivider->setVisible(followed.has_value());
    }
    m_tabs->setCounts(int(visible.size()), planeCount, heliCount);
    m_list->setAircraft(visible);
}
