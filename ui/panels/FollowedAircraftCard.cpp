/*
 * Builds and paints the followed-aircraft card as a list of marks. layOut turns the current
 * content and width into boxes and text lines in painting order, places the two chip buttons and
 * records the height it used. paintEvent only replays that list. setAircraft rebuilds the content
 * from the view model, skips content that has not changed, and changes the fixed height only when
 * the content's shape changed. The lock chip follows the model's lock flag through syncLock, which
 * is connected to the model's change signal.
 */
#include "FollowedAircraftCard.h"

#include "ChipButton.h"
#include "PanelStyle.h"
#include "RadarPalette.h"
#include "RadarViewModel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

// Built once per card against the widget's DPI. Marks keep pointers to these fonts, which the
// unique_ptr holds at a stable address for the card's lifetime.
struct FollowedAircraftCard::Fonts
{
    explicit Fonts(const QWidget *w)
        : badge(PanelStyle::font(w, 9.5, QFont::Bold, true)),
          helicopter(PanelStyle::font(w, 9.5, QFont::DemiBold, true)),
          title(PanelStyle::font(w, 16, QFont::Bold, true)),
          operatorName(PanelStyle::font(w, 11.5, QFont::Normal)),
          button(PanelStyle::font(w, 10.5, QFont::Medium)),
          model(PanelStyle::font(w, 12, QFont::Medium)),
          typeCode(PanelStyle::font(w, 10.5, QFont::DemiBold, true)),
          routeCode(PanelStyle::font(w, 14, QFont::Bold, true)),
          routeName(PanelStyle::font(w, 10, QFont::Normal)),
          arrow(PanelStyle::font(w, 13, QFont::DemiBold, true)),
          figureLabel(PanelStyle::font(w, 9.5, QFont::DemiBold, true)),
          figureValue(PanelStyle::font(w, 14.5, QFont::Bold, true)),
          figureSub(PanelStyle::font(w, 10, QFont::Normal, true)),
          metaLabel(PanelStyle::font(w, 9, QFont::DemiBold, true)),
          metaValue(PanelStyle::font(w, 11, QFont::Medium, true))
    {}
    QFont badge, helicopter, title, operatorName, button, model, typeCode, routeCode, routeName,
        arrow, figureLabel, figureValue, figureSub, metaLabel, metaValue;
};

// One step of the card's picture, in painting order.
struct FollowedAircraftCard::Mark
{
    enum Kind { box, text } kind = text;
    QRectF rect; // a box's rectangle; a text's top-left corner
    double radius = 0;
    // Points at one of the card's Fonts; it stays null for boxes, which paintEvent never reads a
    // font from.
    const QFont *font = nullptr;
    QColor color;
    QString line;
    // A negative value means no eliding, as in PanelStyle::drawLine.
    double maxWidth = -1;
};

namespace {

double lineHeight(const QFont &font)
{
    return PanelStyle::lineHeight(font);
}

double widthOf(const QFont &font, const QString &text)
{
    return PanelStyle::textWidth(font, text);
}

} // namespace

