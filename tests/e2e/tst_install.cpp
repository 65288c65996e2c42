// The installed application: `cmake --install` into a temporary prefix puts
// the binary, the desktop entry, the icons, the metainfo, the manual page and
// the data licences in place; the desktop tools accept them; and the
// installed binary runs from outside the source tree.
#include "RadarCLIOptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString appId = u"org.nimbrel.Nimbrel"_qs;

// Result of one child-process run. finished is false when the process did not start, ran past its
// timeout or did not exit normally; in the first two cases exitCode also stays -1 and out and err
// stay empty.
struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs program synchronously with the given environment and optional working directory, allowing 5
// s to start and timeoutMs to finish. A process that hangs is killed and given 2 s to be reaped,
// and the default Outcome is returned, so its partial output is dropped.
Outcome run(const QString &program, const QStringList &args, const QString &workingDir = {},
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
            int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    Outcome o;
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return o;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return o;
    }
    // Both streams are read only after the process has finished, so everything it wrote is already
    // buffered.
    o.finished = process.exitStatus() == QProcess::NormalExit;
    o.exitCode = process.exitCode();
    o.out = process.readAllStandardOutput();
    o.err = process.readAllStandardError();
    return o;
}

// Returns the whole file as UTF-8, or an empty string when it cannot be opened, so a missing file
// fails the later contains checks instead of aborting the run.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Every slot inspects the tree that initTestCase installs under m_prefix, so each one depends on
// that install having succeeded.
class tst_Install : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installTree_data();
    void installTree();
    void iconsAtTheirSizes();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void manPageListsTheOptions();
    void installedBinaryRunsOffline();

private:
    // Resolves an install-relative path under the temporary prefix, e.g. "bin/nimbrel" becomes
    // <prefix>/bin/nimbrel.
    QString path(const QString &relative) const { return m_prefix.filePath(relative); }
    QString tool(const QString &name);

    // The temporary install prefix; it is removed along with the test object, so each run starts
    // from an empty tree.
    QTemporaryDir m_prefix;
    // Also serves as HOME for the offline run, so that run sees an empty home directory.
    QTemporaryDir m_elsewhere; // a working directory outside the source and build trees
};

void tst_Install::initTestCase()
{
    // Without a cmake path in the environment, the skip in initTestCase skips every slot instead
    // of failing them.
    const QString cmake = qEnvironmentVariable("NIMBREL_CMAKE");
    if (cmake.isEmpty())
        QSKIP("NIMBREL_CMAKE does not name cmake");
    QVERIFY(m_prefix.isValid() && m_elsewhere.isValid());
    // Installs the build directory compiled in as NIMBREL_BINARY_DIR. If this fails, cmake's
    // stderr becomes the message and no later slot runs.
    const Outcome o = run(cmake, {u"--install"_qs, QStringLiteral(NIMBREL_BINARY_DIR),
                                  u"--prefix"_qs, m_prefix.path()});
    QVERIFY2(o.finished && o.exitCode == 0, o.err.constData());
}

QString tst_Install::tool(const QString &name)
{
    // Searches PATH; an empty result comes back with a warning, and each caller turns it into a
    // failure.
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        qWarning("%s is missing: scripts/setup installs it", qPrintable(name));
    return found;
}

void tst_Install::installTree_data()
{
    // One row for each installed file that must exist and be non-empty.
    QTest::addColumn<QString>("file");
    QTest::newRow("binary") << u"bin/nimbrel"_qs;
    QTest::newRow("desktop entry") << u"share/applications/"_qs + appId + u".desktop"_qs;
    QTest::newRow("scalable icon") << u"share/icons/hicolor/scalable/apps/"_qs + appId + u".svg"_qs;
    QTest::newRow("metainfo") << u"share/metainfo/"_qs + appId + u".metainfo.xml"_qs;
    QTest::newRow("manual page") << u"share/man/man1/nimbrel.1"_qs;
    QTest::newRow("airport table") << u"share/nimbrel/airports.tsv"_qs;
    QTest::newRow("airport licence") << u"share/nimbrel/AIRPORTS-LICENSE.md"_qs;
    QTest::newRow("map licence") << u"share/nimbrel/GEOMAP-LICENSE.md"_qs;
    QTest::newRow("copyright") << u"share/doc/nimbrel/copyright"_qs;
}

