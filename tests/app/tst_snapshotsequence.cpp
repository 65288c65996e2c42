/*
 * Checks the two choices SnapshotSequence makes from a list of visible aircraft: which one to
 * follow, and which helicopter comes first. The tests build PositionedAircraft from compact
 * strings through aircraft() and list(), filling only the id, fr24 key, route, altitude and
 * silhouette. List order is kept, and the rows treat earlier entries as nearer.
 */
#include "SnapshotSequence.h"

#include <QTest>
#include <optional>

using OptString = std::optional<QString>;
Q_DECLARE_METATYPE(OptString)

namespace {

// One aircraft of a visible list: "id:fr24:origin-destination:altitude:h",
// fields empty when absent, fr24 "-" for a key that is present but empty, and
// a trailing "h" for a helicopter.
PositionedAircraft aircraft(const QString &text)
{
    // QStringList::value returns an empty string past the end, so a short text such as "A" leaves
    // the later fields blank.
    const QStringList f = text.split(u':');
    PositionedAircraft p;
    p.aircraft.editTexts().id = f.value(0);
    // A key written as "-" is set to an empty string, so it is present but empty; an empty field
    // leaves fr24Id unset, and the choice treats the two cases differently.
    if (f.value(1) == u"-")
        p.aircraft.editTexts().fr24Id = QString();
    else if (!f.value(1).isEmpty())
        p.aircraft.editTexts().fr24Id = f.value(1);
    // "SFO-" gives an empty destination, and no route leaves both ends empty.
    const QStringList route = f.value(2).split(u'-');
    p.aircraft.editTexts().originIATA = route.value(0);
    p.aircraft.editTexts().destinationIATA = route.value(1);
    // An empty altitude field converts to 0.
    p.aircraft.renderAltFt = f.value(3).toDouble();
    if (f.value(4) == u"h")
        p.aircraft.silhouette = AircraftSilhouette::helicopter;
    return p;
}

QList<PositionedAircraft> list(const QStringList &texts)
{
    QList<PositionedAircraft> result;
    for (const QString &text : texts)
        result.append(aircraft(text));
    return result;
}

} // namespace

class tst_SnapshotSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chooseFollowTarget_data();
    void chooseFollowTarget();
    void firstHelicopter_data();
    void firstHelicopter();
};

void tst_SnapshotSequence::chooseFollowTarget_data()
{
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<OptString>("expected");

    QTest::newRow("empty") << QStringList{} << OptString();
    // When no aircraft has a key, the first one is followed.
    QTest::newRow("only the first without keys")
        << QStringList{u"A:::9000"_qs, u"B:::9000"_qs} << OptString(u"A"_qs);
    QTest::newRow("first with a key beats a nearer one without")
        << QStringList{u"A:::9000"_qs, u"B:k1::100"_qs} << OptString(u"B"_qs);
    QTest::newRow("an empty key counts as a key")
        << QStringList{u"A:::9000"_qs, u"B:-::100"_qs} << OptString(u"B"_qs);
    // An aircraft with a key, a full route and more than 2500 ft outranks an earlier one that has
    // only a key.
    QTest::newRow("routed and high wins over nearer keyed")
        << QStringList{u"A:k1::9000"_qs, u"B:k2:SFO-JFK:9000"_qs} << OptString(u"B"_qs);
    // The altitude test is strictly above 2500: at 2500 the first keyed aircraft is chosen, while
    // 2501 qualifies.
    QTest::newRow("2500 ft exactly is not high enough")
        << QStringList{u"A:k1::100"_qs, u"B:k2:SFO-JFK:2500"_qs} << OptString(u"A"_qs);
    QTest::newRow("2501 ft is") << QStringList{u"A:k1::100"_qs, u"B:k2:SFO-JFK:2501"_qs}
                                << OptString(u"B"_qs);
    QTest::newRow("a route needs both ends")
        << QStringList{u"A:k1::100"_qs, u"B:k2:SFO-:9000"_qs} << OptString(u"A"_qs);
    // B's route and altitude do not help without a key, so C, the first keyed aircraft, wins over
    // A.
    QTest::newRow("a route without a key does not count")
        << QStringList{u"A:::100"_qs, u"B::SFO-JFK:9000"_qs, u"C:k3::100"_qs} << OptString(u"C"_qs);
}

void tst_SnapshotSequence::chooseFollowTarget()
{
    QFETCH(QStringList, visible);
    QFETCH(OptString, expected);
    QCOMPARE(SnapshotSequence::chooseFollowTarget(list(visible)), expected);
}

void tst_SnapshotSequence::firstHelicopter_data()
{
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<OptString>("expected");

    QTest::newRow("empty") << QStringList{} << OptString();
    QTest::newRow("none") << QStringList{u"A:::100"_qs} << OptString();
    // The first helicopter in list order is returned, not a later one.
    QTest::newRow("nearest helicopter")
        << QStringList{u"A:::100"_qs, u"H1:::100:h"_qs, u"H2:::100:h"_qs} << OptString(u"H1"_qs);
}

void tst_SnapshotSequence::firstHelicopter()
{
    QFETCH(QStringList, visible);
    QFETCH(OptString, expected);
    QCOMPARE(SnapshotSequence::firstHelicopter(list(visible)), expected);
}

QTEST_APPLESS_MAIN(tst_SnapshotSequence)
#include "tst_snapshotsequence.moc"
