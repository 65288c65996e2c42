// The tag layout keyed by each aircraft's index in the frame's list decides
// exactly as when keyed by its id.
#include "ScopeTagLayout.h"

#include <QTest>
#include <cmath>

class tst_ScopeTagKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysDecideAsIDs_data();
    void keysDecideAsIDs();
    void ownBoxOnly_data();
    void ownBoxOnly();
    void resetForgetsBoxes();
};

namespace {
const QPointF center(300, 300);
constexpr double radius = 200;
} // namespace

void tst_ScopeTagKeys::keysDecideAsIDs_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spacing"); // between neighbours on the jittered grid
    QTest::addColumn<bool>("someAdmitted");
    QTest::newRow("sparse: tags fill up") << 60 << 52.0 << true;
    QTest::newRow("crowded: all blocked") << 400 << 17.0 << false;
    QTest::newRow("packed: boxes on top of each other") << 300 << 6.0 << true;
}

// Every query of a frame, in the order the aircraft layer asks them, gives the
// same answer from a layout keyed by index as from one keyed by id.
void tst_ScopeTagKeys::keysDecideAsIDs()
{
    QFETCH(int, count);
    QFETCH(double, spacing);
    QFETCH(bool, someAdmitted);
    ScopeTagLayout byKey(center, radius, QRectF(0, 0, 600, 600));
    ScopeTagLayout byID(center, radius, QRectF(0, 0, 600, 600));
    QList<QPointF> points;
    const int perRow = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        // A grid over the disc and past its rim, jittered, with some points repeated.
        const QPointF p = i % 19 == 7 && i > 0
                              ? points.last()
                              : QPointF(center.x() - perRow * spacing / 2 + (i % perRow) * spacing +
                                            (i * 7 % 11) * 0.37,
                                        center.y() - perRow * spacing / 2 + (i / perRow) * spacing +
                                            (i * 5 % 13) * 0.41);
        points.append(p);
        byKey.addAircraft(i, p);
        byID.addAircraft(QString::number(i), p);
    }
    const QRectF followed = ScopeTagLayout::tagRect(points[count / 3], 70, center, radius);
    byKey.reserveFollowedTag(followed);
    byID.reserveFollowedTag(followed);

    int admitted = 0;
    int dropped = 0;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(i);
        const QString where = QStringLiteral("aircraft %1").arg(i);
        QCOMPARE(byKey.certainlyBlocked(i, points[i]), byID.certainlyBlocked(id, points[i]));
        const bool certain = byKey.certainlyDropped(i, points[i]);
        QVERIFY2(certain == byID.certainlyDropped(id, points[i]), qPrintable(where));
        // Certainly dropped means: the narrowest tag is dropped on both sides.
        const QPointF &p = points[i];
        ScopeTagLayout trial = byKey;
        QVERIFY2(certain == (!trial.admit(i, QRectF(p.x() + 11, p.y() - 12, 12, 24)) &&
                             !trial.admit(i, QRectF(p.x() - 11 - 12, p.y() - 12, 12, 24))),
                 qPrintable(where));
        dropped += certain;
        const double width = 30 + (i % 5) * 17;
        const QRectF rect = ScopeTagLayout::tagRect(points[i], width, center, radius);
        const bool taken = byKey.admit(i, rect);
        QVERIFY2(taken == byID.admit(id, rect), qPrintable(where));
        QVERIFY2(!(certain && taken), qPrintable(where));
        admitted += taken;
    }
    QCOMPARE(byKey.tagCount(), byID.tagCount());
    QCOMPARE(admitted > 0, someAdmitted);
    QVERIFY(dropped > 0);
}

void tst_ScopeTagKeys::ownBoxOnly_data()
{
    // Aircraft "A" and "B" at (300, 300) and (330, 300) (boxes 292…308 and
    // 322…338); the rectangle covers both boxes.
    QTest::addColumn<QStringList>("ids"); // of the two aircraft
    QTest::addColumn<QString>("asking");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("the other box blocks") << QStringList{u"A"_qs, u"B"_qs} << u"A"_qs << false;
    QTest::newRow("two boxes of one id: its own")
        << QStringList{u"A"_qs, u"A"_qs} << u"A"_qs << true;
    QTest::newRow("an id without a box: every box blocks")
        << QStringList{u"A"_qs, u"A"_qs} << u"Z"_qs << false;
}

void tst_ScopeTagKeys::ownBoxOnly()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, asking);
    QFETCH(bool, admitted);
    const QRectF rect(295, 290, 40, 24);
    ScopeTagLayout byID(center, radius);
    byID.addAircraft(ids[0], QPointF(300, 300));
    byID.addAircraft(ids[1], QPointF(330, 300));
    QCOMPARE(byID.admit(asking, rect), admitted);

    // The same with keys: equal ids as one key, an unknown id as a key no box has.
    const auto keyOf = [&](const QString &id) { return int(ids.indexOf(id)); };
    ScopeTagLayout byKey(center, radius);
    byKey.addAircraft(keyOf(ids[0]), QPointF(300, 300));
    byKey.addAircraft(keyOf(ids[1]), QPointF(330, 300));
    QCOMPARE(byKey.admit(ids.contains(asking) ? keyOf(asking) : 99, rect), admitted);
}

// One layout serves every frame: the boxes and tags of the last frame are gone.
void tst_ScopeTagKeys::resetForgetsBoxes()
{
    ScopeTagLayout layout(center, radius);
    layout.addAircraft(u"A"_qs, QPointF(300, 300));
    layout.addAircraft(u"B"_qs, QPointF(330, 300));
    const QRectF rect(295, 290, 40, 24);
    QVERIFY(!layout.admit(u"A"_qs, rect));
    layout.reset(center, radius);
    QVERIFY(layout.admit(u"A"_qs, rect)); // B's box went with its frame

    layout.reset(center, radius);
    layout.addAircraft(0, QPointF(330, 300));
    QVERIFY(!layout.admit(1, rect));
    QVERIFY(layout.admit(0, rect));
}

QTEST_GUILESS_MAIN(tst_ScopeTagKeys)
#include "tst_scopetagkeys.moc"
