/*
 * Tests DesktopNotifier against a private D-Bus session bus started for this run, with a local
 * object acting as the freedesktop notification service. initTestCase starts dbus-daemon and reads
 * its address; each test opens named connections to that address, and cleanupTestCase drops them
 * and stops the daemon. The tests check that a notification reaches a registered service with the
 * application name, summary and body, and that notify stays quiet when no service is registered or
 * the bus is unreachable.
 */
#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

namespace {

// A notification service as a desktop runs one, recording what it is asked to show.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // App name, summary and body of each call, in arrival order.
    QList<QStringList> received;

public Q_SLOTS:
    // The signature matches the interface's Notify method, and the unnamed parameters are ignored.
    // The returned id is the 1-based count of calls so far.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &, int)
    {
        received.append({appName, summary, body});
        return uint(received.size());
    }
};

} // namespace

// The notifier against a private message bus started by the test.
class tst_DesktopNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void postsToTheService();
    void silentWithoutService();
    void silentWithoutBus();

private:
    QProcess m_bus;
    QString m_address;
};

void tst_DesktopNotifier::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // --print-address=1 writes the bus address to standard output; --nofork keeps the daemon as
    // this process's child so terminate() can stop it.
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted(5000));
    // The daemon prints its address asynchronously after starting, so the test waits for a
    // complete line.
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(m_address.startsWith(u"unix:"));
}

void tst_DesktopNotifier::cleanupTestCase()
{
    // Named connections outlive their QDBusConnection objects, so they are closed here before the
    // daemon stops.
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
}

void tst_DesktopNotifier::postsToTheService()
{
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
    QVERIFY(service.isConnected());
    NotificationService recorder;
    QVERIFY(service.registerObject(DesktopNotifier::objectPath, &recorder,
                                   QDBusConnection::ExportAllSlots));
    // The object is exported first, so the service name points at a path that already answers.
    QVERIFY(service.registerService(DesktopNotifier::serviceName));

    QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
    DesktopNotifier notifier(client);
    notifier.notify(QStringLiteral("Emergency: GENERAL"), QStringLiteral("UAL1 \u00B7 2.0 mi N"));
    // Delivery crosses the bus asynchronously, so the count is polled.
    QTRY_COMPARE(recorder.received.size(), 1);
    QCOMPARE(recorder.received.first(),
             (QStringList{u"Nimbrel"_qs, u"Emergency: GENERAL"_qs, u"UAL1 \u00B7 2.0 mi N"_qs}));

    // Unregistering lets silentWithoutService find no service when it reuses the named
    // connections.
    service.unregisterService(DesktopNotifier::serviceName);
    service.unregisterObject(DesktopNotifier::objectPath);
}

void tst_DesktopNotifier::silentWithoutService()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
    QVERIFY(client.isConnected());
    // The precondition that no service is registered makes the test meaningful.
    QVERIFY(!client.interface()->isServiceRegistered(DesktopNotifier::serviceName).value());
    DesktopNotifier notifier(client);
    notifier.notify(QStringLiteral("Watched aircraft in range"), QStringLiteral("UAL1"));
    // The short wait lets any error reply arrive; the connection must survive it.
    QTest::qWait(100);
    QVERIFY(client.isConnected());
}

void tst_DesktopNotifier::silentWithoutBus()
{
    // The socket path does not exist, so the connection fails and notify is called on a
    // disconnected bus.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/nimbrel-bus"), QStringLiteral("nowhere"));
    QVERIFY(!nowhere.isConnected());
    DesktopNotifier notifier(nowhere);
    notifier.notify(QStringLiteral("Watched aircraft in range"), QStringLiteral("UAL1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

QTEST_GUILESS_MAIN(tst_DesktopNotifier)
#include "tst_desktopnotifier.moc"
