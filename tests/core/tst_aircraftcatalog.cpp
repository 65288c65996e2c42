/*
 * Unit tests for AircraftCatalog, which maps a feed's type code, category, description and
 * callsign to an AircraftTypeInfo holding a code, a display name and a silhouette. Some tests read
 * the static table through AircraftCatalog::detail: its row and helicopter-prefix counts, the key
 * format, how rows are grouped and ordered, and that every key resolves to its own row. Others
 * drive AircraftCatalog::resolve through data-driven cases that fix the order of precedence: table
 * row, then helicopter prefix, then category or type pattern, then fallback. The last tests check
 * that the callsign never changes the result and that code and name are never empty or padded.
 */
#include "AircraftCatalog.h"
#include "RecordStrings.h"

#include <QSet>
#include <QStringList>
#include <QTest>
#include <optional>
#include <thread>
#include <vector>

using S = AircraftSilhouette;
using OptString = std::optional<QString>;

// Both types must be registered as metatypes so that QTest::addColumn and QFETCH can carry them
// through QVariant in the data-driven tests.
Q_DECLARE_METATYPE(OptString)
Q_DECLARE_METATYPE(S::Value)

namespace {

// Stands for an absent feed field, which is distinct from text(u""), an empty string that is
// present.
OptString none()
{
    return std::nullopt;
}

// Builds a present field from a UTF-16 literal, so that non-ASCII cases such as "ÅÄÖ1" keep their
// characters exactly.
OptString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// Silhouettes are compared through rawValue, so QCOMPARE prints readable values when a check
// fails. Test data holds plain S::Value entries, which convert to S implicitly when passed here.
QString silhouetteName(S silhouette)
{
    return silhouette.rawValue();
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot ending in _data supplies the rows
// for the slot of the same name without that suffix.
class tst_AircraftCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First on purpose: the table is built lazily, so this is the first use.
    void concurrentFirstUseAgrees();

    void tableHasExactCounts();
    void tableKeysAreDesignators();
    void tableGroupsInListedOrder_data();
    void tableGroupsInListedOrder();
    void helicopterPrefixesInListedOrder();
    void irregularRows_data();
    void irregularRows();
    void patternRows_data();
    void patternRows();
    void everyRowResolvesToItself();
    void resolve_data();
    void resolve();
    void callsignTakesNoPart();
    void neverReturnsEmptyCodeOrName();
};

// Eight threads resolve every table key at the same moment, so that a race in the lazily built
// table would show up as a wrong or missing name in at least one thread's list.
void tst_AircraftCatalog::concurrentFirstUseAgrees()
{
    // The rows are read once on the main thread, and every worker then reads the same list by
    // reference without modifying it.
    const auto rows = AircraftCatalog::detail::tableRows();
    constexpr int threadCount = 8;
    // Each thread appends only to its own slot names[i]. The vector is sized before any thread
    // starts and never grows, so the lists need no locking.
    std::vector<QStringList> names(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // The lambda captures i by value, so each thread keeps its own index even as the loop
        // variable moves on.
        threads.emplace_back([&names, &rows, i] {
            for (const auto &row : rows)
                names[i].append(AircraftCatalog::resolve(row.code.toString()).fullName);
        });
    }
    // All threads are joined before any comparison is made. This keeps QCOMPARE on the test thread
    // and reads each list only after its writer has finished.
    for (std::thread &thread : threads)
        thread.join();

    // The expected list holds the row names in table order, which is the order in which every
    // worker resolved them.
    QStringList expected;
    for (const auto &row : rows)
        expected.append(row.fullName.toString());
    // Every thread's list must equal the table's names exactly, in the same order, with no entry
    // skipped or altered.
    for (const QStringList &seen : names)
        QCOMPARE(seen, expected);
}

void tst_AircraftCatalog::tableHasExactCounts()
{
    // 321 equals the sum of the group counts in tableGroupsInListedOrder_data:
    // 65+21+25+33+59+41+56+7+14.
    QCOMPARE(AircraftCatalog::detail::tableRows().size(), std::size_t(321));
    // Distinct keys: a duplicated literal row would shrink the built table.
    QCOMPARE(AircraftCatalog::detail::tableSize(), qsizetype(321));

    // The helicopter prefix list must hold 83 entries, and the QSet below proves that no prefix is
    // repeated, since a duplicate would leave fewer than 83 distinct values.
    const auto prefixes = AircraftCatalog::detail::helicopterPrefixes();
    QCOMPARE(prefixes.size(), std::size_t(83));
    QSet<QString> distinct;
    for (QStringView prefix : prefixes)
        distinct.insert(prefix.toString());
    QCOMPARE(distinct.size(), qsizetype(83));
}

// Each key must be two to four characters long and use only A–Z and 0–9, which fits codes such as
// "P8" and "B738". Each name must be non-empty and have no leading or trailing whitespace.
void tst_AircraftCatalog::tableKeysAreDesignators()
{
    for (const auto &row : AircraftCatalog::detail::tableRows()) {
        const QString key = row.code.toString();
        // The key is passed as the failure message, so a failing run names the offending row.
        QVERIFY2(key.size() >= 2 && key.size() <= 4, qPrintable(key));
        for (QChar ch : key) {
            // Only upper-case letters are accepted, because resolve upper-cases its input before
            // the lookup, as everyRowResolvesToItself shows. A lower-case key could therefore
            // never be matched.
            const bool upperAlnum = (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9');
            QVERIFY2(upperAlnum, qPrintable(key));
        }
        const QString name = row.fullName.toString();
        QVERIFY2(!name.isEmpty(), qPrintable(key));
        // A name that is empty or padded would break the trimmed, non-empty result that
        // neverReturnsEmptyCodeOrName expects from resolve.
        QCOMPARE(name, name.trimmed());
    }
}

// Each row lists one silhouette group: its expected size and its keys in table order, separated by
// single spaces. The count guards the literal itself, because a key dropped from the string would
// otherwise shift the whole comparison unnoticed.
void tst_AircraftCatalog::tableGroupsInListedOrder_data()
{
    // Columns must be added in the same order in which values are streamed into each newRow below.
    QTest::addColumn<S::Value>("silhouette");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("keys");

    // Helicopter rows end with HELI, the same code that resolve returns for a bare A7 category
    // with no type code.
    QTest::newRow("helicopter")
        << S::helicopter << 65
        << QStringLiteral(
               "R22 R44 R66 EC20 EC30 EC35 EC45 EC55 EC75 H160 AS50 AS55 AS65 AS32 EC25 BK17 BO10 "
               "B06 B06T B206 B212 B222 B230 B407 B412 B427 B429 B430 B505 UH1 AH1 S58T S61 S64 "
               "S70 H60 UH60 MH60 SH60 S76 S92 H53 H53S H47 CH47 AH64 A109 A119 A139 A169 A189 "
               "AW09 EH10 NH90 MD52 MD60 EXPL H500 H269 G2CA EN28 EN48 KMAX V22 HELI");
    QTest::newRow("heavyQuad") << S::heavyQuad << 21
                               << QStringLiteral(
                                      "A388 B742 B744 B748 BLCF A342 A343 A345 A346 B703 K35R E3TF "
                                      "C17 C5M B52 IL76 AN12 B462 B463 RJ85 RJ1H");
    QTest::newRow("widebody")
        << S::widebody << 25
        << QStringLiteral("B772 B77L B773 B77W B778 B779 B788 B789 B78X B762 B763 B764 KC46 A306 "
                          "A3ST A310 A332 A333 A337 A338 A339 A359 A35K MD11 DC10");
    QTest::newRow("narrowbody")
        << S::narrowbody << 33
        << QStringLiteral(
               "B732 B733 B734 B735 B736 B737 B738 B739 B37M B38M B39M B3XM P8 B752 B753 B712 A318 "
               "A319 A19N A320 A20N A321 A21N BCS1 BCS3 E190 E195 E290 E295 MD82 MD83 MD88 MD90");
    QTest::newRow("regionalBizJet")
        << S::regionalBizJet << 59
        << QStringLiteral(
               "E170 E75S E75L E135 E145 CRJ1 CRJ2 CRJ7 CRJ9 CRJX GLF4 GLF5 GLF6 GA5C GA6C GA7C "
               "G280 GLEX GL5T GL6T GL7T CL30 CL35 CL60 LJ35 LJ45 LJ60 LJ75 C25A C25B C25C C25M "
               "C510 C525 C550 C560 C56X C680 C68A C700 C750 E50P E55P E545 E550 PC24 HDJT SF50 "
               "EA50 FA50 FA7X FA8X F900 F2TH H25B PRM1 BE40 ASTR GALX");
    QTest::newRow("turboprop")
        << S::turboprop << 41
        << QStringLiteral("DH8A DH8B DH8C DH8D AT45 AT46 AT72 AT75 AT76 SF34 SB20 E120 JS32 JS41 "
                          "SW4 B190 BE9L BE20 BE30 B350 P180 MU2 C441 C208 PC12 TBM7 TBM8 TBM9 "
                          "EPIC KODI C130 C30J P3 E2 A400 C295 CN35 C402 M600 P212 T6");
    QTest::newRow("lightProp")
        << S::lightProp << 56
        << QStringLiteral("C150 C152 C162 C170 C172 C177 C180 C182 C185 C206 C210 C310 C340 C414 "
                          "C421 SR20 SR22 S22T PA18 P28A P28B P28R PA28 PA32 PA34 PA44 PA46 DA20 "
                          "DA40 DA42 DA62 BE33 BE35 BE36 BE55 BE58 BE76 M20P M20T RV4 RV6 RV7 RV8 "
                          "RV9 RV10 RV12 RV14 BL8 CH7A HUSK G115 TB20 AA5 P208 P06T ICON");
    QTest::newRow("glider") << S::glider << 7
                            << QStringLiteral("GLID DISC VENT DUOD ASK2 ASW2 DG80");
    QTest::newRow("fighter") << S::fighter << 14
                             << QStringLiteral(
                                    "T38 T45 F15 F16 F18 F18S F22 F35 A10 EUFI RAFL HAWK L39 ATAC");
}

// The rows come grouped by silhouette, groups in the order above, keys in the
// listed order within each group.
void tst_AircraftCatalog::tableGroupsInListedOrder()
{
    // QFETCH reads the current data row's column by name and type. The type must match what
    // addColumn declared.
    QFETCH(S::Value, silhouette);
    QFETCH(int, count);
    QFETCH(QString, keys);

    // Splitting on single spaces relies on the literals having no double or trailing spaces. One
    // would yield an empty key and make the count check fail.
    const QStringList expected = keys.split(u' ');
    QCOMPARE(expected.size(), count);

    QStringList actual;
    // Filtering by silhouette checks membership and relative order. It alone would not catch a row
    // of another group sitting between two rows of this group.
    for (const auto &row : AircraftCatalog::detail::tableRows()) {
        if (row.silhouette == silhouette)
            actual.append(row.code.toString());
    }
    QCOMPARE(actual, expected);

    // Contiguous: the group's first key is followed directly by the rest.
    const auto rows = AircraftCatalog::detail::tableRows();
    std::size_t first = 0;
    // The scan finds the group's first key. If that key is missing, first ends at rows.size() and
    // the bound check below fails, so the indexing loop never goes out of range.
    while (first < rows.size() && rows[first].code != expected.first())
        ++first;
    // Together with the filtered comparison above, this proves that the group occupies exactly
    // count consecutive rows starting at its first key. For example, helicopter needs 65 rows from
    // R22 onward.
    QVERIFY(first + std::size_t(count) <= rows.size());
    for (int i = 0; i < count; ++i)
        QCOMPARE(rows[first + std::size_t(i)].code.toString(), expected.at(i));
}

// Helicopter prefixes must appear in exactly this order. They include four-character entries such
// as B525 and A109 as well as three-character ones such as EC2.
void tst_AircraftCatalog::helicopterPrefixesInListedOrder()
{
    // The expected list is split on single spaces, so it must hold 83 entries to agree with
    // tableHasExactCounts.
    const QStringList expected =
        QStringLiteral("EC2 EC3 EC4 EC5 EC7 AS3 AS5 AS6 H12 H13 H14 H16 H17 B06 B20 B21 B22 B23 "
                       "B40 B41 B42 B43 B47 B50 B525 R22 R44 R66 S55 S58 S61 S64 S70 S76 S92 H47 "
                       "CH4 H50 H53 H60 UH6 MH6 SH6 HH6 AH1 AH6 UH1 A109 A119 A129 A139 A149 A169 "
                       "A189 AW09 AW1 MD5 MD6 MD9 EXPL NOTR H269 G2CA CABR EN28 EN48 EXEC KMAX KA2 "
                       "KA3 KA5 MI8 MI17 MI24 MI26 NH90 LYNX PUMA GAZL ALOU BK17 BO10 V22")
            .split(u' ');
    QStringList actual;
    for (QStringView prefix : AircraftCatalog::detail::helicopterPrefixes())
        actual.append(prefix.toString());
    QCOMPARE(actual, expected);
}

// These rows pin down names that do not follow a simple manufacturer-plus-model pattern, and
// silhouettes that might not be guessed from the code. Examples are M600, T6 and P212 as turboprop
// rather than lightProp, and several codes sharing one name.
void tst_AircraftCatalog::irregularRows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<S::Value>("silhouette");

    QTest::newRow("EC20") << QStringLiteral("EC20") << QStringLiteral("Airbus H120 Colibri")
                          << S::helicopter;
    QTest::newRow("AS50") << QStringLiteral("AS50") << QStringLiteral("Airbus H125 Ecureuil")
                          << S::helicopter;
    QTest::newRow("BO10") << QStringLiteral("BO10") << QStringLiteral("MBB Bo 105")
                          << S::helicopter;
    // B06 and B206 resolve to the same name, as do H60 and UH60, H47 and CH47, and E75S and E75L.
    // Each code keeps its own code in the result.
    QTest::newRow("B06") << QStringLiteral("B06") << QStringLiteral("Bell 206 JetRanger")
                         << S::helicopter;
    QTest::newRow("B206") << QStringLiteral("B206") << QStringLiteral("Bell 206 JetRanger")
                          << S::helicopter;
    QTest::newRow("S58T") << QStringLiteral("S58T") << QStringLiteral("Sikorsky S-58T")
                          << S::helicopter;
    QTest::newRow("H60") << QStringLiteral("H60") << QStringLiteral("Sikorsky UH-60 Black Hawk")
                         << S::helicopter;
    QTest::newRow("UH60") << QStringLiteral("UH60") << QStringLiteral("Sikorsky UH-60 Black Hawk")
                          << S::helicopter;
    QTest::newRow("H47") << QStringLiteral("H47") << QStringLiteral("Boeing CH-47 Chinook")
                         << S::helicopter;
    QTest::newRow("CH47") << QStringLiteral("CH47") << QStringLiteral("Boeing CH-47 Chinook")
                          << S::helicopter;
    QTest::newRow("AW09") << QStringLiteral("AW09") << QStringLiteral("Leonardo AW09")
                          << S::helicopter;
    QTest::newRow("EH10") << QStringLiteral("EH10") << QStringLiteral("Leonardo AW101 Merlin")
                          << S::helicopter;
    QTest::newRow("EXPL") << QStringLiteral("EXPL") << QStringLiteral("MD 902 Explorer")
                          << S::helicopter;
    QTest::newRow("H500") << QStringLiteral("H500") << QStringLiteral("MD 500 Defender")
                          << S::helicopter;
    QTest::newRow("H269") << QStringLiteral("H269") << QStringLiteral("Schweizer 300C")
                          << S::helicopter;
    QTest::newRow("G2CA") << QStringLiteral("G2CA") << QStringLiteral("Guimbal Cabri G2")
                          << S::helicopter;
    QTest::newRow("EN28") << QStringLiteral("EN28") << QStringLiteral("Enstrom 280FX")
                          << S::helicopter;
    QTest::newRow("EN48") << QStringLiteral("EN48") << QStringLiteral("Enstrom 480B")
                          << S::helicopter;
    QTest::newRow("KMAX") << QStringLiteral("KMAX") << QStringLiteral("Kaman K-MAX")
                          << S::helicopter;
    QTest::newRow("V22") << QStringLiteral("V22") << QStringLiteral("Bell Boeing V-22 Osprey")
                         << S::helicopter;
    QTest::newRow("HELI") << QStringLiteral("HELI") << QStringLiteral("Helicopter")
                          << S::helicopter;
    QTest::newRow("BLCF") << QStringLiteral("BLCF") << QStringLiteral("Boeing 747 Dreamlifter")
                          << S::heavyQuad;
    QTest::newRow("B703") << QStringLiteral("B703") << QStringLiteral("Boeing KC-135 / 707")
                          << S::heavyQuad;
    QTest::newRow("K35R") << QStringLiteral("K35R") << QStringLiteral("Boeing KC-135R Stratotanker")
                          << S::heavyQuad;
    QTest::newRow("E3TF") << QStringLiteral("E3TF") << QStringLiteral("Boeing E-3 Sentry AWACS")
                          << S::heavyQuad;
    QTest::newRow("IL76") << QStringLiteral("IL76") << QStringLiteral("Ilyushin Il-76")
                          << S::heavyQuad;
    QTest::newRow("AN12") << QStringLiteral("AN12") << QStringLiteral("Antonov An-124 Ruslan")
                          << S::heavyQuad;
    QTest::newRow("B462") << QStringLiteral("B462") << QStringLiteral("BAe 146-200")
                          << S::heavyQuad;
    QTest::newRow("B463") << QStringLiteral("B463") << QStringLiteral("BAe 146-300")
                          << S::heavyQuad;
    QTest::newRow("RJ85") << QStringLiteral("RJ85") << QStringLiteral("Avro RJ85") << S::heavyQuad;
    QTest::newRow("RJ1H") << QStringLiteral("RJ1H") << QStringLiteral("Avro RJ100") << S::heavyQuad;
    QTest::newRow("B77L") << QStringLiteral("B77L") << QStringLiteral("Boeing 777-200LR / 777F")
                          << S::widebody;
    QTest::newRow("KC46") << QStringLiteral("KC46") << QStringLiteral("Boeing KC-46A Pegasus")
                          << S::widebody;
    QTest::newRow("A3ST") << QStringLiteral("A3ST") << QStringLiteral("Airbus A300-600ST Beluga")
                          << S::widebody;
    QTest::newRow("A337") << QStringLiteral("A337") << QStringLiteral("Airbus BelugaXL")
                          << S::widebody;
    QTest::newRow("MD11") << QStringLiteral("MD11") << QStringLiteral("McDonnell Douglas MD-11F")
                          << S::widebody;
    QTest::newRow("B739") << QStringLiteral("B739") << QStringLiteral("Boeing 737-900ER")
                          << S::narrowbody;
    QTest::newRow("P8") << QStringLiteral("P8") << QStringLiteral("Boeing P-8A Poseidon")
                        << S::narrowbody;
    QTest::newRow("BCS1") << QStringLiteral("BCS1") << QStringLiteral("Airbus A220-100")
                          << S::narrowbody;
    QTest::newRow("BCS3") << QStringLiteral("BCS3") << QStringLiteral("Airbus A220-300")
                          << S::narrowbody;
    QTest::newRow("E170") << QStringLiteral("E170") << QStringLiteral("Embraer E170")
                          << S::regionalBizJet;
    QTest::newRow("E75S") << QStringLiteral("E75S") << QStringLiteral("Embraer E175")
                          << S::regionalBizJet;
    QTest::newRow("E75L") << QStringLiteral("E75L") << QStringLiteral("Embraer E175")
                          << S::regionalBizJet;
    QTest::newRow("GLF4") << QStringLiteral("GLF4") << QStringLiteral("Gulfstream G-IV")
                          << S::regionalBizJet;
    QTest::newRow("HDJT") << QStringLiteral("HDJT") << QStringLiteral("HondaJet HA-420")
                          << S::regionalBizJet;
    QTest::newRow("EA50") << QStringLiteral("EA50") << QStringLiteral("Eclipse 500")
                          << S::regionalBizJet;
    QTest::newRow("H25B") << QStringLiteral("H25B") << QStringLiteral("Hawker 800XP / 900XP")
                          << S::regionalBizJet;
    QTest::newRow("BE40") << QStringLiteral("BE40") << QStringLiteral("Beechjet 400A")
                          << S::regionalBizJet;
    QTest::newRow("ASTR") << QStringLiteral("ASTR") << QStringLiteral("Gulfstream G100 Astra")
                          << S::regionalBizJet;
    QTest::newRow("GALX") << QStringLiteral("GALX") << QStringLiteral("Gulfstream G200")
                          << S::regionalBizJet;
    QTest::newRow("SW4") << QStringLiteral("SW4")
                         << QStringLiteral("Fairchild Swearingen Metroliner") << S::turboprop;
    QTest::newRow("TBM9") << QStringLiteral("TBM9") << QStringLiteral("Daher TBM 900/940/960")
                          << S::turboprop;
    QTest::newRow("EPIC") << QStringLiteral("EPIC") << QStringLiteral("Epic E1000") << S::turboprop;
    QTest::newRow("E2") << QStringLiteral("E2") << QStringLiteral("Northrop Grumman E-2 Hawkeye")
                        << S::turboprop;
    QTest::newRow("A400") << QStringLiteral("A400") << QStringLiteral("Airbus A400M Atlas")
                          << S::turboprop;
    QTest::newRow("C295") << QStringLiteral("C295") << QStringLiteral("Airbus C-295")
                          << S::turboprop;
    QTest::newRow("CN35") << QStringLiteral("CN35") << QStringLiteral("CASA CN-235")
                          << S::turboprop;
    QTest::newRow("C402") << QStringLiteral("C402") << QStringLiteral("Cessna 402") << S::turboprop;
    QTest::newRow("P28A") << QStringLiteral("P28A")
                          << QStringLiteral("Piper PA-28 Cherokee / Archer") << S::lightProp;
    QTest::newRow("PA28") << QStringLiteral("PA28") << QStringLiteral("Piper PA-28 Cherokee")
                          << S::lightProp;
    QTest::newRow("PA46") << QStringLiteral("PA46") << QStringLiteral("Piper PA-46 Malibu / M350")
                          << S::lightProp;
    QTest::newRow("M600") << QStringLiteral("M600") << QStringLiteral("Piper M600") << S::turboprop;
    QTest::newRow("BL8") << QStringLiteral("BL8") << QStringLiteral("American Champion Decathlon")
                         << S::lightProp;
    QTest::newRow("CH7A") << QStringLiteral("CH7A") << QStringLiteral("American Champion Citabria")
                          << S::lightProp;
    QTest::newRow("HUSK") << QStringLiteral("HUSK") << QStringLiteral("Aviat Husky")
                          << S::lightProp;
    QTest::newRow("P212") << QStringLiteral("P212") << QStringLiteral("Tecnam P2012 Traveller")
                          << S::turboprop;
    QTest::newRow("ICON") << QStringLiteral("ICON") << QStringLiteral("ICON A5") << S::lightProp;
    QTest::newRow("GLID") << QStringLiteral("GLID") << QStringLiteral("Glider / Sailplane")
                          << S::glider;
    QTest::newRow("DG80") << QStringLiteral("DG80") << QStringLiteral("DG Flugzeugbau DG-800")
                          << S::glider;
    QTest::newRow("T6") << QStringLiteral("T6") << QStringLiteral("Beechcraft T-6 Texan II")
                        << S::turboprop;
    QTest::newRow("A10") << QStringLiteral("A10")
                         << QStringLiteral("Fairchild Republic A-10 Thunderbolt II") << S::fighter;
    QTest::newRow("EUFI") << QStringLiteral("EUFI") << QStringLiteral("Eurofighter Typhoon")
                          << S::fighter;
    QTest::newRow("RAFL") << QStringLiteral("RAFL") << QStringLiteral("Dassault Rafale")
                          << S::fighter;
    QTest::newRow("ATAC") << QStringLiteral("ATAC") << QStringLiteral("Hawker Hunter")
                          << S::fighter;
}

// Rows whose names users and other parts of the application rely on verbatim.
void tst_AircraftCatalog::irregularRows()
{
    // patternRows reuses this body, so the three columns must have the same names and types in
    // both data functions.
    QFETCH(QString, code);
    QFETCH(QString, fullName);
    QFETCH(S::Value, silhouette);

    // The single-argument overload is used here with an exact, already upper-case key.
    const AircraftTypeInfo info = AircraftCatalog::resolve(code);
    QCOMPARE(info.code, code);
    QCOMPARE(info.fullName, fullName);
    // Code, name and silhouette are each compared separately, so a failure shows which of the
    // three differs.
    QCOMPARE(silhouetteName(info.silhouette), silhouetteName(silhouette));
}

void tst_AircraftCatalog::patternRows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<S::Value>("silhouette");

