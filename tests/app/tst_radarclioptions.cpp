/*
 * Checks how RadarCLIOptions::parse turns an argument list into a radius, optional coordinates, an
 * optional place query and a speed unit. It also checks that the usage text matches byte for byte.
 * Two NimbrelMain helpers are covered as well: wantsHelp, which looks for -h or --help in any
 * position, and takeOptionValue, which pulls an option and its value out of a list. Each parse row
 * is one line turned into arguments behind a program path.
 */
#include "NimbrelMain.h"
#include "RadarCLIOptions.h"

#include <QTest>
#include <optional>

using OptDouble = std::optional<double>;
using OptString = std::optional<QString>;
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(OptString)

class tst_RadarCLIOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void usageText();
    void helpAnywhere_data();
    void helpAnywhere();
    void optionValueSplit_data();
    void optionValueSplit();
};

void tst_RadarCLIOptions::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("miles");
    QTest::addColumn<OptDouble>("lat");
    QTest::addColumn<OptDouble>("lon");
    QTest::addColumn<OptString>("query");
    QTest::addColumn<QString>("unit");

    const OptDouble none;
    const OptString noQuery;
    auto q = [](const char *s) { return OptString(QString::fromUtf8(s)); };
    const QString kt = u"kt"_qs;
    const QString mph = u"mph"_qs;

    // Empty input gives the defaults: 30 miles, no coordinates, no query and knots.
    QTest::newRow("defaults") << u""_qs << 30.0 << none << none << noQuery << kt;
    // -r values are clamped to 2..250. A hex float such as 0x10 reads as 16, infinities clamp to
    // the nearer bound, and NaN lands on 250.
    QTest::newRow("-r 500 clamps") << u"-r 500"_qs << 250.0 << none << none << noQuery << kt;
    QTest::newRow("-r 1 clamps") << u"-r 1"_qs << 2.0 << none << none << noQuery << kt;
    QTest::newRow("hex float") << u"--miles 0x10"_qs << 16.0 << none << none << noQuery << kt;
    QTest::newRow("inf") << u"-m inf"_qs << 250.0 << none << none << noQuery << kt;
    QTest::newRow("-inf") << u"--radius -INFINITY"_qs << 2.0 << none << none << noQuery << kt;
    QTest::newRow("nan") << u"-r nan"_qs << 250.0 << none << none << noQuery << kt;
    // A -r with nothing after it, or followed by a non-number, leaves 30. A word after it is then
    // free to become the place query, as "abc" does.
    QTest::newRow("-r last") << u"-r"_qs << 30.0 << none << none << noQuery << kt;
    QTest::newRow("-r abc") << u"-r abc"_qs << 30.0 << none << none << q("abc") << kt;
    // A flag after -r is still read as a flag: the later --kts overrides --mph, and --mph alone
    // switches to mph.
    QTest::newRow("-r --kts") << u"--mph -r --kts"_qs << 30.0 << none << none << noQuery << kt;
    QTest::newRow("-r --mph") << u"-r --mph"_qs << 30.0 << none << none << noQuery << mph;
    // A bare whole number between 2 and 250 sets the radius directly.
    QTest::newRow("45") << u"45"_qs << 45.0 << none << none << noQuery << kt;
    QTest::newRow("7") << u"7"_qs << 7.0 << none << none << noQuery << kt;
    QTest::newRow("250") << u"250"_qs << 250.0 << none << none << noQuery << kt;
    // A bare number that is out of range or fractional becomes the place query instead, while "1"
    // and "-5" are dropped altogether.
    QTest::newRow("500 is a place") << u"500"_qs << 30.0 << none << none << q("500") << kt;
    QTest::newRow("1.5 is a place") << u"1.5"_qs << 30.0 << none << none << q("1.5") << kt;
    QTest::newRow("1 skipped") << u"1"_qs << 30.0 << none << none << noQuery << kt;
    QTest::newRow("-5 skipped") << u"-5"_qs << 30.0 << none << none << noQuery << kt;
    QTest::newRow("SFO") << u"SFO"_qs << 30.0 << none << none << q("SFO") << kt;
    // A 25-character word is dropped and a 24-character one kept, so 24 is the longest query a
    // bare word can give.
    QTest::newRow("25 chars skipped")
        << u"abcdefghijklmnopqrstuvwxy"_qs << 30.0 << none << none << noQuery << kt;
    QTest::newRow("24 chars") << u"abcdefghijklmnopqrstuvwx"_qs << 30.0 << none << none
                              << q("abcdefghijklmnopqrstuvwx") << kt;
    // A number counts as a radius only when the whole argument is the number. A trailing blank, a
    // unit suffix or a leading blank makes it a place query, kept with its blanks.
    QTest::newRow("30 with blank") << u"30 |x"_qs << 30.0 << none << none << q("30 ") << kt;
    QTest::newRow("30mi is a place") << u"30mi"_qs << 30.0 << none << none << q("30mi") << kt;
    QTest::newRow("leading blank not a number")
        << u"| 45"_qs << 30.0 << none << none << q(" 45") << kt;
    // Latitude clamps to 89.9 and longitude to -180..180, and either can be given alone.
    QTest::newRow("lat lon clamp")
        << u"--lat 95 --lon -200"_qs << 30.0 << OptDouble(89.9) << OptDouble(-180) << noQuery << kt;
    QTest::newRow("lat alone") << u"--lat 37.4"_qs << 30.0 << OptDouble(37.4) << none << noQuery
                               << kt;
    // --lng works as --lon, and NaN lands on the upper bound of 180, as it does for the radius.
    QTest::newRow("--lng nan") << u"--lng nan"_qs << 30.0 << none << OptDouble(180) << noQuery
                               << kt;
    // With two -a options the later one wins, and a bare number after -a's value is still read as
    // the radius.
    QTest::newRow("last -a wins") << u"-a SJC -a JFK"_qs << 30.0 << none << none << q("JFK") << kt;
    QTest::newRow("-a then radius") << u"-a SJC 45"_qs << 45.0 << none << none << q("SJC") << kt;
    // -a takes the next element whatever it is, even a flag, so "-r" becomes the query here and no
    // radius is read.
    QTest::newRow("-a takes -r") << u"-a -r"_qs << 30.0 << none << none << q("-r") << kt;
    // --location also sets the query, and its value keeps its case and leading blank.
    QTest::newRow("-a keeps case and blanks")
        << u"--location| sjc"_qs << 30.0 << none << none << q(" sjc") << kt;
    // The later unit flag wins, and --knots selects knots just as --kts does.
    QTest::newRow("--mph --knots") << u"--mph --knots"_qs << 30.0 << none << none << noQuery << kt;
    // A bare "nimbrel" is skipped rather than taken as a place, yet after -a it is an ordinary
    // value.
    QTest::newRow("word nimbrel skipped")
        << u"nimbrel -r 40"_qs << 40.0 << none << none << noQuery << kt;
    QTest::newRow("-a nimbrel") << u"-a nimbrel"_qs << 30.0 << none << none << q("nimbrel") << kt;
    // Two e's, each with a combining accent, make four UTF-16 units but only two graphemes, and
    // the expected drop shows the length check counts graphemes.
    QTest::newRow("grapheme count")
        << u"e\u0301e\u0301"_qs << 30.0 << none << none << noQuery << kt;
}

