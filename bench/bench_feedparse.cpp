// One large poll (about 1,500 aircraft in each of the two live formats, built
// from the shapes of the recorded real answers): parsing both bodies and
// merging them, against a plain QJsonDocument::fromJson of the same bytes.
//
// BM_PollParseMerge_vs_QJsonDocument reports the ratio directly:
// ratio = (our parse + merge) / (QJsonDocument parse alone); below 1 is the goal.
// BM_PollParseMerge_vs_Simdjson: the same against simdjson's own DOM parse of
// the same bytes, the floor of any reader built on it.
// BM_CrowdedMerge_vs_Parse: 100,000 ADS-B aircraft and 100,000 zone-feed
// flights without an address, half of them flying alongside one of the
// aircraft: ratio = (parse + merge) / (parse alone) of the same bytes; the
// merge grows about linearly, so the ratio stays near 1.

#include "AdsbV2Parser.h"
#include "LiveAircraftMerge.h"
#include "ZoneFeedParser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <chrono>
#include <simdjson.h>
#include <string>

namespace {

constexpr int flightsPerFormat = 1500;
constexpr double centerLat = 40.6413;
constexpr double centerLon = -73.7781;
constexpr double radiusMiles = 250;

QByteArray readFixture(const char *relative)
{
    QFile file(QStringLiteral(NIMBREL_FIXTURES_DIR "/") + QLatin1StringView(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", relative);
    return file.readAll();
}

QString hexOf(int i)
{
    return QStringLiteral("%1").arg(0xa00000 + i * 7, 6, 16, QLatin1Char('0'));
}

struct Poll
{
    QByteArray adsb;
    QByteArray fr24;
};

// ADS-B: the 716 aircraft of the recorded KJFK answer, repeated with fresh
// addresses and shifted positions. Zone feed: arrays shaped like the recorded
// 19-element flights; two in three share an address with an ADS-B aircraft,
// one in twenty has no address.
Poll buildPoll()
{
    QRandomGenerator random(7);
    const QJsonObject recorded =
        QJsonDocument::fromJson(readFixture("adsb-v2/adsblol-point-kjfk-250nm-716ac-full.json"))
            .object();
    const QJsonArray recordedAircraft = recorded.value(QLatin1StringView("ac")).toArray();

    QJsonArray aircraft;
    QList<QPair<double, double>> positions;
    for (int i = 0; i < flightsPerFormat; ++i) {
        QJsonObject ac = recordedAircraft.at(i % recordedAircraft.size()).toObject();
        if (ac.value(QLatin1StringView("alt_baro")).isString())
            ac.insert(QLatin1StringView("alt_baro"), 1000 + i * 20);
        const double lat = centerLat + random.bounded(6.0) - 3.0;
        const double lon = centerLon + random.bounded(8.0) - 4.0;
        positions.append({lat, lon});
        ac.insert(QLatin1StringView("hex"), hexOf(i));
        ac.insert(QLatin1StringView("lat"), lat);
        ac.insert(QLatin1StringView("lon"), lon);
        aircraft.append(ac);
    }
    QJsonObject adsb = recorded;
    adsb.insert(QLatin1StringView("ac"), aircraft);
    adsb.insert(QLatin1StringView("total"), aircraft.size());

    QByteArray fr24 = R"({"full_count":15134,"version":4)";
    for (int i = 0; i < flightsPerFormat; ++i) {
        const bool shared = i % 3 != 0;
        const bool addressless = i % 20 == 7;
        const auto [lat, lon] = shared ? positions.at(i)
                                       : QPair<double, double>{centerLat + random.bounded(6.0) - 3,
                                                               centerLon + random.bounded(8.0) - 4};
        const QString hex = addressless ? QString()
                            : shared    ? hexOf(i).toUpper()
                                        : hexOf(100000 + i).toUpper();
        const int altitude = 1000 + i * 20;
        fr24 += ",\n\"" + QByteArray::number(0x1f9e0000 + i, 16) + "\":[\"" + hex.toLatin1() +
                "\"," + QByteArray::number(lat, 'f', 4) + "," + QByteArray::number(lon, 'f', 4) +
                "," + QByteArray::number(i % 360) + "," + QByteArray::number(altitude) + "," +
                QByteArray::number(200 + i % 250) +
                ",\"4065\",\"F-KJFK1\",\"A321\",\"TC-JRB\",1551115772,\"LYS\",\"IST\",\"TK" +
                QByteArray::number(i) + "\",0," + QByteArray::number(i % 2 ? 896 : -640) +
                ",\"THY" + QByteArray::number(i) + "\",0,\"THY\"]";
    }
    fr24 +=
        R"(,"stats":{"total":{"ads-b":11771,"mlat":1342,"faa":1039,"flarm":10,"estimated":703},"visible":{"ads-b":1500,"mlat":0,"faa":0,"flarm":0,"estimated":0}}})";

    return Poll{QJsonDocument(adsb).toJson(QJsonDocument::Compact), fr24};
}

const Poll &poll()
{
    static const Poll built = buildPoll();
    return built;
}

qsizetype parseAndMerge(const Poll &p)
{
    const auto adsb = Feeds::parseADSBv2JSON(p.adsb, 1000);
    const auto fr24 = Feeds::parseFR24FeedJSON(p.fr24, 1000);
    const auto merged =
        Feeds::mergeFeeds(fr24, adsb, centerLat, centerLon, Feeds::liveMaxMiles(radiusMiles));
    return merged.size();
}

qsizetype qjsonParse(const Poll &p)
{
    const QJsonDocument adsb = QJsonDocument::fromJson(p.adsb);
    const QJsonDocument fr24 = QJsonDocument::fromJson(p.fr24);
    return adsb.object().size() + fr24.object().size();
}

void BM_Baseline_QJsonDocumentFromJson(benchmark::State &state)
{
    const Poll &p = poll();
    for (auto _ : state)
        benchmark::DoNotOptimize(qjsonParse(p));
    state.SetBytesProcessed(state.iterations() * (p.adsb.size() + p.fr24.size()));
}

void BM_ParseADSBv2(benchmark::State &state)
{
    const Poll &p = poll();
    for (auto _ : state)
        benchmark::DoNotOptimize(Feeds::parseADSBv2JSON(p.adsb, 1000));
    state.SetBytesProcessed(state.iterations() * p.adsb.size());
}

void BM_ParseFR24Feed(benchmark::State &state)
{
    const Poll &p = poll();
    for (auto _ : state)
        benchmark::DoNotOptimize(Feeds::parseFR24FeedJSON(p.fr24, 1000));
    state.SetBytesProcessed(state.iterations() * p.fr24.size());
}

void BM_ParseAndMerge(benchmark::State &state)
{
    const Poll &p = poll();
    qsizetype merged = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(merged = parseAndMerge(p));
    state.SetBytesProcessed(state.iterations() * (p.adsb.size() + p.fr24.size()));
    state.counters["merged"] = double(merged);
}

// Runs both workloads alternately in one loop, so that their ratio is measured
// under the same conditions; reports each one's mean milliseconds (as ours_ms
// and `baselineCounter`) and the ratio ours / baseline.
template<typename Ours, typename Baseline>
void interleaved(benchmark::State &state, const char *baselineCounter, Ours &&ours,
                 Baseline &&baseline)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTotal{};
    Clock::duration baselineTotal{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(ours());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(baseline());
        const auto t2 = Clock::now();
        oursTotal += t1 - t0;
        baselineTotal += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(oursTotal).count() / n;
    state.counters[baselineCounter] =
        std::chrono::duration<double, std::milli>(baselineTotal).count() / n;
    state.counters["ratio"] = double(oursTotal.count()) / double(baselineTotal.count());
}

void BM_PollParseMerge_vs_QJsonDocument(benchmark::State &state)
{
    const Poll &p = poll();
    interleaved(
        state, "qjson_ms", [&p] { return parseAndMerge(p); }, [&p] { return qjsonParse(p); });
    state.counters["body_kB"] = double(p.adsb.size() + p.fr24.size()) / 1024.0;
}

qsizetype simdjsonParse(const Poll &p)
{
    static simdjson::dom::parser parser;
    qsizetype members = 0;
    for (const QByteArray *body : {&p.adsb, &p.fr24}) {
        // simdjson reads past the end: parse from a padded copy, as the readers do.
        static std::string padded;
        padded.assign(body->constData(), size_t(body->size()));
        padded.append(simdjson::SIMDJSON_PADDING, '\0');
        simdjson::dom::element root;
        if (!parser.parse(padded.data(), size_t(body->size()), false).get(root))
            members += qsizetype(root.get_object().size());
    }
    return members;
}

void BM_PollParseMerge_vs_Simdjson(benchmark::State &state)
{
    const Poll &p = poll();
    interleaved(
        state, "simdjson_ms", [&p] { return parseAndMerge(p); }, [&p] { return simdjsonParse(p); });
}

// 100,000 + 100,000 records within 250 miles of the centre; every other
// zone-feed flight is 0.2 miles and 100 feet from an ADS-B aircraft.
const Poll &crowdedPoll()
{
    static const Poll built = [] {
        constexpr int count = 100000;
        QRandomGenerator random(11);
        QByteArray adsb = R"({"ac":[)";
        QByteArray fr24 = R"({"full_count":1,"version":4,)";
        for (int i = 0; i < count; ++i) {
            const double lat = centerLat + random.bounded(6.0) - 3.0;
            const double lon = centerLon + random.bounded(8.0) - 4.0;
            const double altitude = 1000 + random.bounded(40000);
            adsb += R"({"hex":")" + QByteArray::number(0x100000 + i, 16) + R"(","lat":)" +
                    QByteArray::number(lat, 'f', 5) + R"(,"lon":)" +
                    QByteArray::number(lon, 'f', 5) + R"(,"alt_baro":)" +
                    QByteArray::number(altitude, 'f', 0) + R"(,"gs":400,"track":90},)";
            const bool alongside = i % 2 == 0;
            const double flat = alongside ? lat + 0.003 : centerLat + random.bounded(6.0) - 3.0;
            const double flon = alongside ? lon : centerLon + random.bounded(8.0) - 4.0;
            fr24 += "\"k" + QByteArray::number(i) + R"(":["",)" + QByteArray::number(flat, 'f', 5) +
                    ',' + QByteArray::number(flon, 'f', 5) + ",90," +
                    QByteArray::number(altitude + 100, 'f', 0) +
                    R"(,400,"1234","F","A320","N1",0,"JFK","LAX","AA1",0,0,"AAL1",0,"AAL"],)";
        }
        adsb.chop(1);
        fr24.chop(1);
        return Poll{adsb + "]}", fr24 + "}"};
    }();
    return built;
}

void BM_CrowdedMerge_vs_Parse(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const Poll &p = crowdedPoll();
    Clock::duration ours{};
    Clock::duration baseline{};
    qsizetype merged = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto adsb = Feeds::parseADSBv2JSON(p.adsb, 1000);
        const auto fr24 = Feeds::parseFR24FeedJSON(p.fr24, 1000);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(
            merged = Feeds::mergeFeeds(fr24, adsb, centerLat, centerLon, 1000).size());
        const auto t2 = Clock::now();
        baseline += t1 - t0;
        ours += t2 - t0;
    }
    const double n = double(state.iterations());
    state.counters["parse_ms"] = std::chrono::duration<double, std::milli>(baseline).count() / n;
    state.counters["parse_merge_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    state.counters["ratio"] = double(ours.count()) / double(baseline.count());
    state.counters["merged"] = double(merged);
}

} // namespace

BENCHMARK(BM_Baseline_QJsonDocumentFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseADSBv2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFR24Feed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollParseMerge_vs_QJsonDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollParseMerge_vs_Simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedMerge_vs_Parse)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
