/*
 * Checks the static helpers NimbrelMain uses before the radar options are parsed. takeShellOptions
 * pulls the shell-only flags and the --snapshot and --frame-stats pairs out of an argument list
 * and reports them. feedsBaseUrl accepts or refuses a feeds base URL, and polledHosts names the
 * hosts one poll contacts. Each *_data function fills a table, and its partner fetches the row,
 * builds a list headed by the program name, calls the helper and compares both the result and the
 * arguments left behind.
 */
#include "NimbrelMain.h"

#include <QTest>

using OptString = std::optional<QString>;
// Registering the optional types lets addColumn and QFETCH carry them; an empty optional means the
// option was not given.
Q_DECLARE_METATYPE(OptString)
using OptSeconds = std::optional<double>;
Q_DECLARE_METATYPE(OptSeconds)
Q_DECLARE_METATYPE(FeedEndpoints)

class tst_NimbrelMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shellOptions_data();
    void shellOptions();
    void frameStatsOption_data();
    void frameStatsOption();
    void feedsBaseUrl_data();
    void feedsBaseUrl();
    void polledHosts_data();
    void polledHosts();
};

void tst_NimbrelMain::shellOptions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptString>("snapshot");
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("kept");

    const OptString none;
    // Nothing shell-specific here: every argument passes through untouched and every flag reads
    // false.
    QTest::newRow("nothing") << u"-r 40 SFO"_qs << none << false << false << false
                             << u"-r 40 SFO"_qs;
    // The four options are taken wherever they stand, and the rest keep their relative order, so
    // "-a SFO -r 40" is what remains for the radar options.
    QTest::newRow("all of them") << u"--demo -a SFO --list --snapshot out --json -r 40"_qs
                                 << OptString(u"out"_qs) << true << true << true
                                 << u"-a SFO -r 40"_qs;
    QTest::newRow("flags anywhere, repeated")
        << u"--list SFO --list"_qs << none << true << false << false << u"SFO"_qs;
    // --snapshot takes the next element as its directory before any flag check, so "--list" is
    // consumed as a value and list stays false.
    QTest::newRow("a flag is the snapshot directory when it follows --snapshot")
        << u"--snapshot --list"_qs << OptString(u"--list"_qs) << false << false << false << u""_qs;
    QTest::newRow("a later snapshot pair wins")
        << u"--snapshot a --snapshot b"_qs << OptString(u"b"_qs) << false << false << false
        << u""_qs;
    // With no element after it, --snapshot is not removed and snapshotDir stays empty; a trailing
    // --frame-stats is handled differently.
    QTest::newRow("snapshot without a value stays")
        << u"-r 20 --snapshot"_qs << none << false << false << false << u"-r 20 --snapshot"_qs;
    // The flag check also wins over -a's value: --demo is removed and sets demo, leaving a bare -a
    // for the radar parser.
    QTest::newRow("a location value equal to a flag is taken as a flag")
        << u"-a --demo"_qs << none << false << false << true << u"-a"_qs;
}

void tst_NimbrelMain::shellOptions()
{
    QFETCH(QString, line);
    QFETCH(OptString, snapshot);
    QFETCH(bool, list);
    QFETCH(bool, json);
    QFETCH(bool, demo);
    QFETCH(QString, kept);

    QStringList args{u"nimbrel"_qs};
    // SkipEmptyParts keeps an empty or doubly spaced line from adding empty arguments.
    args.append(line.split(u' ', Qt::SkipEmptyParts));
    // takeShellOptions edits args in place; the checks below show that the program name is never
    // removed and compare what remains as one blank-joined string.
    const NimbrelMain::ShellOptions shell = NimbrelMain::takeShellOptions(args);
    QCOMPARE(shell.snapshotDir, snapshot);
    QCOMPARE(shell.list, list);
    QCOMPARE(shell.json, json);
    QCOMPARE(shell.demo, demo);
    QCOMPARE(args.first(), u"nimbrel"_qs);
    QCOMPARE(args.mid(1).join(u' '), kept);
}

