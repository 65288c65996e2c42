#pragma once

#include "AlertNotifier.h"

#include <QDBusConnection>
#include <QString>

// Notices as desktop notifications: the freedesktop.org Notify call on the
// given bus, sent without waiting for an answer. With no bus connection, or
// no notification service on the bus, a notice is silently dropped.
class DesktopNotifier final : public AlertNotifier
{
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString applicationName = QStringLiteral("Nimbrel");

    // The session bus.
    DesktopNotifier();
    explicit DesktopNotifier(QDBusConnection connection);

    void notify(const QString &summary, const QString &body) override;

private:
    QDBusConnection m_connection;
};