    QTest::newRow("B738") << QStringLiteral("B738") << QStringLiteral("Boeing 737-800")
                          << S::narrowbody;
    QTest::newRow("A20N") << QStringLiteral("A20N") << QStringLiteral("Airbus A320neo")
                          << S::narrowbody;
    QTest::newRow("C172") << QStringLiteral("C172") << QStringLiteral("Cessna 172 Skyhawk")
                          << S::lightProp;
    QTest::newRow("R22") << QStringLiteral("R22") << QStringLiteral("Robinson R22")
                         << S::helicopter;
    QTest::newRow("FA7X") << QStringLiteral("FA7X") << QStringLiteral("Dassault Falcon 7X")
                          << S::regionalBizJet;
}

// The same checks as irregularRows are run over patternRows_data. QFETCH reads whichever data row
// is current, so calling the other slot directly works.
void tst_AircraftCatalog::patternRows()
{
    irregularRows();
}

// Every key, however a feed spells it, finds its own row: nothing shadows a
// row, and the row wins over any category or description.
void tst_AircraftCatalog::everyRowResolvesToItself()
{
    // Every key is given padded with space, tab and newline and in lower case, together with
    // category A7 and a description. The result must still be exactly the table row, which shows
    // that trimming and upper-casing happen before the lookup, and that the row outranks both the
    // helicopter category and the description.
    for (const auto &row : AircraftCatalog::detail::tableRows()) {
        const QString key = row.code.toString();
        // For "b738", for instance, the input is " \tb738\n ", and it must come back as code B738
        // with the name "Boeing 737-800".
        const QString spelled = QStringLiteral(" \t") + key.toLower() + QStringLiteral("\n ");
        // This is the overload that takes a category and a description. A7 would otherwise force a
        // helicopter result and a description would replace the name, so a matching row has to
        // override both.
        const AircraftTypeInfo info = AircraftCatalog::resolve(spelled, QStringLiteral("A7"),
                                                               QStringLiteral("Some description"));
        QCOMPARE(info.code, key);
        QCOMPARE(info.fullName, row.fullName.toString());
        QCOMPARE(silhouetteName(info.silhouette), silhouetteName(row.silhouette));
    }
}

