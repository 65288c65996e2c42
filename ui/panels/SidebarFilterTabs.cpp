/*
 * Paints one equal-width tab per SidebarFilter case, with each tab's title and count centred
 * together, and sets the model's filter on a left click. The selected filter and the airport count
 * are read from the model when painting, and the model's signals trigger a repaint when they
 * change. The aircraft counts are pushed in by setCounts on each frame. tabRect is the only source
 * of layout for both painting and hit-testing.
 */
#include "SidebarFilterTabs.h"

#include "PanelStyle.h"
#include "RadarPalette.h"
#include "RadarViewModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double labelPaddingY = 6;
constexpr double labelSpacing = 4;
} // namespace

SidebarFilterTabs::SidebarFilterTabs(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_titleFont(PanelStyle::font(this, 11, QFont::Medium)),
      m_selectedTitleFont(PanelStyle::font(this, 11, QFont::DemiBold)),
      m_countFont(PanelStyle::font(this, 10, QFont::Medium, true))
{
    setObjectName(QStringLiteral("filterTabs"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    PanelStyle::fillBackground(this, RadarPalette::panelBg);
    // A repaint is enough here, because count() reads the airport count live rather than from
    // m_counts.
    const auto repaint = [this] { update(); };
    connect(&m_model, &RadarViewModel::sidebarFilterChanged, this, repaint);
    connect(&m_model, &RadarViewModel::nearbyAirportsChanged, this, repaint);
}

void SidebarFilterTabs::setCounts(int all, int planes, int helicopters)
{
    const std::array<int, 3> counts{all, planes, helicopters};
    // Identical counts return early, so a frame that changes nothing does not schedule a repaint.
    if (counts == m_counts)
        return;
    m_counts = counts;
    update();
}

int SidebarFilterTabs::count(SidebarFilter filter) const
{
    switch (filter) {
    case SidebarFilter::all:
        return m_counts[0];
    case SidebarFilter::planes:
        return m_counts[1];
    case SidebarFilter::helicopters:
        return m_counts[2];
    case SidebarFilter::airports:
        // Airports are counted from the model, not from m_counts, so this count does not wait for
        // the next setCounts call.
        return int(m_model.nearbyAirports().size());
    }
    // This is reached only for a value outside the switched cases.
    return 0;
}

QRectF SidebarFilterTabs::tabRect(SidebarFilter filter) const
{
    const double count = double(SidebarFilter::allCases.size());
    // With four cases at a width of 312, the tab width is (312 - 16 - 12) / 4 = 71.
    const double tabWidth = (width() - 2 * padding - (count - 1) * tabSpacing) / count;
    // The height comes from sizeHint rather than height(), so the tabs keep their measured height
    // whatever the widget's actual height is.
    const double height = sizeHint().height() - 2 * padding;
    // A tab's slot is its Value ordinal, so tab n starts at padding + n * (tabWidth + tabSpacing).
    // With a tab width of 71, tab 2 starts at 8 + 2 * 75 = 158.
    return QRectF(padding + int(SidebarFilter::Value(filter)) * (tabWidth + tabSpacing), padding,
                  tabWidth, height);
}

QSize SidebarFilterTabs::sizeHint() const
{
    // The taller of the bold title font and the count font sets the line, so the height does not
    // change when the selection moves.
    const double line =
        std::max(PanelStyle::lineHeight(m_selectedTitleFont), PanelStyle::lineHeight(m_countFont));
    return QSize(312, int(std::ceil(line + 2 * labelPaddingY + 2 * padding)));
}

QSize SidebarFilterTabs::minimumSizeHint() const
{
    // A minimum width of 0 lets the layout narrow the tabs but never shorten them.
    return QSize(0, sizeHint().height());
}

void SidebarFilterTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const SidebarFilter selected = m_model.sidebarFilter();
    for (SidebarFilter filter : SidebarFilter::allCases) {
        const bool isSelected = filter == selected;
        const QRectF rect = tabRect(filter);
        if (isSelected)
            PanelStyle::fillRoundedRect(painter, rect, 5, RadarPalette::white(0.09));

        const QString title = filter.rawValue();
        const QString number = QString::number(count(filter));
        const QFont &titleFont = isSelected ? m_selectedTitleFont : m_titleFont;
        const double titleWidth = PanelStyle::textWidth(titleFont, title);
        const double numberWidth = PanelStyle::textWidth(m_countFont, number);
        // The title, the gap and the number are centred as one group within the tab.
        const double left = rect.center().x() - (titleWidth + labelSpacing + numberWidth) / 2;

        painter.setFont(titleFont);
        painter.setPen(isSelected ? RadarPalette::textPrimary : RadarPalette::textSecond);
        painter.drawText(QRectF(left, rect.top(), titleWidth + 1, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        painter.setFont(m_countFont);
        painter.setPen(isSelected ? RadarPalette::fr24Gold : RadarPalette::textMuted);
        painter.drawText(
            QRectF(left + titleWidth + labelSpacing, rect.top(), numberWidth + 1, rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number);
    }
}

// A tab is chosen on release. A release over the padding or the gaps between tabs changes nothing,
// and the press position is not checked.
void SidebarFilterTabs::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (SidebarFilter filter : SidebarFilter::allCases) {
        if (tabRect(filter).contains(event->position())) {
            m_model.setSidebarFilter(filter);
            return;
        }
    }
}
