#pragma once

#include <QWidget>

// A one-pixel line in the border colour between two panels, over what is
// painted beneath it.
class PanelDivider final : public QWidget
{
    Q_OBJECT

public:
    // A horizontal divider spans its width; a vertical one its height, or
    // `fixedLength` pixels when that is positive.
    explicit PanelDivider(Qt::Orientation orientation, int fixedLength = 0,
                          QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
