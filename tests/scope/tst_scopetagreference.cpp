// The tag layout decides exactly as a plain one that looks at every box and
// every tag for each question, over frames of many kinds: dense and sparse
// traffic, aircraft near and past the rim, boxes on top of each other, edges
// that touch exactly, the followed and alert tags reserved first, keys by
// index and by (repeated) id, points that are not numbers.
#include "RadarProjection.h"
#include "ScopeTagLayout.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace {

// Every rule in its plainest form: a linear look at every box and every tag.
class ReferenceLayout
{
public:
    ReferenceLayout(QPointF center, double radius) : m_center(center), m_radius(radius) {}

    void addAircraft(int key, QPointF p) { m_boxes.push_back({key, p}); }
    void reserve(const QRectF &tagRect) { m_tags.push_back(tagRect.adjusted(-4, -3, 4, 3)); }

    bool dropped(int key, const QRectF &rect) const
    {
        if (m_count >= ScopeTagLayout::maxTags)
            return true;
        const double limit = m_radius - 5;
        if (!(limit >= 0) ||
            !(ScopeGeometry::farthestCornerSquared(rect.left(), rect.top(), rect.right(),
                                                   rect.bottom(), m_center) <= limit * limit))
            return true;
        const QRectF grown = rect.adjusted(-3, -2, 3, 2);
        for (const QRectF &taken : m_tags) {
            if (taken.left() < grown.right() && grown.left() < taken.right() &&
                taken.top() < grown.bottom() && grown.top() < taken.bottom())
                return true;
        }
        return blockedByBoxes(key, rect);
    }

    bool blockedByBoxes(int key, const QRectF &rect) const
    {
        for (const Box &box : m_boxes) {
            const double x = box.point.x();
            const double y = box.point.y();
            if (box.key != key && x - 8 < rect.right() && rect.left() < x + 8 &&
                y - 8 < rect.bottom() && rect.top() < y + 8)
                return true;
        }
        return false;
    }

    bool admit(int key, const QRectF &rect)
    {
        if (dropped(key, rect))
            return false;
        m_tags.push_back(rect.adjusted(-3, -2, 3, 2));
        ++m_count;
        return true;
    }

    int count() const { return m_count; }

private:
    struct Box
    {
        int key;
        QPointF point;
    };
    QPointF m_center;
    double m_radius;
    std::vector<Box> m_boxes;
    std::vector<QRectF> m_tags;
    int m_count = 0;
};

QRectF narrowest(QPointF p, bool right)
{
    return right ? QRectF(p.x() + 11, p.y() - 12, 12, ScopeTagLayout::tagHeight)
                 : QRectF(p.x() - 11 - 12, p.y() - 12, 12, ScopeTagLayout::tagHeight);
}

enum class Spread { disc, rim, lattice, pile };
enum class Keys { index, id, repeatedID };

} // namespace

class tst_ScopeTagReference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decidesAsReference_data();
    void decidesAsReference();
    void narrowestOrdinaryTag_data();
    void narrowestOrdinaryTag();
};

void tst_ScopeTagReference::decidesAsReference_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("spread");
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("alerts");     // alert tags reserved after the followed one
    QTest::addColumn<QSizeF>("canvas");  // the scope's disc is centred in it
    QTest::addColumn<bool>("oddPoints"); // some points not numbers, or far away

    const QSizeF window(1120, 750);
    const auto row = [&](const char *name, int count, Spread spread, Keys keys, int alerts,
                         QSizeF canvas = QSizeF(1120, 750), bool odd = false) {
        QTest::newRow(name) << count << int(spread) << int(keys) << alerts << canvas << odd;
    };
    row("sparse: tags fill up to the cap", 80, Spread::disc, Keys::index, 0);
    row("sparse with alert tags", 120, Spread::disc, Keys::index, 6);
    row("moderate", 500, Spread::disc, Keys::index, 2);
    row("dense: nearly all blocked", 1500, Spread::disc, Keys::index, 3);
    row("very dense: none admitted", 4000, Spread::disc, Keys::index, 0);
    row("near the rim", 300, Spread::rim, Keys::index, 2);
    row("edges touching exactly", 400, Spread::lattice, Keys::index, 2);
    row("boxes on top of each other", 300, Spread::pile, Keys::index, 1);
    row("keyed by id", 500, Spread::disc, Keys::id, 2);
    row("ids repeated: boxes share keys", 500, Spread::disc, Keys::repeatedID, 2);
    row("ids repeated on a lattice", 400, Spread::lattice, Keys::repeatedID, 0);
    row("points not numbers or far away", 600, Spread::disc, Keys::index, 2, window, true);
    row("small scope", 20, Spread::disc, Keys::index, 1, QSizeF(320, 260));
    row("huge canvas", 800, Spread::disc, Keys::index, 2, QSizeF(9000, 6000));
}

