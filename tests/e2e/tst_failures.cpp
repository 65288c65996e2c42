// Failures of the built binary (path in NIMBREL_BIN) that must not look like
// success: a refused --feeds value, a listing no source answered, snapshots
// that cannot be written, a simulator that cannot listen. Each one says so on
// standard error and ends with a status other than 0.
#include "LoopbackServer.h"
#include "RadarCLIOptions.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Exit status of a child whose sandbox could not be set up.
constexpr int noSandboxStatus = 111;

// Runs in the child before exec: every bind() fails with EACCES, as in a
// sandbox that forbids listening. Nothing else changes.
void forbidBind()
{
    static sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_bind, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    static sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(noSandboxStatus);
}

struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class tst_Failures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void version_data();
    void version();
    void feedsRefused_data();
    void feedsRefused();
    void listWithoutAnswer_data();
    void listWithoutAnswer();
    void snapshotUnwritable_data();
    void snapshotUnwritable();
    void demoCannotListen_data();
    void demoCannotListen();

private:
    Outcome run(const QStringList &args, int timeoutMs, bool withoutBind = false) const;

    QString m_binary;
    LoopbackServer m_server; // answers 404 to every path
};

void tst_Failures::initTestCase()
{
    m_binary = qEnvironmentVariable("NIMBREL_BIN");
    if (m_binary.isEmpty() || !QFile::exists(m_binary))
        QSKIP("NIMBREL_BIN does not name the built nimbrel executable");
}

Outcome tst_Failures::run(const QStringList &args, int timeoutMs, bool withoutBind) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    process.setProcessEnvironment(env);
    if (withoutBind)
        process.setChildProcessModifier(forbidBind);
    Outcome outcome;
    process.start(m_binary, args);
    if (!process.waitForStarted(5000))
        return outcome;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return outcome;
    }
    outcome.finished = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

void tst_Failures::version_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::newRow("alone") << QStringList{u"--version"_qs} << false;
    QTest::newRow("among other options")
        << QStringList{u"--list"_qs, u"-r"_qs, u"40"_qs, u"--version"_qs, u"SFO"_qs} << false;
    QTest::newRow("help wins") << QStringList{u"--version"_qs, u"-h"_qs} << true;
}

void tst_Failures::version()
{
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    const Outcome o = run(args, 10000);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 0);
    QVERIFY(o.err.isEmpty());
    if (help) {
        QCOMPARE(o.out, QByteArray(RadarCLIOptions::usageText) + '\n');
        return;
    }
    static const QRegularExpression line(u"^nimbrel \\d+\\.\\d+\\.\\d+\\n$"_qs);
    QVERIFY2(line.match(QString::fromUtf8(o.out)).hasMatch(), o.out.constData());
}

void tst_Failures::feedsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    const QStringList list{u"--list"_qs, u"--lat"_qs, u"37.6"_qs, u"--lon"_qs, u"-122.4"_qs};
    QTest::newRow("a place name") << (list + QStringList{u"--feeds"_qs, u"SFO"_qs});
    QTest::newRow("a file URL") << (list + QStringList{u"--feeds"_qs, u"file:///tmp"_qs});
    QTest::newRow("a relative path") << (list + QStringList{u"--feeds"_qs, u"feeds/here"_qs});
    QTest::newRow("no host") << (list + QStringList{u"--feeds"_qs, u"http://"_qs});
    QTest::newRow("with a query") << (list +
                                      QStringList{u"--feeds"_qs, u"http://127.0.0.1:8099/?a=1"_qs});
    QTest::newRow("another scheme") << (list + QStringList{u"--feeds"_qs, u"ftp://mirror"_qs});
    QTest::newRow("no value") << (list + QStringList{u"--feeds"_qs});
    // The window never opens either.
    QTest::newRow("window") << QStringList{u"--feeds"_qs, u"localhost:8099"_qs, u"-a"_qs,
                                           u"SFO"_qs};
    // --demo would override a usable URL; a refused one still stops the run.
    QTest::newRow("with --demo") << QStringList{u"--demo"_qs, u"--list"_qs, u"--feeds"_qs,
                                                u"SFO"_qs};
}

void tst_Failures::feedsRefused()
{
    QFETCH(QStringList, args);
    const Outcome o = run(args, 10000);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 2);
    QVERIFY2(o.out.isEmpty(), o.out.constData()); // not even the start-up line
    QVERIFY2(o.err.startsWith("nimbrel: --feeds "), o.err.constData());
}

