#pragma once

#include "PositionedAircraft.h"
#include "RadarScopeView.h"

#include <QList>
#include <QWidget>

class QLabel;
class RadarViewModel;

// The left-hand region of the window: the radar scope (RadarScopeView), a
// hairline divider and the footer with the feed status and hints. All state
// lives in the view model.
class RadarScopeArea : public QWidget
{
    Q_OBJECT

public:
    explicit RadarScopeArea(RadarViewModel &model, QWidget *parent = nullptr);
    ~RadarScopeArea() override;

    // The scope region alone (for tests and snapshots).
    RadarScopeView *scopeRegion() const { return m_scope; }

    // Draw this list (the view model's visibleAircraft as read once for the
    // current frame) instead of reading it again; hover and clicks are tested
    // against it too, so they match what is on screen.
    void setVisibleAircraft(const QList<PositionedAircraft> &visible);

    static QString followingHint();
    static QString idleHint();

private:
    void refreshFooter();

    RadarViewModel &m_model;
    RadarScopeView *m_scope = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_hint = nullptr;
};
