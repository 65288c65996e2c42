#pragma once

#include "FollowedCardContent.h"

#include <QFont>
#include <QWidget>
#include <memory>
#include <vector>

class ChipButton;
class RadarViewModel;

// The card at the top of the sidebar while an aircraft is followed: identity,
// operator, model, route, altitude and speed figures and the facts row, with
// the lock toggle and "Unfollow". Its height follows its lines; per frame only
// the texts change and the card repaints.
class FollowedAircraftCard final : public QWidget
{
    Q_OBJECT

public:
    explicit FollowedAircraftCard(RadarViewModel &model, QWidget *parent = nullptr);
    ~FollowedAircraftCard() override;

    static constexpr double padding = 12;
    static constexpr double sectionSpacing = 10;

    // Shows `entry` with the view model's details, speed unit and lock.
    void setAircraft(const PositionedAircraft &entry);
    const FollowedCardContent &content() const { return m_content; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Fonts;
    struct Mark;

    // Lays the card out for the current width and content: places the two
    // buttons, works out what to paint where and the height the card needs.
    // Runs on every change of size or content; painting only reads the result.
    void layOut();
    void syncLock();

    RadarViewModel &m_model;
    std::unique_ptr<Fonts> m_fonts;
    FollowedCardContent m_content;
    ChipButton *m_lockButton = nullptr;
    ChipButton *m_unfollowButton = nullptr;
    int m_height = 0;
    std::vector<Mark> m_marks; // what to paint, in order
    double m_layoutHeight = 0;
};
