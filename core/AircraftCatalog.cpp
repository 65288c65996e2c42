/*
 * Turns an aircraft's type designator, emitter category and free-text description into an
 * AircraftTypeInfo: a code, a display name and a silhouette. A compile-time table of rows is
 * copied into a hash the first time it is needed. resolve() normalises its inputs and tries an
 * exact table lookup first. If that misses, it falls back in a fixed order: a helicopter category
 * or prefix, then a glider category, then a generic code chosen from the category alone, and
 * finally a silhouette guessed from designator prefixes and the category. static_asserts reject
 * empty rows or prefixes at build time, and the detail functions expose the raw rows and prefixes.
 */
#include "AircraftCatalog.h"

#include <QHash>
#include <array>

namespace AircraftCatalog {
namespace {

using detail::TableRow;
using S = AircraftSilhouette;

// clang-format off
constexpr std::array<TableRow, 321> tableLiteral{{
    // helicopter
    {u"R22",  u"Robinson R22", S::helicopter},
    {u"R44",  u"Robinson R44 Raven", S::helicopter},
    {u"R66",  u"Robinson R66 Turbine", S::helicopter},
    {u"EC20", u"Airbus H120 Colibri", S::helicopter},
    {u"EC30", u"Airbus H130", S::helicopter},
    {u"EC35", u"Airbus H135", S::helicopter},
    {u"EC45", u"Airbus H145", S::helicopter},
    {u"EC55", u"Airbus H155 Dauphin", S::helicopter},
    {u"EC75", u"Airbus H175", S::helicopter},
    {u"H160", u"Airbus H160", S::helicopter},
    {u"AS50", u"Airbus H125 Ecureuil", S::helicopter},
    {u"AS55", u"Airbus AS355 Ecureuil 2", S::helicopter},
    {u"AS65", u"Airbus AS365 Dauphin", S::helicopter},
    {u"AS32", u"Airbus AS332 Super Puma", S::helicopter},
    {u"EC25", u"Airbus H225 Super Puma", S::helicopter},
    {u"BK17", u"MBB-Kawasaki BK 117", S::helicopter},
    {u"BO10", u"MBB Bo 105", S::helicopter},
    {u"B06",  u"Bell 206 JetRanger", S::helicopter},
    {u"B06T", u"Bell 206LT TwinRanger", S::helicopter},
    {u"B206", u"Bell 206 JetRanger", S::helicopter},
    {u"B212", u"Bell 212 Twin Huey", S::helicopter},
    {u"B222", u"Bell 222", S::helicopter},
    {u"B230", u"Bell 230", S::helicopter},
    {u"B407", u"Bell 407", S::helicopter},
    {u"B412", u"Bell 412", S::helicopter},
    {u"B427", u"Bell 427", S::helicopter},
    {u"B429", u"Bell 429 GlobalRanger", S::helicopter},
    {u"B430", u"Bell 430", S::helicopter},
    {u"B505", u"Bell 505 Jet Ranger X", S::helicopter},
    {u"UH1",  u"Bell UH-1 Iroquois", S::helicopter},
    {u"AH1",  u"Bell AH-1 Cobra", S::helicopter},
    {u"S58T", u"Sikorsky S-58T", S::helicopter},
    {u"S61",  u"Sikorsky S-61 Sea King", S::helicopter},
    {u"S64",  u"Sikorsky S-64 Skycrane", S::helicopter},
    {u"S70",  u"Sikorsky S-70 Black Hawk", S::helicopter},
    {u"H60",  u"Sikorsky UH-60 Black Hawk", S::helicopter},
    {u"UH60", u"Sikorsky UH-60 Black Hawk", S::helicopter},
    {u"MH60", u"Sikorsky MH-60 Seahawk", S::helicopter},
    {u"SH60", u"Sikorsky SH-60 Seahawk", S::helicopter},
    {u"S76",  u"Sikorsky S-76", S::helicopter},
    {u"S92",  u"Sikorsky S-92", S::helicopter},
    {u"H53",  u"Sikorsky CH-53 Sea Stallion", S::helicopter},
    {u"H53S", u"Sikorsky CH-53E Super Stallion", S::helicopter},
    {u"H47",  u"Boeing CH-47 Chinook", S::helicopter},
    {u"CH47", u"Boeing CH-47 Chinook", S::helicopter},
    {u"AH64", u"Boeing AH-64 Apache", S::helicopter},
    {u"A109", u"Leonardo AW109", S::helicopter},
    {u"A119", u"Leonardo AW119 Koala", S::helicopter},
    {u"A139", u"Leonardo AW139", S::helicopter},
    {u"A169", u"Leonardo AW169", S::helicopter},
    {u"A189", u"Leonardo AW189", S::helicopter},
    {u"AW09", u"Leonardo AW09", S::helicopter},
    {u"EH10", u"Leonardo AW101 Merlin", S::helicopter},
    {u"NH90", u"NHIndustries NH90", S::helicopter},
    {u"MD52", u"MD 520N NOTAR", S::helicopter},
    {u"MD60", u"MD 600N", S::helicopter},
    {u"EXPL", u"MD 902 Explorer", S::helicopter},
    {u"H500", u"MD 500 Defender", S::helicopter},
    {u"H269", u"Schweizer 300C", S::helicopter},
    {u"G2CA", u"Guimbal Cabri G2", S::helicopter},
    {u"EN28", u"Enstrom 280FX", S::helicopter},
    {u"EN48", u"Enstrom 480B", S::helicopter},
    {u"KMAX", u"Kaman K-MAX", S::helicopter},
    {u"V22",  u"Bell Boeing V-22 Osprey", S::helicopter},
    {u"HELI", u"Helicopter", S::helicopter},

    // heavyQuad
    {u"A388", u"Airbus A380-800", S::heavyQuad},
    {u"B742", u"Boeing 747-200", S::heavyQuad},
    {u"B744", u"Boeing 747-400", S::heavyQuad},
    {u"B748", u"Boeing 747-8", S::heavyQuad},
    {u"BLCF", u"Boeing 747 Dreamlifter", S::heavyQuad},
    {u"A342", u"Airbus A340-200", S::heavyQuad},
    {u"A343", u"Airbus A340-300", S::heavyQuad},
    {u"A345", u"Airbus A340-500", S::heavyQuad},
    {u"A346", u"Airbus A340-600", S::heavyQuad},
    {u"B703", u"Boeing KC-135 / 707", S::heavyQuad},
    {u"K35R", u"Boeing KC-135R Stratotanker", S::heavyQuad},
    {u"E3TF", u"Boeing E-3 Sentry AWACS", S::heavyQuad},
    {u"C17",  u"Boeing C-17 Globemaster III", S::heavyQuad},
    {u"C5M",  u"Lockheed C-5M Super Galaxy", S::heavyQuad},
    {u"B52",  u"Boeing B-52 Stratofortress", S::heavyQuad},
    {u"IL76", u"Ilyushin Il-76", S::heavyQuad},
    {u"AN12", u"Antonov An-124 Ruslan", S::heavyQuad},
    {u"B462", u"BAe 146-200", S::heavyQuad},
    {u"B463", u"BAe 146-300", S::heavyQuad},
    {u"RJ85", u"Avro RJ85", S::heavyQuad},
    {u"RJ1H", u"Avro RJ100", S::heavyQuad},

    // widebody
    {u"B772", u"Boeing 777-200", S::widebody},
    {u"B77L", u"Boeing 777-200LR / 777F", S::widebody},
    {u"B773", u"Boeing 777-300", S::widebody},
    {u"B77W", u"Boeing 777-300ER", S::widebody},
    {u"B778", u"Boeing 777-8", S::widebody},
    {u"B779", u"Boeing 777-9", S::widebody},
    {u"B788", u"Boeing 787-8 Dreamliner", S::widebody},
    {u"B789", u"Boeing 787-9 Dreamliner", S::widebody},
    {u"B78X", u"Boeing 787-10 Dreamliner", S::widebody},
    {u"B762", u"Boeing 767-200", S::widebody},
    {u"B763", u"Boeing 767-300", S::widebody},
    {u"B764", u"Boeing 767-400", S::widebody},
    {u"KC46", u"Boeing KC-46A Pegasus", S::widebody},
    {u"A306", u"Airbus A300-600", S::widebody},
    {u"A3ST", u"Airbus A300-600ST Beluga", S::widebody},
    {u"A310", u"Airbus A310", S::widebody},
    {u"A332", u"Airbus A330-200", S::widebody},
    {u"A333", u"Airbus A330-300", S::widebody},
    {u"A337", u"Airbus BelugaXL", S::widebody},
    {u"A338", u"Airbus A330-800neo", S::widebody},
    {u"A339", u"Airbus A330-900neo", S::widebody},
    {u"A359", u"Airbus A350-900", S::widebody},
    {u"A35K", u"Airbus A350-1000", S::widebody},
    {u"MD11", u"McDonnell Douglas MD-11F", S::widebody},
    {u"DC10", u"McDonnell Douglas DC-10", S::widebody},

    // narrowbody
    {u"B732", u"Boeing 737-200", S::narrowbody},
    {u"B733", u"Boeing 737-300", S::narrowbody},
    {u"B734", u"Boeing 737-400", S::narrowbody},
    {u"B735", u"Boeing 737-500", S::narrowbody},
    {u"B736", u"Boeing 737-600", S::narrowbody},
    {u"B737", u"Boeing 737-700", S::narrowbody},
    {u"B738", u"Boeing 737-800", S::narrowbody},
    {u"B739", u"Boeing 737-900ER", S::narrowbody},
    {u"B37M", u"Boeing 737 MAX 7", S::narrowbody},
    {u"B38M", u"Boeing 737 MAX 8", S::narrowbody},
    {u"B39M", u"Boeing 737 MAX 9", S::narrowbody},
    {u"B3XM", u"Boeing 737 MAX 10", S::narrowbody},
    {u"P8",   u"Boeing P-8A Poseidon", S::narrowbody},
    {u"B752", u"Boeing 757-200", S::narrowbody},
    {u"B753", u"Boeing 757-300", S::narrowbody},
    {u"B712", u"Boeing 717-200", S::narrowbody},
    {u"A318", u"Airbus A318", S::narrowbody},
    {u"A319", u"Airbus A319", S::narrowbody},
    {u"A19N", u"Airbus A319neo", S::narrowbody},
    {u"A320", u"Airbus A320", S::narrowbody},
    {u"A20N", u"Airbus A320neo", S::narrowbody},
    {u"A321", u"Airbus A321", S::narrowbody},
    {u"A21N", u"Airbus A321neo", S::narrowbody},
    {u"BCS1", u"Airbus A220-100", S::narrowbody},
    {u"BCS3", u"Airbus A220-300", S::narrowbody},
    {u"E190", u"Embraer E190", S::narrowbody},
    {u"E195", u"Embraer E195", S::narrowbody},
    {u"E290", u"Embraer E190-E2", S::narrowbody},
    {u"E295", u"Embraer E195-E2", S::narrowbody},
    {u"MD82", u"McDonnell Douglas MD-82", S::narrowbody},
    {u"MD83", u"McDonnell Douglas MD-83", S::narrowbody},
    {u"MD88", u"McDonnell Douglas MD-88", S::narrowbody},
    {u"MD90", u"McDonnell Douglas MD-90", S::narrowbody},

    // regionalBizJet
    {u"E170", u"Embraer E170", S::regionalBizJet},
    {u"E75S", u"Embraer E175", S::regionalBizJet},
    {u"E75L", u"Embraer E175", S::regionalBizJet},
    {u"E135", u"Embraer ERJ 135", S::regionalBizJet},
    {u"E145", u"Embraer ERJ 145", S::regionalBizJet},
    {u"CRJ1", u"Bombardier CRJ100", S::regionalBizJet},
    {u"CRJ2", u"Bombardier CRJ200", S::regionalBizJet},
    {u"CRJ7", u"Bombardier CRJ700", S::regionalBizJet},
    {u"CRJ9", u"Bombardier CRJ900", S::regionalBizJet},
    {u"CRJX", u"Bombardier CRJ1000", S::regionalBizJet},
    {u"GLF4", u"Gulfstream G-IV", S::regionalBizJet},
    {u"GLF5", u"Gulfstream G-V", S::regionalBizJet},
    {u"GLF6", u"Gulfstream G650", S::regionalBizJet},
    {u"GA5C", u"Gulfstream G500", S::regionalBizJet},
    {u"GA6C", u"Gulfstream G600", S::regionalBizJet},
    {u"GA7C", u"Gulfstream G700", S::regionalBizJet},
    {u"G280", u"Gulfstream G280", S::regionalBizJet},
    {u"GLEX", u"Bombardier Global Express", S::regionalBizJet},
    {u"GL5T", u"Bombardier Global 5000", S::regionalBizJet},
    {u"GL6T", u"Bombardier Global 6000", S::regionalBizJet},
    {u"GL7T", u"Bombardier Global 7500", S::regionalBizJet},
    {u"CL30", u"Bombardier Challenger 300", S::regionalBizJet},
    {u"CL35", u"Bombardier Challenger 350", S::regionalBizJet},
    {u"CL60", u"Bombardier Challenger 600", S::regionalBizJet},
    {u"LJ35", u"Learjet 35", S::regionalBizJet},
    {u"LJ45", u"Learjet 45", S::regionalBizJet},
    {u"LJ60", u"Learjet 60", S::regionalBizJet},
    {u"LJ75", u"Learjet 75", S::regionalBizJet},
    {u"C25A", u"Cessna 525A Citation CJ2", S::regionalBizJet},
    {u"C25B", u"Cessna 525B Citation CJ3", S::regionalBizJet},
    {u"C25C", u"Cessna 525C Citation CJ4", S::regionalBizJet},
    {u"C25M", u"Cessna 525 Citation M2", S::regionalBizJet},
    {u"C510", u"Cessna 510 Citation Mustang", S::regionalBizJet},
    {u"C525", u"Cessna 525 CitationJet", S::regionalBizJet},
    {u"C550", u"Cessna 550 Citation II", S::regionalBizJet},
    {u"C560", u"Cessna 560 Citation V", S::regionalBizJet},
    {u"C56X", u"Cessna 560XL Citation Excel", S::regionalBizJet},
    {u"C680", u"Cessna 680 Citation Sovereign", S::regionalBizJet},
    {u"C68A", u"Cessna 680A Citation Latitude", S::regionalBizJet},
    {u"C700", u"Cessna 700 Citation Longitude", S::regionalBizJet},
    {u"C750", u"Cessna 750 Citation X", S::regionalBizJet},
    {u"E50P", u"Embraer Phenom 100", S::regionalBizJet},
    {u"E55P", u"Embraer Phenom 300", S::regionalBizJet},
    {u"E545", u"Embraer Legacy 450", S::regionalBizJet},
    {u"E550", u"Embraer Legacy 500", S::regionalBizJet},
    {u"PC24", u"Pilatus PC-24", S::regionalBizJet},
    {u"HDJT", u"HondaJet HA-420", S::regionalBizJet},
    {u"SF50", u"Cirrus SF50 Vision Jet", S::regionalBizJet},
    {u"EA50", u"Eclipse 500", S::regionalBizJet},
    {u"FA50", u"Dassault Falcon 50", S::regionalBizJet},
    {u"FA7X", u"Dassault Falcon 7X", S::regionalBizJet},
    {u"FA8X", u"Dassault Falcon 8X", S::regionalBizJet},
    {u"F900", u"Dassault Falcon 900", S::regionalBizJet},
    {u"F2TH", u"Dassault Falcon 2000", S::regionalBizJet},
    {u"H25B", u"Hawker 800XP / 900XP", S::regionalBizJet},
    {u"PRM1", u"Beechcraft Premier I", S::regionalBizJet},
    {u"BE40", u"Beechjet 400A", S::regionalBizJet},
    {u"ASTR", u"Gulfstream G100 Astra", S::regionalBizJet},
    {u"GALX", u"Gulfstream G200", S::regionalBizJet},

    // turboprop
    {u"DH8A", u"De Havilland Canada DHC-8-100 Dash 8", S::turboprop},
    {u"DH8B", u"De Havilland Canada DHC-8-200 Dash 8", S::turboprop},
    {u"DH8C", u"De Havilland Canada DHC-8-300 Dash 8", S::turboprop},
    {u"DH8D", u"De Havilland Canada DHC-8-400 Dash 8", S::turboprop},
    {u"AT45", u"ATR 42-500", S::turboprop},
    {u"AT46", u"ATR 42-600", S::turboprop},
    {u"AT72", u"ATR 72", S::turboprop},
    {u"AT75", u"ATR 72-500", S::turboprop},
    {u"AT76", u"ATR 72-600", S::turboprop},
    {u"SF34", u"Saab 340", S::turboprop},
    {u"SB20", u"Saab 2000", S::turboprop},
    {u"E120", u"Embraer EMB 120 Brasilia", S::turboprop},
    {u"JS32", u"BAe Jetstream 32", S::turboprop},
    {u"JS41", u"BAe Jetstream 41", S::turboprop},
    {u"SW4",  u"Fairchild Swearingen Metroliner", S::turboprop},
    {u"B190", u"Beechcraft 1900", S::turboprop},
    {u"BE9L", u"Beechcraft C90 King Air", S::turboprop},
    {u"BE20", u"Beechcraft B200 Super King Air", S::turboprop},
    {u"BE30", u"Beechcraft 300 Super King Air", S::turboprop},
    {u"B350", u"Beechcraft B300 King Air 350", S::turboprop},
    {u"P180", u"Piaggio P.180 Avanti", S::turboprop},
    {u"MU2",  u"Mitsubishi MU-2", S::turboprop},
    {u"C441", u"Cessna 441 Conquest II", S::turboprop},
    {u"C208", u"Cessna 208 Caravan", S::turboprop},
    {u"PC12", u"Pilatus PC-12", S::turboprop},
    {u"TBM7", u"Daher TBM 700", S::turboprop},
    {u"TBM8", u"Daher TBM 850", S::turboprop},
    {u"TBM9", u"Daher TBM 900/940/960", S::turboprop},
    {u"EPIC", u"Epic E1000", S::turboprop},
    {u"KODI", u"Quest Kodiak 100", S::turboprop},
    {u"C130", u"Lockheed C-130 Hercules", S::turboprop},
    {u"C30J", u"Lockheed Martin C-130J Super Hercules", S::turboprop},
    {u"P3",   u"Lockheed P-3 Orion", S::turboprop},
    {u"E2",   u"Northrop Grumman E-2 Hawkeye", S::turboprop},
    {u"A400", u"Airbus A400M Atlas", S::turboprop},
    {u"C295", u"Airbus C-295", S::turboprop},
    {u"CN35", u"CASA CN-235", S::turboprop},
    {u"C402", u"Cessna 402", S::turboprop},
    {u"M600", u"Piper M600", S::turboprop},
    {u"P212", u"Tecnam P2012 Traveller", S::turboprop},
    {u"T6",   u"Beechcraft T-6 Texan II", S::turboprop},

    // lightProp
    {u"C150", u"Cessna 150", S::lightProp},
    {u"C152", u"Cessna 152", S::lightProp},
    {u"C162", u"Cessna 162 Skycatcher", S::lightProp},
    {u"C170", u"Cessna 170", S::lightProp},
    {u"C172", u"Cessna 172 Skyhawk", S::lightProp},
    {u"C177", u"Cessna 177 Cardinal", S::lightProp},
    {u"C180", u"Cessna 180 Skywagon", S::lightProp},
    {u"C182", u"Cessna 182 Skylane", S::lightProp},
    {u"C185", u"Cessna 185 Skywagon", S::lightProp},
    {u"C206", u"Cessna 206 Stationair", S::lightProp},
    {u"C210", u"Cessna 210 Centurion", S::lightProp},
    {u"C310", u"Cessna 310", S::lightProp},
    {u"C340", u"Cessna 340", S::lightProp},
    {u"C414", u"Cessna 414 Chancellor", S::lightProp},
    {u"C421", u"Cessna 421 Golden Eagle", S::lightProp},
    {u"SR20", u"Cirrus SR20", S::lightProp},
    {u"SR22", u"Cirrus SR22", S::lightProp},
    {u"S22T", u"Cirrus SR22T", S::lightProp},
    {u"PA18", u"Piper PA-18 Super Cub", S::lightProp},
    {u"P28A", u"Piper PA-28 Cherokee / Archer", S::lightProp},
    {u"P28B", u"Piper PA-28-236 Dakota", S::lightProp},
    {u"P28R", u"Piper PA-28R Arrow", S::lightProp},
    {u"PA28", u"Piper PA-28 Cherokee", S::lightProp},
    {u"PA32", u"Piper PA-32 Saratoga", S::lightProp},
    {u"PA34", u"Piper PA-34 Seneca", S::lightProp},
    {u"PA44", u"Piper PA-44 Seminole", S::lightProp},
    {u"PA46", u"Piper PA-46 Malibu / M350", S::lightProp},
    {u"DA20", u"Diamond DA20 Katana", S::lightProp},
    {u"DA40", u"Diamond DA40 Diamond Star", S::lightProp},
    {u"DA42", u"Diamond DA42 Twin Star", S::lightProp},
    {u"DA62", u"Diamond DA62", S::lightProp},
    {u"BE33", u"Beechcraft 33 Debonair", S::lightProp},
    {u"BE35", u"Beechcraft 35 Bonanza", S::lightProp},
    {u"BE36", u"Beechcraft 36 Bonanza", S::lightProp},
    {u"BE55", u"Beechcraft 55 Baron", S::lightProp},
    {u"BE58", u"Beechcraft 58 Baron", S::lightProp},
    {u"BE76", u"Beechcraft 76 Duchess", S::lightProp},
    {u"M20P", u"Mooney M20", S::lightProp},
    {u"M20T", u"Mooney M20 Turbo", S::lightProp},
    {u"RV4",  u"Van's RV-4", S::lightProp},
    {u"RV6",  u"Van's RV-6", S::lightProp},
    {u"RV7",  u"Van's RV-7", S::lightProp},
    {u"RV8",  u"Van's RV-8", S::lightProp},
    {u"RV9",  u"Van's RV-9", S::lightProp},
    {u"RV10", u"Van's RV-10", S::lightProp},
    {u"RV12", u"Van's RV-12", S::lightProp},
    {u"RV14", u"Van's RV-14", S::lightProp},
    {u"BL8",  u"American Champion Decathlon", S::lightProp},
    {u"CH7A", u"American Champion Citabria", S::lightProp},
    {u"HUSK", u"Aviat Husky", S::lightProp},
    {u"G115", u"Grob G 115", S::lightProp},
    {u"TB20", u"Socata TB-20 Trinidad", S::lightProp},
    {u"AA5",  u"Grumman American AA-5 Traveler", S::lightProp},
    {u"P208", u"Tecnam P2008", S::lightProp},
    {u"P06T", u"Tecnam P2006T", S::lightProp},
    {u"ICON", u"ICON A5", S::lightProp},

    // glider
    {u"GLID", u"Glider / Sailplane", S::glider},
    {u"DISC", u"Schempp-Hirth Discus", S::glider},
    {u"VENT", u"Schempp-Hirth Ventus", S::glider},
    {u"DUOD", u"Schempp-Hirth Duo Discus", S::glider},
    {u"ASK2", u"Schleicher ASK 21", S::glider},
    {u"ASW2", u"Schleicher ASW 20", S::glider},
    {u"DG80", u"DG Flugzeugbau DG-800", S::glider},

    // fighter
    {u"T38",  u"Northrop T-38 Talon", S::fighter},
    {u"T45",  u"Boeing T-45 Goshawk", S::fighter},
    {u"F15",  u"McDonnell Douglas F-15 Eagle", S::fighter},
    {u"F16",  u"Lockheed Martin F-16 Fighting Falcon", S::fighter},
    {u"F18",  u"McDonnell Douglas F/A-18 Hornet", S::fighter},
    {u"F18S", u"Boeing F/A-18E/F Super Hornet", S::fighter},
    {u"F22",  u"Lockheed Martin F-22 Raptor", S::fighter},
    {u"F35",  u"Lockheed Martin F-35 Lightning II", S::fighter},
    {u"A10",  u"Fairchild Republic A-10 Thunderbolt II", S::fighter},
    {u"EUFI", u"Eurofighter Typhoon", S::fighter},
    {u"RAFL", u"Dassault Rafale", S::fighter},
    {u"HAWK", u"BAe Hawk", S::fighter},
    {u"L39",  u"Aero L-39 Albatros", S::fighter},
    {u"ATAC", u"Hawker Hunter", S::fighter},
}};

// Consulted only after the exact lookup has missed and only when a designator is present.
// resolve() tests this list before any other prefix group, so a designator matching both this list
// and a later group always becomes a helicopter. Entries of different lengths coexist because
// startsWithAny accepts any match.
constexpr std::array<QStringView, 83> helicopterPrefixList{
    u"EC2",  u"EC3",  u"EC4",  u"EC5",  u"EC7",  u"AS3",  u"AS5",  u"AS6",  u"H12",  u"H13",
    u"H14",  u"H16",  u"H17",  u"B06",  u"B20",  u"B21",  u"B22",  u"B23",  u"B40",  u"B41",
    u"B42",  u"B43",  u"B47",  u"B50",  u"B525", u"R22",  u"R44",  u"R66",  u"S55",  u"S58",
    u"S61",  u"S64",  u"S70",  u"S76",  u"S92",  u"H47",  u"CH4",  u"H50",  u"H53",  u"H60",
    u"UH6",  u"MH6",  u"SH6",  u"HH6",  u"AH1",  u"AH6",  u"UH1",  u"A109", u"A119", u"A129",
    u"A139", u"A149", u"A169", u"A189", u"AW09", u"AW1",  u"MD5",  u"MD6",  u"MD9",  u"EXPL",
    u"NOTR", u"H269", u"G2CA", u"CABR", u"EN28", u"EN48", u"EXEC", u"KMAX", u"KA2",  u"KA3",
    u"KA5",  u"MI8",  u"MI17", u"MI24", u"MI26", u"NH90", u"LYNX", u"PUMA", u"GAZL", u"ALOU",
    u"BK17", u"BO10", u"V22",
};

// Silhouette prefixes for designators the table does not know.
constexpr std::array<QStringView, 3> heavyQuadPrefixes{u"B74", u"A38", u"A34"};
// Tested after heavyQuadPrefixes and before narrowbodyPrefixes, so the order among the three
// groups decides a designator that could match more than one.
constexpr std::array<QStringView, 5> widebodyPrefixes{u"B77", u"B78", u"B76", u"A33", u"A35"};
// The two-character entries "B3" and "A2" are broad: any unlisted designator starting with them
// becomes narrowbody, unless an earlier group matched first. The "A2" prefix is matched against
// the designator and has nothing to do with the category value "A2".
constexpr std::array<QStringView, 6> narrowbodyPrefixes{u"B73", u"B3", u"A32", u"A31", u"A2", u"B75"};
// Checked only after the category rules in unlistedSilhouette. An unlisted "C2xx" with category
// "A3" therefore comes out narrowbody, not lightProp.
constexpr std::array<QStringView, 7> lightPropPrefixes{u"C1", u"C2", u"PA", u"SR", u"RV", u"DA", u"BE"};
// clang-format on

// A list shorter than its declared size would leave empty entries behind.
template<std::size_t N> constexpr bool noneEmpty(const std::array<QStringView, N> &list)
{
    // Evaluated at compile time through the static_assert below. It guards startsWithAny, which
    // reads prefix.front() and so needs every prefix to be non-empty.
    for (QStringView item : list) {
        // One empty view is enough to fail the whole list.
        if (item.isEmpty())
            return false;
    }
    // Reached only when every entry has at least one character.
    return true;
}

// A constexpr walk over every row, so a blank code or blank name stops the build rather than
// surfacing at run time.
constexpr bool noEmptyRow()
{
    // Row order does not matter here; only emptiness is checked.
    for (const TableRow &row : tableLiteral) {
        // An empty code would become an empty hash key, which resolve() never looks up. An empty
        // name would give a blank display name.
        if (row.code.isEmpty() || row.fullName.isEmpty())
            return false;
    }
    // All rows have both a code and a name.
    return true;
}

// Compile-time check of the row table.
static_assert(noEmptyRow());
// Compile-time check of all five prefix lists.
static_assert(noneEmpty(helicopterPrefixList) && noneEmpty(heavyQuadPrefixes) &&
              noneEmpty(widebodyPrefixes) && noneEmpty(narrowbodyPrefixes) &&
              noneEmpty(lightPropPrefixes));

// The hash value for one designator. The code itself is the key, so resolve() takes it from
// it.key() rather than storing it twice.
struct Entry
{
    // An owned copy of the row's name, made once when the table is built.
    QString fullName;
    // Returned unchanged on an exact hit.
    AircraftSilhouette silhouette;
};

using Table = QHash<QString, Entry>;

// Built once, on first use; C++ guarantees the initialisation of a
// function-local static runs exactly once even under concurrent first calls.
const Table &table()
{
    // An immediately invoked lambda, so the whole hash is filled before the static becomes visible
    // to any caller.
    static const Table built = [] {
        // Filled locally and returned by value into the static.
        Table t;
        // Sized to the row count up front, so the hash does not rehash while it is being filled.
        t.reserve(qsizetype(tableLiteral.size()));
        // QHash::insert replaces an existing key. If two rows share a code, the later row wins and
        // the hash ends up smaller than the array, which tableSize() would show.
        for (const TableRow &row : tableLiteral)
            t.insert(row.code.toString(), Entry{row.fullName.toString(), row.silhouette});
        // Returned by value into the static initialiser.
        return t;
    }();
    // Every caller shares this one hash, which is never modified after it is built.
    return built;
}

// Exact, case-sensitive prefix test. The prefixes are at most four characters
// and nearly all of them fail on the first one, checked inline by the caller.
bool hasPrefix(QStringView text, QStringView prefix)
{
    // Also keeps text[i] in range in the loop below: "B525" cannot match a three-character
    // designator.
    if (prefix.size() > text.size())
        return false;
    // Compares character by character with no case folding, so callers must pass an already
    // upper-cased designator.
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        // Stops at the first mismatch.
        if (text[i] != prefix[i])
            return false;
    }
    // The whole prefix matched, including the case where prefix and text are equal.
    return true;
}

// Reports whether text starts with any entry in the list. Since any match gives the same answer,
// the order within one list does not change the result.
template<std::size_t N>
bool startsWithAny(QStringView text, const std::array<QStringView, N> &prefixes)
{
    // An empty designator matches nothing. This also keeps text.front() valid on the next line.
    if (text.isEmpty())
        return false;
    // Read once and compared against each prefix's first character, which skips most entries
    // without calling hasPrefix.
    const QChar first = text.front();
    // Scans linearly. The lists hold at most 83 entries.
    for (QStringView prefix : prefixes) {
        // The cheap first-character test runs before the full comparison.
        if (prefix.front() == first && hasPrefix(text, prefix))
            return true;
    }
    // No entry matched.
    return false;
}

// Trimmed and, for codes, upper-cased. Both hand back the argument's own
// shared data when there is nothing to change, so the common case allocates
// nothing.
QString normalisedCode(const std::optional<QString> &text)
{
    // A missing value becomes a null QString. isEmpty() is true for it, so callers treat it the
    // same as an empty string.
    if (!text)
        return QString();
    // Fast path for what the feeds nearly always send: upper-case letters and
    // digits, nothing to trim.
    bool plain = true;
    // An empty string never enters the loop, stays plain, and is returned as is.
    for (QChar ch : *text) {
        // Compared as UTF-16 code units.
        const char16_t u = ch.unicode();
        // Anything else, such as lower-case letters, spaces or hyphens, sends the text down the
        // slow path.
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))) {
            // One character outside the set is enough to need trimming and upper-casing.
            plain = false;
            // No need to scan the rest.
            break;
        }
    }
    // The slow path turns " r22 " into "R22". Spaces inside the text are kept, so "B 7" stays "B
    // 7" and will not hit the table.
    return plain ? *text : text->trimmed().toUpper();
}

