#pragma once

#include <QAbstractButton>
#include <QFont>

// The centre's label beside a small "Change" chip; pressing anywhere on it
// opens the location editor.
class LocationReadoutButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LocationReadoutButton(QWidget *parent = nullptr);

    static constexpr double spacing = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF chipSize() const;

    QFont m_labelFont;
    QFont m_chipFont;
};
