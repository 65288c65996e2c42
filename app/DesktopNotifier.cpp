#include "DesktopNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier() : DesktopNotifier(QDBusConnection::sessionBus()) {}

DesktopNotifier::DesktopNotifier(QDBusConnection connection) : m_connection(std::move(connection))
{}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName,
                                                       QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << applicationName << 0u << QString() << summary << body << QStringList() << QVariantMap()
         << -1;
    // No service activation: a desktop without the service simply shows nothing.
    call.setAutoStartService(false);
    m_connection.send(call);
}