// Used for descriptions: trimmed only, so the letter case of display text is preserved.
QString normalisedText(const std::optional<QString> &text)
{
    // A missing description becomes a null QString, which orFallback and the isEmpty checks treat
    // as absent.
    return text ? text->trimmed() : QString();
}

// The fallback is taken by value so it can be moved out; the description is copied only when it is
// used.
QString orFallback(const QString &description, QString fallback)
{
    // Whitespace-only descriptions were already emptied by normalisedText, so they fall back too.
    return description.isEmpty() ? std::move(fallback) : description;
}

// Chooses a silhouette for a non-empty designator that is not in the table and is not a helicopter
// or glider case. Designator prefixes come first, then the category, then light-prop prefixes. A
// designator with none of these defaults to regionalBizJet.
AircraftSilhouette unlistedSilhouette(const QString &t, const QString &c)
{
    // A prefix rule: "A38Q" would land here.
    if (startsWithAny(t, heavyQuadPrefixes))
        return S::heavyQuad;
    // Example: "B77Q" matches "B77" and becomes widebody whatever the category is.
    if (startsWithAny(t, widebodyPrefixes))
        return S::widebody;
    // Reached only when no heavy or widebody prefix matched.
    if (startsWithAny(t, narrowbodyPrefixes))
        return S::narrowbody;
    // The category only decides the result when no airliner prefix matched the designator.
    if (c == u"A5")
        return S::widebody;
    // Both of these categories map to the same silhouette.
    if (c == u"A3" || c == u"A4")
        return S::narrowbody;
    // Mapped to fighter.
    if (c == u"A6")
        return S::fighter;
    // Mapped to regionalBizJet.
    if (c == u"A2")
        return S::regionalBizJet;
    // Placed after the category rules, so a category overrides these broad two-letter prefixes.
    if (startsWithAny(t, lightPropPrefixes))
        return S::lightProp;
    // The default for a designator with no recognised prefix and no category match. Compare
    // resolve(), where a missing designator with an unknown category gets lightProp instead.
    return S::regionalBizJet;
}

} // namespace