void tst_RadarCLIOptions::parse()
{
    QFETCH(QString, line);
    QFETCH(double, miles);
    QFETCH(OptDouble, lat);
    QFETCH(OptDouble, lon);
    QFETCH(OptString, query);
    QFETCH(QString, unit);

    // '|' separates arguments where one holds a blank; otherwise split at blanks.
    QStringList args{u"/usr/bin/nimbrel"_qs};
    // '|' lets one argument hold a blank. An empty line adds nothing, because splitting it would
    // give one empty argument.
    if (line.contains(u'|'))
        args += line.split(u'|');
    else if (!line.isEmpty())
        args += line.split(u' ');

    const RadarCLIOptions options = RadarCLIOptions::parse(args);
    QCOMPARE(options.initialMiles, miles);
    QCOMPARE(options.customLat, lat);
    QCOMPARE(options.customLon, lon);
    QCOMPARE(options.customLocationQuery, query);
    // rawValue gives the unit as text, "kt" or "mph" in these rows.
    QCOMPARE(options.speedUnit.rawValue(), unit);
}

void tst_RadarCLIOptions::usageText()
{
    // Compared byte for byte, so any change to wording, column alignment or the absence of a final
    // newline fails.
    const QByteArray expected =
        "Usage: nimbrel [options]\n\nOptions:\n"
        "  -r, --miles <miles>     Radar circle radius in miles (2 - 250, default: 30)\n"
        "  -a, --airport <code>    Center on airport or city (e.g. SJC, SFO, JFK, LAX)\n"
        "  --lat <deg> --lon <deg> Center on exact coordinates\n"
        "  --mph / --kts           Display speed in mph or knots (default: knots)\n"
        "  -h, --help              Show this help";
    QCOMPARE(QByteArray(RadarCLIOptions::usageText), expected);
}