FollowedAircraftCard::FollowedAircraftCard(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_fonts(std::make_unique<Fonts>(this))
{
    setObjectName(QStringLiteral("followedCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Starts with an empty look; syncLock below gives it its real text and look before the first
    // layout.
    m_lockButton = new ChipButton(QStringLiteral("Center"), {}, this);
    m_lockButton->setObjectName(QStringLiteral("lockToggle"));
    // The chip is not relabelled here; relabelling goes through syncLock on the model's lock
    // signal.
    connect(m_lockButton, &ChipButton::clicked, this, [this] {
        m_model.setLockCameraToFollowed(!m_model.lockCameraToFollowed());
        m_model.refreshNearbyAirports();
    });
    m_unfollowButton = new ChipButton(
        QStringLiteral("Unfollow"),
        {m_fonts->button, RadarPalette::textSecond, RadarPalette::white(0.07), 4, 7, 4}, this);
    m_unfollowButton->setObjectName(QStringLiteral("unfollowButton"));
    // Unfollowing clears the selection by passing nullopt.
    connect(m_unfollowButton, &ChipButton::clicked, this,
            [this] { m_model.selectAircraft(std::nullopt); });
    connect(&m_model, &RadarViewModel::lockCameraToFollowedChanged, this,
            &FollowedAircraftCard::syncLock);
    // syncLock runs layOut, so m_layoutHeight is set before the height is fixed just below. With
    // empty content, that is the initial height.
    syncLock();
    m_height = int(std::ceil(m_layoutHeight));
    setFixedHeight(m_height);
}

// Defined here, where Fonts and Mark are complete types, because destroying the unique_ptr and the
// vector needs them.
FollowedAircraftCard::~FollowedAircraftCard() = default;

void FollowedAircraftCard::syncLock()
{
    const bool locked = m_model.lockCameraToFollowed();
    m_lockButton->setText(locked ? QStringLiteral("Locked") : QStringLiteral("Center"));
    // Locked shows dark text on gold and unlocked shows primary text on faint white. Font and
    // padding are the same in both, so only the word changes the chip's width.
    m_lockButton->setLook({m_fonts->button,
                           locked ? RadarPalette::windowBg : RadarPalette::textPrimary,
                           locked ? RadarPalette::fr24Gold : RadarPalette::white(0.08), 4, 7, 4});
    // The chip's width differs between Locked and Center, and layOut places the buttons from their
    // size hints, so the layout must run again.
    layOut();
}

void FollowedAircraftCard::setAircraft(const PositionedAircraft &entry)
{
    FollowedCardContent content =
        FollowedCardContent::make(entry, m_model.followedDetails(), m_model.speedUnit());
    // Identical content returns here, so repeated calls with nothing new cost no layout and no
    // repaint.
    if (content == m_content)
        return;
    // The shape is compared before the old content is moved over. Only a shape change can change
    // the height, so updates that change only texts never call setFixedHeight.
    const bool reshaped = !content.sameShape(m_content);
    m_content = std::move(content);
    layOut();
    if (reshaped) {
        // Rounds up: a layout height of 287.3 gives 288. setFixedHeight runs only when that whole
        // number changes.
        const int height = int(std::ceil(m_layoutHeight));
        if (height != m_height) {
            m_height = height;
            setFixedHeight(height);
        }
    }
    update();
}

QSize FollowedAircraftCard::sizeHint() const
{
    // 312 is only a preferred width; the horizontal policy is Expanding and layOut works from the
    // real width.
    return QSize(312, m_height);
}

void FollowedAircraftCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Width decides eliding, button positions and box widths, so every resize lays out again.
    // Lines are elided, never wrapped, so the height does not depend on width.
    layOut();
}

void FollowedAircraftCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A translucent backing in the window colour, at 65 % of its opacity, lies under every mark.
    painter.fillRect(rect(), RadarPalette::withOpacity(RadarPalette::windowBg, 0.65));
    // Marks are drawn in list order, so each box pushed before its texts lies underneath them.
    for (const Mark &mark : m_marks) {
        if (mark.kind == Mark::box) {
            PanelStyle::fillRoundedRect(painter, mark.rect, mark.radius, mark.color);
            continue;
        }
        painter.setFont(*mark.font);
        painter.setPen(mark.color);
        PanelStyle::drawLine(painter, mark.rect.topLeft(), mark.line, mark.maxWidth);
    }
}

void FollowedAircraftCard::layOut()
{
    std::vector<Mark> &marks = m_marks;
    // Cleared each time, so the list holds only the current layout.
    marks.clear();
    const auto box = [&](const QRectF &rect, double radius, const QColor &color) {
        marks.push_back(Mark{Mark::box, rect, radius, nullptr, color, QString(), -1});
    };
    // One line with its top-left at (x, y), elided to maxWidth.
    const auto text = [&](const QFont &font, const QColor &color, double x, double y,
                          const QString &line, double maxWidth = -1) {
        marks.push_back(Mark{Mark::text, QRectF(x, y, 0, 0), 0, &font, color, line, maxWidth});
    };
    const Fonts &f = *m_fonts;
    const FollowedCardContent &c = m_content;
    const double left = padding;
    // right never falls left of left, so a card narrower than twice the padding gets zero inner
    // width rather than a negative one.
    const double right = std::max(left, width() - padding);
    const double inner = right - left;
    double y = padding;

    // 1. Header: badges, title and operator on the left; the buttons at the top right.
    const QSize unfollowSize = m_unfollowButton->sizeHint();
    const QSize lockSize = m_lockButton->sizeHint();
    // The lock chip sits left of the unfollow chip with a 6-pixel gap. The title and operator are
    // elided to the width left beside both.
    const double buttonsWidth = lockSize.width() + 6 + unfollowSize.width();
    // Both buttons share the header's top edge. setGeometry takes integers, so the x positions are
    // rounded.
    m_unfollowButton->setGeometry(int(std::lround(right - unfollowSize.width())), int(y),
                                  unfollowSize.width(), unfollowSize.height());
    m_lockButton->setGeometry(int(std::lround(right - buttonsWidth)), int(y), lockSize.width(),
                              lockSize.height());
    const double headerTextWidth = std::max(0.0, inner - buttonsWidth);

    const QString tracking = QStringLiteral("TRACKING");
    const QRectF badge(left, y, widthOf(f.badge, tracking) + 10, lineHeight(f.badge) + 3);
    // The badge row is as tall as the taller of the badge box and the helicopter label, and each
    // is centred vertically in it.
    const double badgeRowHeight = std::max(badge.height(), lineHeight(f.helicopter));
    box(badge.translated(0, (badgeRowHeight - badge.height()) / 2), 3,
        RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.16));
    // The text is inset 5 pixels, half of the 10 added to the badge's width, so it sits centred in
    // the box.
    text(f.badge, RadarPalette::fr24Selected, left + 5,
         y + (badgeRowHeight - lineHeight(f.badge)) / 2, tracking);
    if (c.isHelicopter)
        text(f.helicopter, RadarPalette::fr24Gold, badge.right() + 6,
             y + (badgeRowHeight - lineHeight(f.helicopter)) / 2, QStringLiteral("HELICOPTER"));
    double leftY = y + badgeRowHeight + 2;
    text(f.title, RadarPalette::textPrimary, left, leftY, c.title, headerTextWidth);
    leftY += lineHeight(f.title);
    if (!c.operatorName.isEmpty()) {
        leftY += 2;
        text(f.operatorName, RadarPalette::textSecond, left, leftY, c.operatorName,
             headerTextWidth);
        leftY += lineHeight(f.operatorName);
    }
    // The header ends below whichever is taller, the left text column or the buttons.
    y = std::max(leftY, y + std::max(lockSize.height(), unfollowSize.height()));

    // 2. Model line.
    y += sectionSpacing;
    {
        // Model and type code share one line, each centred in its height. The type code is
        // right-aligned at full width, and the model gets what remains minus a 12-pixel gap.
        const double lineH = std::max(lineHeight(f.model), lineHeight(f.typeCode));
        const double typeWidth = widthOf(f.typeCode, c.typeCode);
        text(f.typeCode, RadarPalette::fr24Gold, right - typeWidth,
             y + (lineH - lineHeight(f.typeCode)) / 2, c.typeCode);
        text(f.model, RadarPalette::textPrimary, left, y + (lineH - lineHeight(f.model)) / 2,
             c.model, std::max(0.0, inner - typeWidth - 12));
        y += lineH;
    }

    // 3. Route.
    if (c.showsRoute) {
        y += sectionSpacing;
        const QString arrow = QStringLiteral("\u2192");
        const double arrowWidth = widthOf(f.arrow, arrow);
        // Each side gets half of what the box's two 8-pixel insets, the arrow and a 12-pixel
        // margin leave. For example, inner 288 with a 14-pixel arrow gives (288 - 16 - 14 - 12) /
        // 2 = 123.
        const double sideWidth = std::max(0.0, (inner - 16 - arrowWidth - 12) / 2);
        const auto stackHeight = [&](const QString &name) {
            // A stack is the code line plus, when there is a name, a 1-pixel gap and the name
            // line.
            return lineHeight(f.routeCode) + (name.isEmpty() ? 0 : 1 + lineHeight(f.routeName));
        };
        const double contentH = std::max(
            {stackHeight(c.originName), stackHeight(c.destinationName), lineHeight(f.arrow)});
        // The box adds 8 pixels above and below the tallest of the two stacks and the arrow.
        const QRectF routeBox(left, y, inner, contentH + 16);
        box(routeBox, 6, RadarPalette::cardBg);
        const double top = y + 8;
        // The origin is left-aligned at the inset. The destination is right-aligned by its
        // measured width, capped at sideWidth so that elided text still ends at the inset.
        const auto side = [&](const QString &code, const QString &name, bool leading) {
            const double h = stackHeight(name);
            double sy = top + (contentH - h) / 2;
            const double codeWidth = std::min(sideWidth, widthOf(f.routeCode, code));
            text(f.routeCode, RadarPalette::textPrimary, leading ? left + 8 : right - 8 - codeWidth,
                 sy, code, sideWidth);
            if (!name.isEmpty()) {
                sy += lineHeight(f.routeCode) + 1;
                const double nameWidth = std::min(sideWidth, widthOf(f.routeName, name));
                text(f.routeName, RadarPalette::textSecond,
                     leading ? left + 8 : right - 8 - nameWidth, sy, name, sideWidth);
            }
        };
        side(c.originText, c.originName, true);
        side(c.destinationText, c.destinationName, false);
        // The arrow is centred in the whole box, independent of the two sides' widths.
        text(f.arrow, RadarPalette::textMuted, left + (inner - arrowWidth) / 2,
             top + (contentH - lineHeight(f.arrow)) / 2, arrow);
        y = routeBox.bottom();
    }

    // 4. Figures.
    y += sectionSpacing;
    {
        // The two figure boxes split the width with an 8-pixel gap between them.
        const double boxWidth = (inner - 8) / 2;
        // The box is 8 pixels of padding top and bottom plus three lines separated by 2-pixel
        // gaps.
        const double boxHeight = 16 + lineHeight(f.figureLabel) + 2 + lineHeight(f.figureValue) +
                                 2 + lineHeight(f.figureSub);
        const auto figure = [&](double x, const QString &label, const QString &value,
                                const QString &sub) {
            box(QRectF(x, y, boxWidth, boxHeight), 6, RadarPalette::cardBg);
            double fy = y + 8;
            // Texts are inset 8 pixels on both sides and elided to the rest.
            const double w = boxWidth - 16;
            text(f.figureLabel, RadarPalette::textMuted, x + 8, fy, label, w);
            fy += lineHeight(f.figureLabel) + 2;
            text(f.figureValue, RadarPalette::textPrimary, x + 8, fy, value, w);
            fy += lineHeight(f.figureValue) + 2;
            text(f.figureSub, RadarPalette::textSecond, x + 8, fy, sub, w);
        };
        figure(left, QStringLiteral("ALTITUDE"), c.altitudeValue, c.altitudeSubline);
        figure(left + boxWidth + 8, QStringLiteral("GROUND SPEED"), c.speedValue, c.speedSubline);
        y += boxHeight;
    }

    // 5. Facts.
    y += sectionSpacing;
    {
        double x = left;
        for (const FollowedCardContent::MetaItem &item : c.facts) {
            // Each fact is a column as wide as its wider line, followed by a 10-pixel gap.
            const double w =
                std::max(widthOf(f.metaLabel, item.label), widthOf(f.metaValue, item.value));
            text(f.metaLabel, RadarPalette::textMuted, x, y, item.label);
            text(f.metaValue, RadarPalette::textSecond, x, y + lineHeight(f.metaLabel) + 1,
                 item.value);
            x += w + 10;
        }
        // The row's height is counted once whatever the number of facts; with no facts the row
        // still takes its full height.
        y += lineHeight(f.metaLabel) + 1 + lineHeight(f.metaValue);
    }
    // Only recorded here; layOut never resizes the widget itself, and the callers decide when to
    // fix the height.
    m_layoutHeight = y + padding;
}