// Each row gives the three optional inputs and the expected code, name and silhouette. The groups
// below show the order of precedence: table row, helicopter rule, glider category, type-code
// patterns, then category.
void tst_AircraftCatalog::resolve_data()
{
    QTest::addColumn<OptString>("typeCode");
    QTest::addColumn<OptString>("category");
    QTest::addColumn<OptString>("description");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<S::Value>("silhouette");

    // The lambda keeps each case on one line. Its argument order must match the six addColumn
    // calls above.
    auto row = [](const char *name, OptString type, OptString category, OptString description,
                  const char16_t *code, const char16_t *fullName, S::Value silhouette) {
        QTest::newRow(name) << type << category << description << QString::fromUtf16(code)
                            << QString::fromUtf16(fullName) << silhouette;
    };

    // Table
    row("lower case with spaces", text(u"  b738 \n"), none(), none(), u"B738", u"Boeing 737-800",
        S::narrowbody);
    // C172 is in the table, so A7 does not turn it into a helicopter, and the table name is kept.
    row("table before category A7", text(u"C172"), text(u"A7"), none(), u"C172",
        u"Cessna 172 Skyhawk", S::lightProp);
    // A listed code also keeps its table name when a description is present. The description is
    // used only when no table row matches.
    row("table before description", text(u"B738"), text(u"A1"), text(u"Piper Cub"), u"B738",
        u"Boeing 737-800", S::narrowbody);
    row("table glider", text(u"GLID"), none(), none(), u"GLID", u"Glider / Sailplane", S::glider);
    // B1 would otherwise make a glider, but the listed A388 keeps its heavyQuad row.
    row("table before glider category", text(u"A388"), text(u"B1"), none(), u"A388",
        u"Airbus A380-800", S::heavyQuad);

    // Helicopter
    row("A7 alone", none(), text(u"A7"), none(), u"HELI", u"Helicopter", S::helicopter);
    // A blank type code counts as absent, and the category is trimmed and compared without regard
    // to case, so " a7 " acts like A7.
    row("a7 lower case padded", text(u"  "), text(u" a7 "), none(), u"HELI", u"Helicopter",
        S::helicopter);
    // With no type code, A7 gives code HELI, and a description replaces the generic "Helicopter"
    // name.
    row("A7 with description", none(), text(u"A7"), text(u"Airbus H125"), u"HELI", u"Airbus H125",
        S::helicopter);
    // An unlisted type code with A7 keeps its own code, and the name takes the form "Helicopter
    // (CODE)".
    row("A7 unlisted type", text(u"ZZ99"), text(u"A7"), none(), u"ZZ99", u"Helicopter (ZZ99)",
        S::helicopter);
    // R44X is not a table key but starts with the listed prefix R44, so it is a helicopter even
    // without a category.
    row("prefix R44", text(u"R44X"), none(), none(), u"R44X", u"Helicopter (R44X)", S::helicopter);
    // A description replaces the generated "Helicopter (R44X)" name, but the code stays the input
    // code.
    row("prefix with description", text(u"R44X"), none(), text(u"Robinson R44 Clipper"), u"R44X",
        u"Robinson R44 Clipper", S::helicopter);
    // "mi8" is upper-cased to MI8, which matches prefix MI8. The helicopter result wins over
    // category A3, which alone gives a narrowbody jet.
    row("prefix beats jet category", text(u"mi8"), text(u"A3"), none(), u"MI8", u"Helicopter (MI8)",
        S::helicopter);
    // B525 is not a table key, but the whole code equals the four-character prefix B525, so it
    // resolves as a helicopter.
    row("four-letter prefix B525", text(u"B525"), none(), none(), u"B525", u"Helicopter (B525)",
        S::helicopter);
    // A matching helicopter prefix also outranks category B1, which on its own gives a glider.
    row("prefix beats glider category", text(u"EC2X"), text(u"B1"), none(), u"EC2X",
        u"Helicopter (EC2X)", S::helicopter);
    // V22B matches V22, the final entry of the prefix list.
    row("last prefix V22", text(u"V22B"), none(), none(), u"V22B", u"Helicopter (V22B)",
        S::helicopter);
    // XEC2 contains EC2 only after its first character. Prefixes must match at the start, so this
    // falls through to the default regionalBizJet with the code as its name.
    row("no prefix match inside", text(u"XEC2"), none(), none(), u"XEC2", u"XEC2",
        S::regionalBizJet);

    // Glider
    row("B1 alone", none(), text(u"B1"), none(), u"GLID", u"Glider", S::glider);
    // Category "b1" is matched without regard to case, and the description is trimmed before it
    // becomes the name.
    row("B1 with description", none(), text(u"b1"), text(u"  Schleicher ASK 13 "), u"GLID",
        u"Schleicher ASK 13", S::glider);
    // Unlike the A7 case, an unlisted type with B1 keeps its code but gets the plain name
    // "Glider", not "Glider (LS8)".
    row("B1 unlisted type", text(u"LS8"), text(u"B1"), none(), u"LS8", u"Glider", S::glider);

    // No type code, by category
    row("all absent", none(), none(), none(), u"ACFT", u"Aircraft", S::lightProp);
    // Empty strings behave like absent fields and give the ACFT / Aircraft / lightProp fallback.
    row("all empty", text(u""), text(u""), text(u""), u"ACFT", u"Aircraft", S::lightProp);
    // Fields made only of whitespace, including "\r\n", are trimmed to empty and also reach the
    // fallback.
    row("whitespace only", text(u" \t\n"), text(u"  "), text(u" \r\n "), u"ACFT", u"Aircraft",
        S::lightProp);
    // With no type code, A3 and A4 both give JET as a narrowbody, and "a3" is accepted in lower
    // case.
    row("a3 alone", none(), text(u"a3"), none(), u"JET", u"Jet Airliner", S::narrowbody);
    row("A4", none(), text(u"A4"), none(), u"JET", u"Jet Airliner", S::narrowbody);
    // A5 gives HVY as a widebody, not heavyQuad, because without a type code there is no evidence
    // of four engines.
    row("A5", none(), text(u"A5"), none(), u"HVY", u"Heavy Jet", S::widebody);
    row("A2", none(), text(u"A2"), none(), u"REG", u"Regional / Bizjet", S::regionalBizJet);
    // A6 maps to HPJ with the fighter silhouette.
    row("A6", none(), text(u"A6"), none(), u"HPJ", u"High-Perf Aircraft", S::fighter);
    row("A1", none(), text(u"A1"), none(), u"LGT", u"Light Aircraft", S::lightProp);
    // Only codes are upper-cased. The description keeps its own case when it becomes the name.
    row("A1 keeps description case", none(), text(u"A1"), text(u"piper cub"), u"LGT", u"piper cub",
        S::lightProp);
    row("A5 with description", none(), text(u"A5"), text(u"Boeing 777"), u"HVY", u"Boeing 777",
        S::widebody);
    // C1 is not a recognised category, so it is treated as having none.
    row("unknown category", none(), text(u"C1"), none(), u"ACFT", u"Aircraft", S::lightProp);
    // An unrecognised category still lets a description replace the name "Aircraft".
    row("unknown category with description", none(), text(u"A0"), text(u"Balloon"), u"ACFT",
        u"Balloon", S::lightProp);
    // A description alone changes only the name. The code and silhouette stay at the ACFT
    // fallback.
    row("description alone", none(), none(), text(u"Mystery"), u"ACFT", u"Mystery", S::lightProp);

    // Type code not in the table
    row("B747 heavy prefix", text(u"B747"), none(), none(), u"B747", u"B747", S::heavyQuad);
    // For unlisted codes the silhouette comes from the leading characters, and the name is the
    // code itself. Here B747 follows the 747 family to heavyQuad, while A38X and A34X follow the
    // A380 and A340 families.
    row("A38X heavy prefix", text(u"A38X"), none(), none(), u"A38X", u"A38X", S::heavyQuad);
    row("A34X heavy prefix", text(u"A34X"), none(), none(), u"A34X", u"A34X", S::heavyQuad);
    // B76X and A35X follow the 767 and A350 families to widebody. A20X, B3XX and B75X below follow
    // narrowbody families.
    row("B76X wide prefix", text(u"B76X"), none(), none(), u"B76X", u"B76X", S::widebody);
    row("A35X wide prefix", text(u"A35X"), none(), none(), u"A35X", u"A35X", S::widebody);
    row("A20X narrow prefix", text(u"A20X"), none(), none(), u"A20X", u"A20X", S::narrowbody);
    row("B3XX narrow prefix", text(u"B3XX"), none(), none(), u"B3XX", u"B3XX", S::narrowbody);
    row("B75X narrow prefix", text(u"B75X"), none(), none(), u"B75X", u"B75X", S::narrowbody);
    // A matching type pattern outranks the category: B74X stays heavyQuad although A6 alone would
    // give a fighter.
    row("type prefix before category", text(u"B74X"), text(u"A6"), none(), u"B74X", u"B74X",
        S::heavyQuad);
    // An unlisted code with no recognised pattern and no category defaults to regionalBizJet, not
    // to the lightProp that ACFT uses.
    row("DHC6 no category", text(u"DHC6"), none(), none(), u"DHC6", u"DHC6", S::regionalBizJet);
    // The lower-case code is upper-cased to DHC6, and the description becomes the name.
    row("DHC6 with description", text(u"dhc6"), none(), text(u"DHC-6 Twin Otter"), u"DHC6",
        u"DHC-6 Twin Otter", S::regionalBizJet);
    // C337 gets the regionalBizJet default, although C310 and C340 are lightProp table rows. The
    // light-aircraft patterns therefore do not cover every code beginning with C3.
    row("C337 is not light", text(u"C337"), none(), none(), u"C337", u"C337", S::regionalBizJet);
    // BE9T and PA24 are unlisted but are given lightProp by their leading characters.
    row("BE9T light prefix", text(u"BE9T"), none(), none(), u"BE9T", u"BE9T", S::lightProp);
    row("PA24 light prefix", text(u"PA24"), none(), none(), u"PA24", u"PA24", S::lightProp);
    // A recognised category outranks the light patterns: C1XX with A3 gives narrowbody instead of
    // lightProp.
    row("category before light prefix", text(u"C1XX"), text(u"A3"), none(), u"C1XX", u"C1XX",
        S::narrowbody);
    // For an unlisted code that matches no pattern, the category decides: A6 gives fighter, A5
    // widebody, A4 narrowbody and A2 regionalBizJet.
    row("XX12 A6", text(u"XX12"), text(u"A6"), none(), u"XX12", u"XX12", S::fighter);
    // A1 sets no silhouette for an unlisted type code. The result is the regionalBizJet default,
    // whereas A1 with no type code at all gives lightProp.
    row("XX12 A1 has no test", text(u"XX12"), text(u"A1"), none(), u"XX12", u"XX12",
        S::regionalBizJet);
    row("XX12 A5", text(u"XX12"), text(u"A5"), none(), u"XX12", u"XX12", S::widebody);
    row("XX12 A4", text(u"XX12"), text(u"a4"), none(), u"XX12", u"XX12", S::narrowbody);
    row("XX12 A2", text(u"XX12"), text(u"A2"), none(), u"XX12", u"XX12", S::regionalBizJet);
    // A7 still turns an unlisted code into a helicopter, with the name "Helicopter (XX12)".
    row("XX12 A7 is helicopter", text(u"XX12"), text(u"A7"), none(), u"XX12", u"Helicopter (XX12)",
        S::helicopter);
    // DH8E is not a row although DH8A to DH8D are turboprop rows. Unlisted codes are never given
    // the turboprop silhouette, so A2 decides the result.
    row("unlisted never turboprop", text(u"DH8E"), text(u"A2"), text(u"Dash 8 derivative"), u"DH8E",
        u"Dash 8 derivative", S::regionalBizJet);
}

