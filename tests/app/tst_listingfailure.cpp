// `--list` when memory runs out while an answer is read: the run of the real
// entry point ends with a message on standard error and status 1, never with
// a silent wait. This program runs itself as the child: there every request
// for a block of 16 MiB or more fails, as it would on a machine out of
// memory, and the simulator's answer just under the size cap needs one.
#include "FeedSimulator.h"
#include "NimbrelMain.h"
#include "Sanitizers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr char childVariable[] = "NIMBREL_TEST_LARGE_BLOCKS_FAIL";
std::atomic<bool> largeBlocksFail{false};
[[maybe_unused]] constexpr std::size_t largeBlockBytes = std::size_t(16) << 20;

} // namespace

#ifndef NIMBREL_ASAN
// AddressSanitizer brings its own; the test is skipped there.
void *operator new(std::size_t size)
{
    if (largeBlocksFail.load(std::memory_order_relaxed) && size >= largeBlockBytes)
        throw std::bad_alloc();
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
#endif

class tst_ListingFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outOfMemoryWhileReadingEndsTheListing_data();
    void outOfMemoryWhileReadingEndsTheListing();
};

void tst_ListingFailure::outOfMemoryWhileReadingEndsTheListing_data()
{
    QTest::addColumn<QString>("endpoint"); // the one answering just under the size cap
    QTest::addColumn<int>("asked");        // which the simulator counts
    QTest::newRow("ADS-B aggregator") << u"primary"_qs << int(FeedSimEndpoint::primaryADSB);
    QTest::newRow("zone feed") << u"zone"_qs << int(FeedSimEndpoint::zoneFeed);
}

void tst_ListingFailure::outOfMemoryWhileReadingEndsTheListing()
{
#ifdef NIMBREL_ASAN
    QSKIP("AddressSanitizer provides the allocation functions");
#endif
    QFETCH(QString, endpoint);
    QFETCH(int, asked);
    FeedSimConfig config;
    QVERIFY(config.faults.addFromText(endpoint + u":nearcap"_qs));
    FeedSimulator sim(config);
    QVERIFY(sim.start() != 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), u"1"_qs);
    child.setProcessEnvironment(environment);
    const QStringList arguments{u"--list"_qs, u"--feeds"_qs, sim.baseUrl(), u"--lat"_qs, u"47.6"_qs,
                                u"--lon"_qs,  u"-122.3"_qs,  u"-r"_qs,      u"30"_qs};
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForStarted(10000));
    QVERIFY2(child.waitForFinished(120000), "the listing never ended");
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(err.contains("nimbrel: --list failed: std::bad_alloc"), err.constData());
    QCOMPARE(child.exitCode(), 1);
    QVERIFY(child.readAllStandardOutput().isEmpty());
    QVERIFY(sim.requestCount(FeedSimEndpoint(asked)) >= 1);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        largeBlocksFail = true;
        return NimbrelMain::main(argc, argv);
    }
    QCoreApplication app(argc, argv);
    tst_ListingFailure test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listingfailure.moc"