// Frames as the aircraft layer asks them: every box first, the followed and
// alert tags reserved, then for each aircraft in order the pre-checks and the
// tag of its width on its side. Every answer matches the reference's; one
// layout serves all frames of a row.
void tst_ScopeTagReference::decidesAsReference()
{
    QFETCH(int, count);
    QFETCH(int, spread);
    QFETCH(int, keys);
    QFETCH(int, alerts);
    QFETCH(QSizeF, canvas);
    QFETCH(bool, oddPoints);

    const ScopeGeometry geometry = ScopeGeometry::forSize(canvas);
    const QPointF center = geometry.centerPt;
    const double radius = geometry.radiusPx;
    ScopeTagLayout layout(QPointF(), 0);
    std::mt19937 random(uint(count * 31 + spread * 7 + keys));
    std::uniform_real_distribution<double> unit(0, 1);
    int admittedInAll = 0;
    int droppedInAll = 0;

    for (int frame = 0; frame < 6; ++frame) {
        layout.reset(center, radius, QRectF(QPointF(0, 0), canvas));
        ReferenceLayout reference(center, radius);
        std::vector<QPointF> points;
        std::vector<int> pointKeys;
        for (int i = 0; i < count; ++i) {
            QPointF p;
            const double angle = unit(random) * 2 * M_PI;
            switch (Spread(spread)) {
            case Spread::disc: {
                const double r = radius * 1.02 * std::sqrt(unit(random));
                p = center + QPointF(r * std::cos(angle), r * std::sin(angle));
                break;
            }
            case Spread::rim: {
                const double r = radius - 40 + 70 * unit(random);
                p = center + QPointF(r * std::cos(angle), r * std::sin(angle));
                break;
            }
            case Spread::lattice: // whole points: offsets of exactly 3, 31 and 20 occur
                p = center + QPointF(std::floor(unit(random) * 160) - 80,
                                     std::floor(unit(random) * 120) - 60);
                break;
            case Spread::pile: // few places, many boxes on each
                p = center + QPointF(std::floor(unit(random) * 6) * 13.5 - 40,
                                     std::floor(unit(random) * 5) * 9.25 - 20);
                break;
            }
            if (oddPoints && i % 37 == 5) {
                constexpr double nan = std::numeric_limits<double>::quiet_NaN();
                constexpr double inf = std::numeric_limits<double>::infinity();
                const QPointF odd[] = {
                    {nan, 100}, {100, nan}, {inf, 200}, {-1e9, 300}, {400, 1e12}};
                p = odd[(i / 37) % 5];
            }
            points.push_back(p);
            int key = i;
            if (Keys(keys) == Keys::repeatedID)
                key = i % 5 == 3 ? int(random() % uint(i + 1)) : i;
            pointKeys.push_back(key);
            if (Keys(keys) == Keys::index)
                layout.addAircraft(key, p);
            else
                layout.addAircraft(QString::number(key), p);
        }
        // The keys the id layout gave: each id's first index among the boxes.
        std::vector<int> keyOfPoint(static_cast<size_t>(count));
        std::map<int, int> firstIndex;
        for (int i = 0; i < count; ++i) {
            keyOfPoint[size_t(i)] = firstIndex.try_emplace(pointKeys[size_t(i)], i).first->second;
            reference.addAircraft(keyOfPoint[size_t(i)], points[size_t(i)]);
        }

        const int followed = count / 3;
        const auto reserve = [&](int i, double width) {
            const QRectF rect = ScopeTagLayout::tagRect(points[size_t(i)], width, center, radius);
            layout.reserveFollowedTag(rect);
            reference.reserve(rect);
        };
        reserve(followed, 90);
        for (int a = 0; a < alerts; ++a)
            reserve((followed + 1 + a * 17) % count, 70 + 11 * a);

        for (int i = 0; i < count; ++i) {
            if (i == followed)
                continue;
            const QPointF p = points[size_t(i)];
            const int key = keyOfPoint[size_t(i)];
            const auto ask = [&](auto &&question) {
                return Keys(keys) == Keys::index ? question(key)
                                                 : question(QString::number(pointKeys[size_t(i)]));
            };
            const QString where = QStringLiteral("frame %1, aircraft %2 at (%3, %4)")
                                      .arg(frame)
                                      .arg(i)
                                      .arg(p.x())
                                      .arg(p.y());
            // The pre-checks: the narrowest tag is dropped on both sides.
            const bool dropped = ask([&](const auto &k) { return layout.certainlyDropped(k, p); });
            QVERIFY2(dropped == (reference.dropped(key, narrowest(p, true)) &&
                                 reference.dropped(key, narrowest(p, false))),
                     qPrintable(where));
            if (!layout.isFull()) {
                const bool blocked =
                    ask([&](const auto &k) { return layout.certainlyBlocked(k, p); });
                QVERIFY2(blocked == (reference.blockedByBoxes(key, narrowest(p, true)) &&
                                     reference.blockedByBoxes(key, narrowest(p, false))),
                         qPrintable(where));
            }
            droppedInAll += dropped;
            // The pre-check for ordinary tags: at least as strong, and true
            // only when a tag of any ordinary width is dropped.
            constexpr double narrowestOrdinary = ScopeTagLayout::minOrdinaryTagWidth;
            const bool ordinaryDropped =
                ask([&](const auto &k) { return layout.ordinaryTagDropped(k, p); });
            QVERIFY2(ordinaryDropped || !dropped, qPrintable(where));
            if (ordinaryDropped) {
                for (double width : {narrowestOrdinary, narrowestOrdinary + 37.3, 160.0}) {
                    const QRectF rect = ScopeTagLayout::tagRect(p, width, center, radius);
                    QVERIFY2(reference.dropped(key, rect), qPrintable(where));
                }
            }
            // The tag of its width on its side (now and then one narrower than
            // an ordinary tag), or now and then a rectangle anywhere near,
            // over its own box too.
            const bool ordinary = i % 7 != 2;
            const double width =
                ordinary ? narrowestOrdinary + 60 * unit(random) : 30 + 40 * unit(random);
            QRectF rect = ScopeTagLayout::tagRect(p, width, center, radius);
            const bool anywhere = i % 11 == 4;
            if (anywhere)
                rect = QRectF(p.x() - 40 + 60 * unit(random), p.y() - 30 + 40 * unit(random),
                              10 + 80 * unit(random), 4 + 30 * unit(random));
            const bool admitted = ask([&](const auto &k) { return layout.admit(k, rect); });
            QVERIFY2(admitted == reference.admit(key, rect), qPrintable(where));
            QVERIFY2(!(dropped && admitted && !anywhere), qPrintable(where));
            QVERIFY2(!(ordinaryDropped && admitted && ordinary && !anywhere), qPrintable(where));
        }
        QCOMPARE(layout.tagCount(), reference.count());
        admittedInAll += layout.tagCount();
    }
    // Each row reaches both answers (but where every tag is blocked).
    QCOMPARE(admittedInAll > 0, count < 4000);
    QVERIFY(droppedInAll > 0);
}

