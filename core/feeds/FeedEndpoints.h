#pragma once

#include <QString>

// Every outside host Nimbrel talks to. Paths and queries are fixed by the code
// that builds each request; only these bases are configuration.
struct FeedEndpoints
{
    QString zoneFeedBase = QStringLiteral("https://data-cloud.flightradar24.com");
    QString flightDetailsBase = QStringLiteral("https://data-live.flightradar24.com");
    QString primaryADSBBase = QStringLiteral("https://api.airplanes.live");
    QString secondaryADSBBase = QStringLiteral("https://opendata.adsb.fi");
    QString ipWhoIsBase = QStringLiteral("https://ipwho.is");
    QString ipInfoBase = QStringLiteral("https://ipinfo.io");
    QString geoJSBase = QStringLiteral("https://get.geojs.io");

    // Every source at one base URL (a local mirror, a replay, a simulator).
    static FeedEndpoints allAt(const QString &baseUrl)
    {
        QString base = baseUrl;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return FeedEndpoints{base, base, base, base, base, base, base};
    }

    friend bool operator==(const FeedEndpoints &, const FeedEndpoints &) = default;
};