// The last parameter, the callsign, is unnamed and never read.
AircraftTypeInfo resolve(const std::optional<QString> &typeCode,
                         const std::optional<QString> &adsbCategory,
                         const std::optional<QString> &descriptionText,
                         const std::optional<QString> & /*callsign*/)
{
    // Not const, so it can be moved into the result on the paths that keep it.
    QString t = normalisedCode(typeCode);

    // An empty or missing designator skips the hash lookup entirely.
    if (!t.isEmpty()) {
        // The first call builds the hash.
        const Table &known = table();
        // The lookup is exact; normalisation has already upper-cased and trimmed the designator.
        const auto it = known.constFind(t);
        // On a hit, the description and category are ignored. For example, "r22 " normalises to
        // "R22" and returns that row's name even if a description is present.
        if (it != known.cend())
            return AircraftTypeInfo{it.key(), it->fullName, it->silhouette};
    }

    // Normalised like the designator, so "a7" and " A7" both count as "A7".
    const QString c = normalisedCode(adsbCategory);
    // Computed only after a table miss, because a hit never uses it.
    const QString d = normalisedText(descriptionText);

    // Either input is enough. Category "A7" with no designator, or designator "EC29" (which
    // matches the prefix "EC2") with any category, both end up as a helicopter.
    if (c == u"A7" || (!t.isEmpty() && startsWithAny(t, helicopterPrefixList))) {
        // A helicopter known only by its category gets the placeholder code "HELI".
        if (t.isEmpty())
            return AircraftTypeInfo{QStringLiteral("HELI"),
                                    orFallback(d, QStringLiteral("Helicopter")), S::helicopter};
        // With no description, the unlisted designator "EC29" is named "Helicopter (EC29)".
        QString name = d.isEmpty() ? QStringLiteral("Helicopter (") + t + u')' : d;
        // The normalised designator is kept as the code.
        return AircraftTypeInfo{std::move(t), std::move(name), S::helicopter};
    }

    // Reached only after the helicopter test, so category "B1" with a helicopter-prefixed
    // designator stays a helicopter.
    if (c == u"B1") {
        // A designator that was given is kept; only a missing one is replaced by "GLID".
        QString code = t.isEmpty() ? QStringLiteral("GLID") : std::move(t);
        // The description wins over the generic "Glider".
        return AircraftTypeInfo{std::move(code), orFallback(d, QStringLiteral("Glider")),
                                S::glider};
    }

    // With no designator, only the category can choose a generic code and silhouette.
    if (t.isEmpty()) {
        // Category "A5" gives code "HVY" and a widebody silhouette.
        if (c == u"A5")
            return {QStringLiteral("HVY"), orFallback(d, QStringLiteral("Heavy Jet")), S::widebody};
        // Both categories share the code "JET" and the narrowbody silhouette.
        if (c == u"A3" || c == u"A4")
            return {QStringLiteral("JET"), orFallback(d, QStringLiteral("Jet Airliner")),
                    S::narrowbody};
        // Category "A2" gives code "REG".
        if (c == u"A2")
            return {QStringLiteral("REG"), orFallback(d, QStringLiteral("Regional / Bizjet")),
                    S::regionalBizJet};
        // Category "A6" gives code "HPJ" and the fighter silhouette.
        if (c == u"A6")
            return {QStringLiteral("HPJ"), orFallback(d, QStringLiteral("High-Perf Aircraft")),
                    S::fighter};
        // Category "A1" gives code "LGT".
        if (c == u"A1")
            return {QStringLiteral("LGT"), orFallback(d, QStringLiteral("Light Aircraft")),
                    S::lightProp};
        // A missing or unrecognised category, for example "C3", lands here with code "ACFT".
        return {QStringLiteral("ACFT"), orFallback(d, QStringLiteral("Aircraft")), S::lightProp};
    }

    // Here the designator is non-empty and not in the table, so prefixes and category decide the
    // silhouette.
    const AircraftSilhouette silhouette = unlistedSilhouette(t, c);
    // With no description, the display name is the designator itself, so "ZZ9" is shown as "ZZ9".
    QString name = d.isEmpty() ? t : d;
    return AircraftTypeInfo{std::move(t), std::move(name), silhouette};
}

namespace detail {

// The raw rows in declaration order, duplicates included. Nothing here touches the hash.
std::span<const TableRow> tableRows()
{
    // Converts to a span over the static array, which lives for the whole program.
    return tableLiteral;
}

// Calling this builds the hash if it has not been built yet.
qsizetype tableSize()
{
    // The number of distinct codes. It is below tableRows().size() only when codes repeat.
    return table().size();
}

// Exposes the same list resolve() uses for its helicopter test.
std::span<const QStringView> helicopterPrefixes()
{
    // A view of the static array, so it stays valid for the whole program.
    return helicopterPrefixList;
}

} // namespace detail

} // namespace AircraftCatalog