void tst_Install::installTree()
{
    QFETCH(QString, file);
    const QFileInfo info(path(file));
    QVERIFY2(info.isFile() && info.size() > 0, qPrintable(info.filePath()));
    // Only the bin/ row must also carry execute permission.
    if (file.startsWith(u"bin/"))
        QVERIFY(info.isExecutable());
}

void tst_Install::iconsAtTheirSizes()
{
    // Every PNG lies in the folder of its own size, and the usual sizes exist.
    QStringList sizes;
    QDirIterator it(path(u"share/icons/hicolor"_qs), {appId + u".png"_qs}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // For .../hicolor/48x48/apps/<id>.png, the path section just above "apps" gives "48x48". A
        // PNG that is not inside an apps folder gets an empty string and fails the comparison
        // below.
        const QString folder = QFileInfo(file).dir().dirName() == u"apps"
                                   ? QFileInfo(file).dir().absolutePath().section(u'/', -2, -2)
                                   : QString();
        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        // The image's own size must name its folder; for example, a 32x32 image inside 48x48/apps
        // fails.
        QCOMPARE(u"%1x%2"_qs.arg(image.width()).arg(image.height()), folder);
        sizes.append(folder);
    }
    // Each of these sizes must have been found; on failure the message lists the sizes that were
    // present.
    for (const QString &size :
         {u"16x16"_qs, u"32x32"_qs, u"48x48"_qs, u"128x128"_qs, u"256x256"_qs})
        QVERIFY2(sizes.contains(size), qPrintable(sizes.join(u' ')));
}

void tst_Install::desktopEntryIsValid()
{
    const QString entry = path(u"share/applications/"_qs + appId + u".desktop"_qs);
    const QString validator = tool(u"desktop-file-validate"_qs);
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is missing");
    const Outcome o = run(validator, {entry});
    QVERIFY(o.finished);
    // The test needs both a zero exit and empty stdout, so any message the validator prints fails
    // the test, not only errors that change the exit code.
    QVERIFY2(o.exitCode == 0 && o.out.isEmpty(), o.out.constData());

    // It starts the installed binary and names an installed icon.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(u"Desktop Entry"_qs);
    // The first word of Exec (for a value such as "nimbrel %U" this is "nimbrel") must be an
    // executable under the prefix's bin/.
    const QString exec = desktop.value(u"Exec"_qs).toString().section(u' ', 0, 0);
    QVERIFY(QFileInfo(path(u"bin/"_qs + exec)).isExecutable());
    QCOMPARE(desktop.value(u"Icon"_qs).toString(), appId);
    QCOMPARE(desktop.value(u"Terminal"_qs).toString(), u"false"_qs);
}

void tst_Install::metainfoIsValid()
{
    const QString metainfo = path(u"share/metainfo/"_qs + appId + u".metainfo.xml"_qs);
    const QString validator = tool(u"appstreamcli"_qs);
    QVERIFY2(!validator.isEmpty(), "appstreamcli (appstream) is missing");
    // --no-net stops the validator from checking URLs over the network, so the result depends only
    // on the file.
    const Outcome o = run(validator, {u"validate"_qs, u"--no-net"_qs, metainfo});
    QVERIFY(o.finished);
    QVERIFY2(o.exitCode == 0, (o.out + o.err).constData());

    const QString text = readText(metainfo);
    QVERIFY(text.contains(u"<launchable type=\"desktop-id\">"_qs + appId + u".desktop"_qs));
    QVERIFY(text.contains(u"<screenshot type=\"default\">"_qs));
    QVERIFY(text.contains(u"Open Database License (ODbL)"_qs));
    QVERIFY(text.contains(u"Natural Earth"_qs));
    // The release is the binary's version.
    const Outcome version = run(path(u"bin/nimbrel"_qs), {u"--version"_qs});
    QVERIFY(version.finished && version.exitCode == 0);
    // section(' ', 1) takes everything after the first space of the trimmed output, so "name X"
    // yields "X".
    const QString number = QString::fromUtf8(version.out).trimmed().section(u' ', 1);
    // The metainfo must hold a release entry whose version is exactly the binary's own.
    QVERIFY(text.contains(u"<release version=\""_qs + number + u'"'));
}

