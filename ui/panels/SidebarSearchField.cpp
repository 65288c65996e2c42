#include "SidebarSearchField.h"

#include "PanelStyle.h"
#include "RadarPalette.h"

#include <QKeyEvent>

SidebarSearchField::SidebarSearchField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("sidebarSearchField"));
    setPlaceholderText(QStringLiteral("Search flight, registration, type, airport"));
    setFont(PanelStyle::font(this, 12, QFont::Normal));
    setFrame(false);
    setClearButtonEnabled(true);
    setFixedHeight(fieldHeight);
    const QColor bg = RadarPalette::cardBg;
    const QColor fg = RadarPalette::textPrimary;
    setStyleSheet(QStringLiteral("QLineEdit { background: rgb(%1, %2, %3); color: rgb(%4, %5, %6); "
                                 "border: none; border-radius: 5px; padding: 3px 7px; }")
                      .arg(bg.red())
                      .arg(bg.green())
                      .arg(bg.blue())
                      .arg(fg.red())
                      .arg(fg.green())
                      .arg(fg.blue()));
    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::PlaceholderText, RadarPalette::textMuted);
    setPalette(fieldPalette);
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
    if (event->key() == Qt::Key_Escape) {
        clear();
        Q_EMIT dismissed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
