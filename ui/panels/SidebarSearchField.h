#pragma once

#include <QLineEdit>

// The search field at the top of the sidebar. Escape clears it and hands the
// focus back (the `dismissed` signal says where to: the owner decides);
// Return is the line edit's own returnPressed.
class SidebarSearchField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit SidebarSearchField(QWidget *parent = nullptr);

    static constexpr int fieldHeight = 26;

Q_SIGNALS:
    void dismissed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
