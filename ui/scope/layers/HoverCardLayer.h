#pragma once

#include "ScopeScene.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <optional>

// The card of the hovered aircraft (unless it is the followed one, which has
// a card of its own) or else of the hovered airport, in the top-left corner
// 14 points in from both edges, over everything and not clipped. Drawn when
// the scene asks for it; nothing is kept between frames.
class HoverCardLayer final : public ScopeLayer
{
public:
    void render(QPainter &painter, const ScopeScene &scene) override;

private:
    // One run of text in the card.
    struct Run
    {
        QString text;
        QFont font;
        QColor color;
    };
    // Rows of runs, left-aligned; the run at badgeIndex in the first row sits
    // on a chip. Returns the area drawn on.
    static QRectF paintCard(QPainter &painter, const QList<QList<Run>> &rows,
                            const QList<double> &gaps, double rowSpacing,
                            const std::optional<qsizetype> &badgeIndex);
};
