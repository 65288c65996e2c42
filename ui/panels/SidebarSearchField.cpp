/*
 * Sets up the sidebar's search line edit and gives Escape two jobs: it claims the key ahead of any
 * window shortcut, then on the key press clears the text and emits dismissed.
 */
#include "SidebarSearchField.h"

#include "PanelStyle.h"

#include <QKeyEvent>

SidebarSearchField::SidebarSearchField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("sidebarSearchField"));
    setPlaceholderText(QStringLiteral("Search flight, registration, type, airport"));
    setFont(PanelStyle::font(this, 12, QFont::Normal));
    setFrame(false);
    setClearButtonEnabled(true);
    setFixedHeight(fieldHeight);
    PanelStyle::styleTextField(this);
}

bool SidebarSearchField::event(QEvent *event)
{
    // Escape belongs to the field while it has the focus, not to the window's
    // unfollow shortcut.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void SidebarSearchField::keyPressEvent(QKeyEvent *event)
{
    // Clearing comes before the signal, so a directly connected receiver of dismissed already
    // finds the field empty.
    if (event->key() == Qt::Key_Escape) {
        clear();
        Q_EMIT dismissed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