void tst_AircraftCatalog::resolve()
{
    QFETCH(OptString, typeCode);
    QFETCH(OptString, category);
    QFETCH(OptString, description);
    QFETCH(QString, code);
    QFETCH(QString, fullName);
    QFETCH(S::Value, silhouette);

    // This three-argument overload takes optional fields, so a missing value and an empty string
    // can each be tested.
    const AircraftTypeInfo info = AircraftCatalog::resolve(typeCode, category, description);
    QCOMPARE(info.code, code);
    QCOMPARE(info.fullName, fullName);
    QCOMPARE(silhouetteName(info.silhouette), silhouetteName(silhouette));
}

// For every pair of type and category, resolving with each callsign must give the same result as
// resolving with no callsign.
void tst_AircraftCatalog::callsignTakesNoPart()
{
    const QList<OptString> types{none(), text(u"B738"), text(u"R44X"), text(u"XX12")};
    const QList<OptString> categories{none(), text(u"A7"), text(u"B1"), text(u"A3")};
    // The callsigns include HELI and B738, which are table keys. This shows that even a callsign
    // spelling a known code is not used as a type code.
    const QList<OptString> callsigns{text(u"DLH4AB"), text(u""), text(u"HELI"), text(u"B738")};
    for (const OptString &type : types) {
        for (const OptString &category : categories) {
            // The baseline passes an absent callsign explicitly through the four-argument
            // overload, which the loop below also uses.
            const AircraftTypeInfo base = AircraftCatalog::resolve(type, category, none(), none());
            for (const OptString &callsign : callsigns) {
                const AircraftTypeInfo info =
                    AircraftCatalog::resolve(type, category, none(), callsign);
                QCOMPARE(info.code, base.code);
                QCOMPARE(info.fullName, base.fullName);
                QCOMPARE(silhouetteName(info.silhouette), silhouetteName(base.silhouette));
            }
        }
    }
}

