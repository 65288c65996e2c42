/*
 * Checks the NumberText helpers against tables of inputs: fixed-decimal formatting, rounding to a
 * 64-bit integer half away from zero, parsing a double from bytes, and counting user-perceived
 * characters. Qt Test runs each test slot once per row built by the _data slot of the same name,
 * fetching the columns by name. Rows marked invalid expect an empty optional, and their value
 * column is never compared.
 */
#include "NumberText.h"

#include <QTest>
#include <cmath>
#include <limits>

class tst_NumberText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixed_data();
    void fixed();
    void rounded_data();
    void rounded();
    void parseDouble_data();
    void parseDouble();
    void graphemeCount_data();
    void graphemeCount();
};

void tst_NumberText::fixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // Exact binary ties go to the even digit, as printf rounds them.
    QTest::newRow("tie 12.25 to even") << 12.25 << 1 << u"12.2"_qs;
    QTest::newRow("tie 12.75 to even") << 12.75 << 1 << u"12.8"_qs;
    QTest::newRow("tie 250.5 kt to even") << 250.5 << 0 << u"250"_qs;
    QTest::newRow("tie 251.5 to even") << 251.5 << 0 << u"252"_qs;
    QTest::newRow("tie 37.0625 at three") << 37.0625 << 3 << u"37.062"_qs;
    // 0.15 is stored just below the half: it rounds down, not by ties.
    QTest::newRow("not a tie 0.15") << 0.15 << 1 << u"0.1"_qs;
    // -0.5 ties to the even 0 but keeps its sign, so the text is "-0".
    QTest::newRow("negative tie") << -0.5 << 0 << u"-0"_qs;
    QTest::newRow("four decimals") << -122.37482 << 4 << u"-122.3748"_qs;
    // Fixed notation writes out every integer digit rather than switching to an exponent.
    QTest::newRow("huge") << 1e20 << 1 << u"100000000000000000000.0"_qs;
    // Non-finite values come out as lowercase text, whatever the decimal count.
    QTest::newRow("nan") << std::nan("") << 1 << u"nan"_qs;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 1 << u"-inf"_qs;
}

void tst_NumberText::fixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(NumberText::fixed(value, decimals), text);
}

void tst_NumberText::rounded_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("rounded");
    // Unlike fixed(), a half here goes away from zero: 2.5 gives 3 and -2.5 gives -3.
    QTest::newRow("half up") << 2.5 << true << qint64(3);
    QTest::newRow("half away below zero") << -2.5 << true << qint64(-3);
    QTest::newRow("just under half") << 2.4999999 << true << qint64(2);
    // This is the largest double below 2^63, so it still fits in qint64; 2^63 itself is one past
    // qint64's maximum and must be rejected.
    QTest::newRow("largest below 2^63")
        << 9223372036854774784.0 << true << qint64(9223372036854774784LL);
    QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0);
    QTest::newRow("nan") << std::nan("") << false << qint64(0);
}

void tst_NumberText::rounded()
{
    QFETCH(double, value);
    QFETCH(bool, valid);
    QFETCH(qint64, rounded);
    const auto result = NumberText::roundedHalfAwayFromZero(value);
    QCOMPARE(result.has_value(), valid);
    // The rounded column is only checked when a value came back.
    if (valid)
        QCOMPARE(*result, rounded);
}

void tst_NumberText::parseDouble_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << QByteArray("37.6198") << true << 37.6198;
    QTest::newRow("exponent") << QByteArray("-1.5e2") << true << -150.0;
    // The whole input must be a number: the comma leaves ",6" unread, so the parse fails, just as
    // "mi" does in the next row.
    QTest::newRow("comma is not a point") << QByteArray("37,6") << false << 0.0;
    QTest::newRow("trailing text") << QByteArray("12mi") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    // Four bytes with a NUL after "12"; the view passes the length, so parsing sees the bytes
    // after the NUL and fails on them.
    QTest::newRow("inner NUL") << QByteArray("12\0"
                                             "3",
                                             4)
                               << false << 0.0;
}

void tst_NumberText::parseDouble()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // Whatever the process locale says, a point is the separator.
    const QByteArray saved = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const auto result =
        NumberText::parseDouble(std::string_view(text.constData(), size_t(text.size())));
    setlocale(LC_NUMERIC, saved.constData());
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

void tst_NumberText::graphemeCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("ascii") << u"SFO"_qs << qsizetype(3);
    // The combining accent joins the e, so three UTF-16 units count as two.
    QTest::newRow("combining accent") << u"Ze\u0301"_qs << qsizetype(2);
    // The emoji takes a surrogate pair of two UTF-16 units but counts once.
    QTest::newRow("surrogate pair") << u"\U0001F6E9X"_qs << qsizetype(2);
    QTest::newRow("empty") << QString() << qsizetype(0);
}

void tst_NumberText::graphemeCount()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QCOMPARE(NumberText::graphemeCount(text), count);
}

QTEST_APPLESS_MAIN(tst_NumberText)
#include "tst_numbertext.moc"