void tst_RadarCLIOptions::helpAnywhere_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    // -h is found wherever it stands: as -a's value, and even in the first element where the
    // program path normally goes.
    QTest::newRow("-h") << QStringList{u"nimbrel"_qs, u"-h"_qs} << true;
    QTest::newRow("as a value") << QStringList{u"nimbrel"_qs, u"-a"_qs, u"-h"_qs} << true;
    QTest::newRow("program path") << QStringList{u"--help"_qs} << true;
    // Only the exact spellings -h and --help count, case included.
    QTest::newRow("none") << QStringList{u"nimbrel"_qs, u"-help"_qs, u"--HELP"_qs} << false;
}

void tst_RadarCLIOptions::helpAnywhere()
{
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    QCOMPARE(NimbrelMain::wantsHelp(args), help);
}

void tst_RadarCLIOptions::optionValueSplit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<OptString>("value");
    const QString p = u"nimbrel"_qs;
    // takeOptionValue removes the option together with its value and returns the value.
    QTest::newRow("pair removed") << QStringList{p, u"--snapshot"_qs, u"/tmp/out"_qs, u"-r"_qs,
                                                 u"20"_qs}
                                  << QStringList{p, u"-r"_qs, u"20"_qs}
                                  << OptString(u"/tmp/out"_qs);
    // An option in the last place has no value and stays in the list.
    QTest::newRow("last element stays")
        << QStringList{p, u"-r"_qs, u"20"_qs, u"--snapshot"_qs}
        << QStringList{p, u"-r"_qs, u"20"_qs, u"--snapshot"_qs} << OptString();
    // Every pair is removed and the last value is returned.
    QTest::newRow("later pair wins")
        << QStringList{p, u"--snapshot"_qs, u"a"_qs, u"--snapshot"_qs, u"b"_qs} << QStringList{p}
        << OptString(u"b"_qs);
    // The value is taken before any flag check, so the second --snapshot becomes the value and "x"
    // stays.
    QTest::newRow("value may look like a flag")
        << QStringList{p, u"--snapshot"_qs, u"--snapshot"_qs, u"x"_qs} << QStringList{p, u"x"_qs}
        << OptString(u"--snapshot"_qs);
}

void tst_RadarCLIOptions::optionValueSplit()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, kept);
    QFETCH(OptString, value);
    // args is changed in place, so it is compared after the call.
    QCOMPARE(NimbrelMain::takeOptionValue(args, u"--snapshot"), value);
    QCOMPARE(args, kept);
}

QTEST_APPLESS_MAIN(tst_RadarCLIOptions)
#include "tst_radarclioptions.moc"
