// Cost of resolving one aircraft's type, as done for every aircraft of every
// poll. The baseline is a bare QHash<QString, int> lookup of the same codes:
// the catalog should stay within a small factor of it.
#include "AircraftCatalog.h"

#include <QHash>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// A poll's worth of type codes as feeds send them: mostly table hits, some
// unlisted designators, some lower-case or padded.
QStringList pollCodes()
{
    return {
        QStringLiteral("B738"), QStringLiteral("A320"), QStringLiteral("A21N"),
        QStringLiteral("B77W"), QStringLiteral("E75L"), QStringLiteral("C172"),
        QStringLiteral("CRJ9"), QStringLiteral("A359"), QStringLiteral("B38M"),
        QStringLiteral("DH8D"), QStringLiteral("PC12"), QStringLiteral("EC35"),
        QStringLiteral("B789"), QStringLiteral("A388"), QStringLiteral("SR22"),
        QStringLiteral("C56X"),
    };
}

QStringList fallbackCodes()
{
    return {
        QStringLiteral("DHC6"),   QStringLiteral("R44X"), QStringLiteral("B747"),
        QStringLiteral(" b738 "), QStringLiteral("XX12"), QStringLiteral("C337"),
        QStringLiteral("MI8"),    QStringLiteral("a20x"),
    };
}

void BM_baselineHashLookup(benchmark::State &state)
{
    const QStringList codes = pollCodes();
    QHash<QString, int> hash;
    for (int i = 0; i < codes.size(); ++i)
        hash.insert(codes.at(i), i);
    qsizetype index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hash.value(codes.at(index)));
        index = (index + 1) % codes.size();
    }
}
BENCHMARK(BM_baselineHashLookup);

void BM_resolveTableHit(benchmark::State &state)
{
    const QStringList codes = pollCodes();
    const std::optional<QString> category = QStringLiteral("A3");
    qsizetype index = 0;
    for (auto _ : state) {
        AircraftTypeInfo info = AircraftCatalog::resolve(codes.at(index), category);
        benchmark::DoNotOptimize(info);
        index = (index + 1) % codes.size();
    }
}
BENCHMARK(BM_resolveTableHit);

void BM_resolveFallback(benchmark::State &state)
{
    const QStringList codes = fallbackCodes();
    const std::optional<QString> category = QStringLiteral("A1");
    qsizetype index = 0;
    for (auto _ : state) {
        AircraftTypeInfo info = AircraftCatalog::resolve(codes.at(index), category);
        benchmark::DoNotOptimize(info);
        index = (index + 1) % codes.size();
    }
}
BENCHMARK(BM_resolveFallback);

} // namespace

BENCHMARK_MAIN();
