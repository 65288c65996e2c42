/*
 * Builds the sidebar's column once, then hands each frame to its parts. The constructor stacks the
 * search row, a divider, the followed aircraft's card with its own divider, the tabs, another
 * divider and the list, which takes all spare height. The search field's signals go straight to
 * the list. refresh reads the followed aircraft from the model, shows or hides the card to match,
 * then passes the counts to the tabs and the visible aircraft to the list.
 */
#include "RightSidebar.h"

#include "FollowedAircraftCard.h"
#include "PanelDivider.h"
#include "RadarViewModel.h"
#include "SidebarFilterTabs.h"
#include "SidebarList.h"
#include "SidebarSearchField.h"

#include <QShortcut>
#include <QVBoxLayout>

RightSidebar::RightSidebar(RadarViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("rightSidebar"));
    setFixedWidth(fixedWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_search = new SidebarSearchField(this);
    // A nested layout gives the search field its own 10 by 8 margins, because the outer column has
    // none.
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->addWidget(m_search);
    m_card = new FollowedAircraftCard(model, this);
    m_cardDivider = new PanelDivider(Qt::Horizontal, 0, this);
    m_tabs = new SidebarFilterTabs(model, this);
    m_list = new SidebarList(model, this);
    column->addLayout(searchRow);
    column->addWidget(new PanelDivider(Qt::Horizontal, 0, this));
    column->addWidget(m_card);
    column->addWidget(m_cardDivider);
    column->addWidget(m_tabs);
    column->addWidget(new PanelDivider(Qt::Horizontal, 0, this));
    column->addWidget(m_list, 1);
    // The card and its divider start hidden, and refresh shows them once the model reports a
    // followed aircraft.
    m_card->hide();
    m_cardDivider->hide();

    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Slash), QKeySequence(QKeySequence::Find)}) {
        auto *shortcut = new QShortcut(keys, this);
        // WindowShortcut makes both keys work wherever the focus is in the window, not only inside
        // the sidebar.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            m_search->setFocus(Qt::ShortcutFocusReason);
            // The old query is selected so that the next keystroke replaces it.
            m_search->selectAll();
        });
    }
    connect(m_search, &QLineEdit::textChanged, m_list, &SidebarList::setSearchText);
    connect(m_search, &QLineEdit::returnPressed, m_list, &SidebarList::activateFirstMatch);
    connect(m_search, &SidebarSearchField::dismissed, this, &RightSidebar::searchDismissed);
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
    // The "all" count is the length of `visible` itself, so it always agrees with the list that is
    // handed over next.
    m_tabs->setCounts(int(visible.size()), planeCount, heliCount);
    m_list->setAircraft(visible);
}
