/*
 * Turns fault rules written as text into FaultRule entries and decides, for each request, which
 * fault an endpoint suffers. addFromText resolves an endpoint group, a kind name and an optional
 * rate, and appends one rule per endpoint. faultFor walks the rules in order and returns the first
 * whose hashed draw falls under its rate; the draw depends only on the seed, endpoint, request
 * index and the rule's position.
 */
#include "FaultPlan.h"

#include <QLocale>
#include <QStringList>
#include <array>

namespace {

// Must follow FaultKind's order, since faultKindName indexes it by the kind's value.
constexpr std::array<const char16_t *, faultKindCount> kindNames{
    u"204",       u"404",         u"500",       u"stall", u"drip",       u"notjson",
    u"truncated", u"scalar",      u"oversized", u"drop",  u"hugenumber", u"longtext",
    u"badutf8",   u"controltext", u"offearth",  u"crowd", u"nearcap"};

quint64 splitMix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

QString FaultPlan::faultKindName(FaultKind kind)
{
    return QString::fromUtf16(kindNames[static_cast<size_t>(kind)]);
}

std::optional<FaultKind> FaultPlan::faultKindFromName(const QString &name)
{
    // Matching is done after trimming and lower-casing, so " STALL " gives stall.
    const QString lower = name.trimmed().toLower();
    for (int i = 0; i < faultKindCount; ++i) {
        if (lower == QString::fromUtf16(kindNames[static_cast<size_t>(i)]))
            return static_cast<FaultKind>(i);
    }
    // Aliases: "dropped" for drop, and "slow" or "slowdrip" for drip.
    if (lower == u"dropped")
        return FaultKind::dropped;
    if (lower == u"slow" || lower == u"slowdrip")
        return FaultKind::slowDrip;
    return std::nullopt;
}

bool FaultPlan::addFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;

    QList<FeedSimEndpoint> endpoints;
    const QString target = parts[0].trimmed().toLower();
    if (target == u"all" || target == u"*") {
        for (int i = 0; i < feedSimEndpointCount; ++i)
            endpoints.append(static_cast<FeedSimEndpoint>(i));
    } else if (target == u"adsb") {
        endpoints = {FeedSimEndpoint::primaryADSB, FeedSimEndpoint::secondaryADSB};
    } else if (target == u"geo") {
        endpoints = {FeedSimEndpoint::ipWhoIs, FeedSimEndpoint::ipInfo, FeedSimEndpoint::geoJS};
    } else if (const auto one = FeedSimEndpoints::fromName(target)) {
        endpoints = {*one};
    } else {
        return false;
    }

    const auto kind = faultKindFromName(parts[1]);
    if (!kind)
        return false;

    double rate = 1.0;
    if (parts.size() == 3) {
        bool ok = false;
        // The C locale reads the rate with a dot whatever the system locale; the negated range
        // test also refuses not-a-number.
        rate = QLocale::c().toDouble(parts[2].trimmed(), &ok);
        if (!ok || !(rate >= 0.0 && rate <= 1.0))
            return false;
    }
    // Reached only when every field parsed, so a failed text adds nothing.
    for (FeedSimEndpoint endpoint : endpoints)
        rules.append(FaultRule{endpoint, *kind, rate});
    return true;
}

std::optional<FaultKind> FaultPlan::faultFor(FeedSimEndpoint endpoint, quint64 requestIndex,
                                             quint64 seed) const
{
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const FaultRule &rule = rules[i];
        if (rule.endpoint != endpoint || rule.rate <= 0.0)
            continue;
        // Folding in i gives each rule a draw of its own for the same request.
        const quint64 h = splitMix(
            splitMix(splitMix(seed ^ 0xFA017ull) + static_cast<quint64>(endpoint) * 0x1000193ull) +
            requestIndex * 0x9E37ull + static_cast<quint64>(i));
        // The top 53 bits scaled by 2^-53 give u in [0, 1), so rate 1 always fails and rate 0 is
        // already skipped.
        const double u = static_cast<double>(h >> 11) * 0x1.0p-53;
        // The first hit wins, so earlier rules shadow later ones on the requests they hit.
        if (u < rule.rate)
            return rule.kind;
    }
    return std::nullopt;
}
