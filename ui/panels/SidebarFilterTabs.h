#pragma once

#include "SidebarFilter.h"

#include <QFont>
#include <QWidget>
#include <array>

class RadarViewModel;

// The four filter tabs of the sidebar with their counts. All, Planes and Helis
// count the caller's list of aircraft in range; Airports counts the nearby airports.
class SidebarFilterTabs final : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarFilterTabs(RadarViewModel &model, QWidget *parent = nullptr);

    static constexpr double padding = 8;
    static constexpr double tabSpacing = 4;

    void setCounts(int all, int planes, int helicopters);
    int count(SidebarFilter filter) const;
    QRectF tabRect(SidebarFilter filter) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RadarViewModel &m_model;
    std::array<int, 3> m_counts{}; // all, planes, helicopters
    QFont m_titleFont;
    QFont m_selectedTitleFont;
    QFont m_countFont;
};
