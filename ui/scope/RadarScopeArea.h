#pragma once

#include "PositionedAircraft.h"

#include <QList>
#include <QWidget>

class RadarViewModel;
class QLabel;

// The left-hand region of the window: the radar scope (canvas, hover
// tracking, click to follow, wheel zoom, hover card), a hairline divider and
// the footer with the feed status and hints. All state lives in the view
// model; the scope repaints on every frame tick.
class RadarScopeArea : public QWidget
{
    Q_OBJECT

public:
    explicit RadarScopeArea(RadarViewModel &model, QWidget *parent = nullptr);
    ~RadarScopeArea() override;

    // The scope region alone (for tests and snapshots).
    QWidget *scopeRegion() const { return m_scope; }

    // Draw this list (the view model's visibleAircraft as read once for the
    // current frame) instead of reading it again; hover and clicks are tested
    // against it too, so they match what is on screen.
    void setVisibleAircraft(const QList<PositionedAircraft> &visible);

    static QString followingHint();
    static QString idleHint();

private:
    void refreshFooter();

    RadarViewModel &m_model;
    QWidget *m_scope = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_hint = nullptr;
};
