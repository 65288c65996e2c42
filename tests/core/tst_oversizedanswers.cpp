// Answers as large as the body cap allows, read on several threads at once:
// the memory the parsing took is given back afterwards (the resident size,
// read from /proc/self/status, falls back under 300 MB), and the cap on
// aircraft keeps the ones nearest the centre.

#include "AdsbV2Parser.h"
#include "FeedLimits.h"
#include "FlightFeedService.h"
#include "GeoMath.h"
#include "LiveAircraftMerge.h"
#include "Sanitizers.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr double centerLat = 47.0;
constexpr double centerLon = 8.0;

// `count` airborne aircraft on a spiral around the centre, the k-th about
// k × 250 / count miles out, in shuffled order; close to the body cap.
QByteArray crowdedAnswer(int count)
{
    QByteArray body;
    body.reserve(count * 160);
    body += R"({"ac":[)";
    for (int i = 0; i < count; ++i) {
        const int k = int((qint64(i) * 7919) % count);
        const double miles = 1.0 + 249.0 * k / count;
        const double bearing = k * 2.399963;
        const double lat = centerLat + miles / 69.0 * std::cos(bearing);
        const double lon = centerLon + miles / 69.0 * std::sin(bearing) / std::cos(0.82);
        body += R"({"hex":")" + QByteArray::number(0xA00000 + k, 16) + R"(","lat":)" +
                QByteArray::number(lat, 'f', 5) + R"(,"lon":)" + QByteArray::number(lon, 'f', 5) +
                R"(,"alt_baro":31000,"gs":450,"track":12,"flight":"TST)" +
                QByteArray::number(k % 10000) + R"(","t":"A320","category":"A3","pad":")" +
                QByteArray(20, 'p') + R"("},)";
    }
    body.chop(1);
    return body + "]}";
}

qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

class tst_OversizedAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crowdedAnswerKeepsTheNearestAndGivesMemoryBack();
};

void tst_OversizedAnswers::crowdedAnswerKeepsTheNearestAndGivesMemoryBack()
{
    if (!QFile::exists(QStringLiteral("/proc/self/status")))
        QSKIP("no /proc on this system");
#ifdef NIMBREL_ASAN
    // AddressSanitizer's allocator holds freed memory in quarantine, so the
    // resident size says nothing about what the parsers give back.
    QSKIP("resident memory is not meaningful under AddressSanitizer");
#endif
    constexpr int count = 190000;
    const QByteArray body = crowdedAnswer(count);
    QVERIFY(body.size() < FlightFeedService::maxBodyBytes);
    QVERIFY(body.size() > 25 * 1024 * 1024);

    const qint64 before = statusKiB("VmRSS");

    // Read on as many threads as the pool has, twice each, as a run of polls would.
    QList<QFuture<qsizetype>> reads;
    for (int i = 0; i < 2 * QThreadPool::globalInstance()->maxThreadCount(); ++i)
        reads.append(
            QtConcurrent::run([&body] { return Feeds::parseADSBv2JSON(body, 100).size(); }));
    for (QFuture<qsizetype> &read : reads)
        QCOMPARE(read.result(), qsizetype(count));
    LiveFeedResult result;
    result.observations = Feeds::nearestFirstCapped(Feeds::parseADSBv2JSON(body, 100), centerLat,
                                                    centerLon, Feeds::maxAircraftPerAnswer);

    // At most the cap, and exactly the nearest ones: everything kept is
    // nearer than everything left out of a full spiral.
    QCOMPARE(result.observations.size(), Feeds::maxAircraftPerAnswer);
    double farthest = 0;
    for (const LiveAircraftObservation &obs : std::as_const(result.observations))
        farthest =
            std::max(farthest, GeoMath::distanceMiles(centerLat, centerLon, obs.lat, obs.lon));
    const double spacing = 249.0 / count;
    QVERIFY2(farthest < 1.0 + spacing * Feeds::maxAircraftPerAnswer * 1.05 + 2,
             qPrintable(QString::number(farthest)));
    result = {};

    const qint64 peak = statusKiB("VmHWM");
    QTRY_VERIFY_WITH_TIMEOUT(statusKiB("VmRSS") < 300 * 1024, 60000);
    qInfo("resident: %lld MiB before, peak %lld MiB, %lld MiB after", before / 1024, peak / 1024,
          statusKiB("VmRSS") / 1024);
}

QTEST_GUILESS_MAIN(tst_OversizedAnswers)
#include "tst_oversizedanswers.moc"