void tst_Install::manPageListsTheOptions()
{
    const QString page = readText(path(u"share/man/man1/nimbrel.1"_qs));
    // The page must open with the header of a section-1 page titled NIMBREL.
    QVERIFY(page.startsWith(u".TH NIMBREL 1 "_qs));
    // Every long option of the usage text, as the page writes it.
    static const QRegularExpression longOption(u"--[a-z]+"_qs);
    const QString usage = QString::fromUtf8(RadarCLIOptions::usageText);
    auto it = longOption.globalMatch(usage);
    int count = 0;
    while (it.hasNext()) {
        // Each match, e.g. "--miles", is rewritten to "\-\-miles", which is how literal hyphens
        // are written in the roff source.
        const QString option = it.next().captured().replace(u'-', u"\\-"_qs);
        QVERIFY2(page.contains(option), qPrintable(option));
        ++count;
    }
    // Requiring at least six matches guards against the pattern or the usage text yielding
    // nothing, which would let the loop pass without checking anything.
    QVERIFY(count >= 6);
    // Options the page must document whether or not the usage text mentions them.
    for (const QString &extra : {u"\\-\\-version"_qs, u"\\-\\-list"_qs, u"\\-\\-snapshot"_qs,
                                 u"\\-\\-demo"_qs, u"\\-\\-feeds"_qs, u"\\-\\-json"_qs})
        QVERIFY2(page.contains(extra), qPrintable(extra));

    // The formatter reads it without a complaint, where there is one.
    const QString man = QStandardPaths::findExecutable(u"man"_qs);
    // Rendering is optional: when man or groff is missing, the slot returns early and passes on
    // the source checks alone.
    if (man.isEmpty() || QStandardPaths::findExecutable(u"groff"_qs).isEmpty())
        return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed width keeps the rendered output independent of the terminal running the test.
    env.insert(u"MANWIDTH"_qs, u"80"_qs);
    const Outcome o =
        run(man, {u"--warnings"_qs, u"-l"_qs, path(u"share/man/man1/nimbrel.1"_qs)}, {}, env);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 0);
    QVERIFY2(o.err.isEmpty(), o.err.constData());
    // In the rendered text, the escaped "\-\-miles" comes out as plain "--miles".
    QVERIFY(o.out.contains("--miles"));
}

void tst_Install::installedBinaryRunsOffline()
{
    // Started from an unrelated directory with an empty home: the airport
    // table and the simulator's airports come from the binary itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the binary start without a display.
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    // Pointing HOME at an empty directory keeps any user configuration or cached data out of the
    // run.
    env.insert(u"HOME"_qs, m_elsewhere.path());
    const Outcome o = run(path(u"bin/nimbrel"_qs),
                          {u"--list"_qs, u"--demo"_qs, u"-a"_qs, u"SFO"_qs, u"-r"_qs, u"40"_qs},
                          m_elsewhere.path(), env);
    QVERIFY(o.finished);
    QVERIFY2(o.exitCode == 0, o.err.constData());
    // The chosen airport's name is expected on stderr; stdout carries only the listing.
    QVERIFY2(o.err.contains("San Francisco (SFO)"), o.err.constData());
    const QStringList lines = QString::fromUtf8(o.out).split(u'\n', Qt::SkipEmptyParts);
    // More than five non-empty lines, the first a header that starts with FLIGHT.
    QVERIFY2(lines.size() > 5, o.out.constData());
    QVERIFY(lines.first().startsWith(u"FLIGHT"));
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
