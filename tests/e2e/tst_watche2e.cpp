// `--list` with a watch list, through the real binary and the built-in simulator.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class tst_WatchE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keepsOnlyMatches_data();
    void keepsOnlyMatches();

private:
    // Runs the binary with the simulator, listing JSON around SFO within 60, plus extra. It
    // returns the "aircraft" array, which is empty if the run timed out or stdout is not a JSON
    // object; *exitCode is written only when the process finished.
    QJsonArray listed(const QStringList &extra, int *exitCode);
    QString m_binary;
};

void tst_WatchE2E::initTestCase()
{
    m_binary = qEnvironmentVariable("NIMBREL_BIN");
    // Skips every row when the variable is unset or names a file that does not exist.
    if (m_binary.isEmpty() || !QFile::exists(m_binary))
        QSKIP("NIMBREL_BIN does not name the built nimbrel executable");
}

QJsonArray tst_WatchE2E::listed(const QStringList &extra, int *exitCode)
{
    QProcess process;
    process.start(m_binary, QStringList{u"--demo"_qs, u"--list"_qs, u"--json"_qs, u"-a"_qs,
                                        u"SFO"_qs, u"-r"_qs, u"60"_qs} +
                                extra);
    // A failure to start within 5 s, or to finish within 30 s, kills the process and returns an
    // empty array, leaving *exitCode untouched.
    if (!process.waitForStarted(5000) || !process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    *exitCode = process.exitCode();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object()[u"aircraft"].toArray();
}

void tst_WatchE2E::keepsOnlyMatches_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<bool>("expectRows");
    // Patterns are comma-separated and lower case; the check below compares case-insensitively
    // against "A3" and "B7".
    QTest::newRow("type prefixes") << u"a3*, b7*"_qs << true;
    QTest::newRow("nothing matches") << u"ZZZZZZ9"_qs << false;
}

void tst_WatchE2E::keepsOnlyMatches()
{
    QFETCH(QString, patterns);
    QFETCH(bool, expectRows);
    int code = -1;
    // A baseline run without --watch must list aircraft, all unwatched, so an empty filtered
    // result means the filter removed them and not that nothing was there.
    const QJsonArray all = listed({}, &code);
    QCOMPARE(code, 0);
    QVERIFY(!all.isEmpty());
    for (const QJsonValue &row : all)
        QCOMPARE(row[u"watched"], QJsonValue(false));

    code = -1;
    const QJsonArray watched = listed({u"--watch"_qs, patterns}, &code);
    QCOMPARE(code, 0); // the poll answered, whether or not anything matched
    QCOMPARE(!watched.isEmpty(), expectRows);
    for (const QJsonValue &row : watched) {
        QCOMPARE(row[u"watched"], QJsonValue(true));
        bool matched = false;
        // A row passes when any of these six fields starts with A3 or B7. For id, a leading
        // "TISB-" or "FR-" is removed first, so "TISB-A3…" counts.
        for (const char16_t *key :
             {u"callsign", u"flightNumber", u"registration", u"typeCode", u"modelName", u"id"}) {
            QString field = row[QStringView(key)].toString();
            // The address is matched without the TIS-B or zone-feed prefix.
            if (key == std::u16string_view(u"id"))
                field.remove(QRegularExpression(u"^(TISB|FR)-"_qs));
            matched = matched || field.startsWith(u"A3", Qt::CaseInsensitive) ||
                      field.startsWith(u"B7", Qt::CaseInsensitive);
        }
        QVERIFY2(matched, QJsonDocument(row.toObject()).toJson().constData());
    }
}

QTEST_GUILESS_MAIN(tst_WatchE2E)
#include "tst_watche2e.moc"
