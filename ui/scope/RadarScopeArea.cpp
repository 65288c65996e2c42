/*
 * Builds the scope region: the radar scope view on top, a hairline divider under it and a 26-pixel
 * footer row at the bottom. The footer shows the feed status, a fixed "60 FPS" label and a hint.
 * refreshFooter reads the feed status and the followed aircraft from the view model. It runs once
 * at construction and again on each change signal for either value. setVisibleAircraft only passes
 * the frame's list on to the scope view.
 */
#include "RadarScopeArea.h"

#include "PanelDivider.h"
#include "PanelStyle.h"
#include "RadarPalette.h"
#include "RadarScopeView.h"
#include "RadarViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString RadarScopeArea::followingHint()
{
    return QStringLiteral("Press Esc or click empty space to unfollow");
}

QString RadarScopeArea::idleHint()
{
    return QStringLiteral("Click any aircraft to track \u00B7 Scroll to zoom miles");
}

RadarScopeArea::RadarScopeArea(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scope = new RadarScopeView(model, this);
    // Stretch 1 gives the scope all the height that the divider and the fixed-height footer leave.
    column->addWidget(m_scope, 1);
    column->addWidget(new PanelDivider(Qt::Horizontal, 0, this));

    auto *footer = new QWidget(this);
    footer->setFixedHeight(26);
    PanelStyle::fillBackground(footer, RadarPalette::panelBg);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);

    // Every footer label is made through this helper, so each one is parented to the footer and
    // styled by PanelStyle.
    const auto label = [footer](const QString &text, const QFont &font, const QColor &color) {
        return PanelStyle::makeLabel(footer, text, font, color);
    };
    m_status = label(QString(), PanelStyle::font(this, 10.5, QFont::Medium, true),
                     RadarPalette::textSecond);
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    row->addWidget(label(QStringLiteral("\u00B7"), QFont(), RadarPalette::textMuted), 0,
                   Qt::AlignVCenter);
    row->addWidget(label(QStringLiteral("60 FPS"),
                         PanelStyle::font(this, 10.5, QFont::Medium, true),
                         RadarPalette::textMuted),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    m_hint = label(QString(), PanelStyle::font(this, 10.5, QFont::Normal), RadarPalette::textMuted);
    row->addWidget(m_hint, 0, Qt::AlignVCenter);
    column->addWidget(footer);

    connect(&model, &RadarViewModel::feedStatusChanged, this, &RadarScopeArea::refreshFooter);
    connect(&model, &RadarViewModel::followedAircraftIDChanged, this,
            &RadarScopeArea::refreshFooter);
    // Fills both labels from the model's current state, which no signal would otherwise deliver
    // until the first change.
    refreshFooter();
}

RadarScopeArea::~RadarScopeArea() = default;

void RadarScopeArea::refreshFooter()
{
    m_status->setText(m_model.feedStatus());
    // The hint depends only on whether the followed ID holds a value, not on which aircraft it is.
    m_hint->setText(m_model.followedAircraftID() ? followingHint() : idleHint());
}

void RadarScopeArea::setVisibleAircraft(const QList<PositionedAircraft> &visible)
{
    m_scope->setVisibleAircraft(visible);
}