void tst_Failures::listWithoutAnswer_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("table") << false;
    QTest::newRow("json") << true;
}

void tst_Failures::listWithoutAnswer()
{
    QFETCH(bool, json);
    QStringList args{u"--feeds"_qs, m_server.baseUrl(), u"--list"_qs, u"--lat"_qs, u"37.6"_qs,
                     u"--lon"_qs,   u"-122.4"_qs,       u"-r"_qs,     u"20"_qs};
    if (json)
        args << u"--json"_qs;
    const Outcome o = run(args, 30000);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 2);
    QVERIFY2(o.out.isEmpty(), o.out.constData());
    // The start-up line, then the error naming the host every source was sent to.
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_server.port());
    QVERIFY2(o.err.contains("nimbrel: no flight feed answered") && o.err.contains(host),
             o.err.constData());
    QVERIFY(!m_server.requests().isEmpty());
}

void tst_Failures::snapshotUnwritable_data()
{
    // Set up in a fresh temporary directory: what is in the way of which image.
    QTest::addColumn<QString>("blocker");     // a regular file at this relative path
    QTest::addColumn<QString>("dir");         // the snapshot directory, relative
    QTest::addColumn<QStringList>("named");   // what standard error must name
    QTest::addColumn<QStringList>("written"); // images that must exist afterwards

    QTest::newRow("a file where the directory goes")
        << u"taken"_qs << u"taken/shots"_qs
        << QStringList{u"snapshot directory"_qs, u"unfollowed_live.png"_qs, u"followed_live.png"_qs}
        << QStringList{};
    QTest::newRow("a directory where the first image goes")
        << QString() << u"shots"_qs << QStringList{u"unfollowed_live.png"_qs}
        << QStringList{u"followed_live.png"_qs};
}

void tst_Failures::snapshotUnwritable()
{
    QFETCH(QString, blocker);
    QFETCH(QString, dir);
    QFETCH(QStringList, named);
    QFETCH(QStringList, written);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir root(tmp.path());
    if (!blocker.isEmpty()) {
        QFile file(root.filePath(blocker));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(root.mkpath(dir + u"/unfollowed_live.png"_qs));
    }

    const QString outDir = root.filePath(dir);
    const Outcome o = run({u"--feeds"_qs, m_server.baseUrl(), u"--lat"_qs, u"37.6"_qs, u"--lon"_qs,
                           u"-122.4"_qs, u"--snapshot"_qs, outDir},
                          30000);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 1);
    const QString err = QString::fromUtf8(o.err);
    for (const QString &part : named)
        QVERIFY2(err.contains(part), qPrintable(err));
    QVERIFY2(err.contains(u"nimbrel: cannot "_qs), qPrintable(err));
    // The sequence ran to its end: the second image was attempted or written.
    for (const QString &image : written)
        QVERIFY(!QImage(outDir + u'/' + image, "PNG").isNull());
    if (written.isEmpty())
        QVERIFY(err.contains(u"followed_live.png"_qs));
}

void tst_Failures::demoCannotListen_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("list") << QStringList{u"--demo"_qs, u"--list"_qs, u"-a"_qs, u"SFO"_qs};
    QTest::newRow("window") << QStringList{u"--demo"_qs, u"-a"_qs, u"SFO"_qs};
    QTest::newRow("snapshot") << QStringList{u"--demo"_qs, u"--snapshot"_qs,
                                             QDir::tempPath() + u"/nimbrel-never-written"_qs};
}

void tst_Failures::demoCannotListen()
{
    QFETCH(QStringList, args);
    const Outcome o = run(args, 15000, true);
    QVERIFY(o.finished);
    if (o.exitCode == noSandboxStatus)
        QSKIP("this machine does not let a process forbid bind() to its child");
    QCOMPARE(o.exitCode, 2);
    // Stopped before anything started: no start-up line, no poll of the live hosts.
    QVERIFY2(o.out.isEmpty(), o.out.constData());
    QVERIFY2(o.err.contains("nimbrel: --demo: the traffic simulator cannot listen"),
             o.err.constData());
}

QTEST_GUILESS_MAIN(tst_Failures)
#include "tst_failures.moc"