void tst_NimbrelMain::frameStatsOption_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptSeconds>("seconds");
    QTest::addColumn<QString>("kept");

    QTest::newRow("off without the option") << u"-r 40 SFO"_qs << OptSeconds() << u"-r 40 SFO"_qs;
    // A numeric value of at least 1 is used as given, and both the option and its value leave the
    // list.
    QTest::newRow("pair removed") << u"--frame-stats 30 -a SFO"_qs << OptSeconds(30)
                                  << u"-a SFO"_qs;
    // Not the centre query, nor a radius: the value goes with its option.
    QTest::newRow("a value that is no number is taken and gives 10")
        << u"--frame-stats JFK -r 40"_qs << OptSeconds(10) << u"-r 40"_qs;
    // 0.5 is consumed like any other value, but because it is below 1 the default of 10 seconds
    // applies.
    QTest::newRow("a value below 1 gives 10")
        << u"--frame-stats 0.5"_qs << OptSeconds(10) << u""_qs;
    // Unlike --snapshot, a trailing --frame-stats is still removed and turns the statistics on at
    // 10 seconds.
    QTest::newRow("last without a value gives 10")
        << u"-r 20 --frame-stats"_qs << OptSeconds(10) << u"-r 20"_qs;
}

void tst_NimbrelMain::frameStatsOption()
{
    QFETCH(QString, line);
    QFETCH(OptSeconds, seconds);
    QFETCH(QString, kept);

    QStringList args{u"nimbrel"_qs};
    args.append(line.split(u' ', Qt::SkipEmptyParts));
    const NimbrelMain::ShellOptions shell = NimbrelMain::takeShellOptions(args);
    QCOMPARE(shell.frameStatsSeconds, seconds);
    QCOMPARE(args.mid(1).join(u' '), kept);
}

void tst_NimbrelMain::feedsBaseUrl_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<OptString>("expected");

    // An http or https URL with a host comes back exactly as given, port or path included.
    QTest::newRow("loopback") << u"http://127.0.0.1:8080"_qs
                              << OptString(u"http://127.0.0.1:8080"_qs);
    QTest::newRow("https with a path")
        << u"https://mirror.example/feeds"_qs << OptString(u"https://mirror.example/feeds"_qs);
    // This row and the ones after it are refused with an empty optional: a non-http scheme, a
    // missing host, a query part and a bare word.
    QTest::newRow("file scheme") << u"file:///etc/passwd"_qs << OptString();
    QTest::newRow("no host") << u"http://"_qs << OptString();
    QTest::newRow("query") << u"http://h/?x=1"_qs << OptString();
    QTest::newRow("not a url") << u"SFO"_qs << OptString();
}

void tst_NimbrelMain::feedsBaseUrl()
{
    QFETCH(QString, value);
    QFETCH(OptString, expected);
    QCOMPARE(NimbrelMain::feedsBaseUrl(value), expected);
}

void tst_NimbrelMain::polledHosts_data()
{
    QTest::addColumn<FeedEndpoints>("endpoints");
    QTest::addColumn<QStringList>("hosts");

    // The three hosts one poll asks; details and geolocation are not polled.
    QTest::newRow("public hosts") << FeedEndpoints{}
                                  << QStringList{u"data-cloud.flightradar24.com"_qs,
                                                 u"api.airplanes.live"_qs, u"opendata.adsb.fi"_qs};
    // allAt points every endpoint at one base, and the duplicates collapse into a single host:port
    // entry.
    QTest::newRow("one base, named once with its port")
        << FeedEndpoints::allAt(u"http://127.0.0.1:8099/"_qs) << QStringList{u"127.0.0.1:8099"_qs};
}

void tst_NimbrelMain::polledHosts()
{
    QFETCH(FeedEndpoints, endpoints);
    QFETCH(QStringList, hosts);
    // QStringList comparison is order-sensitive, so the hosts must come back in the listed order.
    QCOMPARE(NimbrelMain::polledHosts(endpoints), hosts);
}

// QTEST_APPLESS_MAIN runs the slots without constructing a QApplication.
QTEST_APPLESS_MAIN(tst_NimbrelMain)
#include "tst_nimbrelmain.moc"
