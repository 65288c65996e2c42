#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A plain button drawn as a text inset by fixed margins on a rounded
// rectangle. Its size is always the text's size plus the margins: it is
// never truncated.
class ChipButton final : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        QFont font;
        QColor textColor;
        QColor fillColor = Qt::transparent;
        double cornerRadius = 4;
        double paddingX = 0;
        double paddingY = 0;
    };

    explicit ChipButton(const QString &text, const Look &look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    void setLook(const Look &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