void tst_ScopeTagReference::narrowestOrdinaryTag_data()
{
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<bool>("narrowest");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("on the ground, knots, no type") << QString() << 0.0 << 0.0 << false << true;
    QTest::newRow("just below zero rounds to 0") << u"C172"_qs << -0.4 << 0.49 << false << true;
    QTest::newRow("miles per hour") << QString() << 0.0 << 0.0 << true << false;
    QTest::newRow("unknown numbers") << QString() << nan << nan << false << false;
    QTest::newRow("cruise") << u"B738"_qs << 36000.0 << 450.0 << false << false;
}

// No ordinary tag is narrower than minOrdinaryTagWidth, and the shortest are that wide.
void tst_ScopeTagReference::narrowestOrdinaryTag()
{
    QFETCH(QString, typeCode);
    QFETCH(double, altitude);
    QFETCH(double, speed);
    QFETCH(bool, mph);
    QFETCH(bool, narrowest);
    SmoothedAircraft a;
    a.editTexts().typeCode = typeCode;
    a.renderAltFt = altitude;
    a.renderSpeedKts = speed;
    const double width =
        ScopeTagLayout::ordinaryTagWidth(a, mph ? SpeedUnit::mph : SpeedUnit::knots);
    QVERIFY(width >= ScopeTagLayout::minOrdinaryTagWidth);
    QCOMPARE(width == ScopeTagLayout::minOrdinaryTagWidth, narrowest);
}

QTEST_GUILESS_MAIN(tst_ScopeTagReference)
#include "tst_scopetagreference.moc"