// Every combination of 12 type codes, 13 categories and 4 descriptions, 624 calls in all, must
// return a code and name that are non-empty and carry no leading or trailing whitespace.
void tst_AircraftCatalog::neverReturnsEmptyCodeOrName()
{
    // The type inputs include blanks, a single letter, a non-ASCII code, a category-like string
    // and table keys, to reach each fallback path.
    const QList<OptString> types{none(),        text(u""),     text(u"  "),   text(u"b738"),
                                 text(u"R44X"), text(u"ZZZZ"), text(u"C1"),   text(u"\n"),
                                 text(u"B"),    text(u"HELI"), text(u"ÅÄÖ1"), text(u"A2")};
    const QList<OptString> categories{
        none(),      text(u""),   text(u"A0"), text(u"A1"), text(u"A2"), text(u"A3"), text(u"A4"),
        text(u"A5"), text(u"A6"), text(u"A7"), text(u"B1"), text(u"c1"), text(u"  ")};
    const QList<OptString> descriptions{none(), text(u""), text(u" \t "), text(u"x")};
    for (const OptString &type : types) {
        for (const OptString &category : categories) {
            for (const OptString &description : descriptions) {
                const AircraftTypeInfo info = AircraftCatalog::resolve(type, category, description);
                QVERIFY(!info.code.isEmpty());
                QVERIFY(!info.fullName.isEmpty());
                // Comparing with trimmed() catches any surrounding whitespace, for example a
                // padded description copied into the name without trimming.
                QCOMPARE(info.code, info.code.trimmed());
                QCOMPARE(info.fullName, info.fullName.trimmed());
            }
        }
    }
}

// The tests need no QCoreApplication or event loop, so the application-less main is enough. The
// moc include supplies the meta-object code for the class defined in this file.
QTEST_APPLESS_MAIN(tst_AircraftCatalog)
#include "tst_aircraftcatalog.moc"
