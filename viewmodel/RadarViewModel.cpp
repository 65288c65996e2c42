#include "RadarViewModel.h"

#include "AirportDatabase.h"
#include "DisplayText.h"
#include "NumberText.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

void writeToStandardOutput(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// White space that is not a line break.
bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return false;
    default:
        return c.isSpace();
    }
}

QString trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The runs of non-blank characters of `text`.
QStringList splitAtBlanks(QStringView text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || isBlank(text[i]);
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            words.append(text.sliced(start, i - start).toString());
            start = -1;
        }
    }
    return words;
}

// A coordinate pair "lat, lon" as typed into the location field, or "lat lon"
// with blanks alone between the two numbers.
std::optional<RadarViewModel::Center> coordinatePair(const QString &text)
{
    QStringList pieces;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        pieces.append(trimmedBlanks(piece));
    if (pieces.size() == 1)
        pieces = splitAtBlanks(pieces.first());
    if (pieces.size() != 2)
        return std::nullopt;
    const auto lat = RadarCLIOptions::readNumber(pieces.at(0));
    const auto lon = RadarCLIOptions::readNumber(pieces.at(1));
    if (!lat || !lon)
        return std::nullopt;
    // Written so that not-a-number fails.
    if (!(std::abs(*lat) <= 90.0) || !(std::abs(*lon) <= 180.0))
        return std::nullopt;
    return RadarViewModel::Center{*lat, *lon};
}

} // namespace

struct RadarViewModel::OwnedServices
{
    SteadyMediaClock clock;
    QtRadarScheduler scheduler;
};

RadarViewModel::RadarViewModel(const RadarCLIOptions &options, FlightFeed &feed,
                               const AirportDatabase &airports, MediaClock &clock,
                               RadarScheduler &scheduler, LineSink startupLineSink, QObject *parent)
    : QObject(parent), m_feed(feed), m_airports(airports), m_clock(clock), m_scheduler(scheduler),
      m_startupLineSink(std::move(startupLineSink))
{
    initialize(options);
}

RadarViewModel::RadarViewModel(const RadarCLIOptions &options, FlightFeed &feed,
                               const AirportDatabase &airports, QObject *parent)
    : QObject(parent), m_owned(std::make_unique<OwnedServices>()), m_feed(feed),
      m_airports(airports), m_clock(m_owned->clock), m_scheduler(m_owned->scheduler),
      m_startupLineSink(writeToStandardOutput)
{
    initialize(options);
}

RadarViewModel::~RadarViewModel()
{
    // The timers go first so no callback can run into a half-destroyed object.
    m_frameTimer.reset();
    m_pollTimer.reset();
    m_debounceTimer.reset();
    m_detailTask.cancel();
}

void RadarViewModel::initialize(const RadarCLIOptions &options)
{
    m_lastFrameTimestamp = m_clock.now();
    m_watchList = AircraftWatchList(options.watchPatterns);
    m_debounceTimer = m_scheduler.createTimer(RadarTimerKind::debounce, [this] {
        // The debounce's poll: skipped like any other while one is in flight.
        triggerImmediatePoll();
    });

    setRadiusMiles(options.initialMiles);
    setSpeedUnit(options.speedUnit);

    if (options.customLat && options.customLon) {
        setUserLocation(LocationPoint{*options.customLat, *options.customLon,
                                      coordinateLabel(*options.customLat, *options.customLon)});
        refreshNearbyAirports();
        startLoops(false);
        return;
    }
    if (options.customLocationQuery) {
        if (const auto airport = m_airports.lookup(*options.customLocationQuery)) {
            const QString label = airport->city.isEmpty() ? airport->code
                                                          : airport->city + QStringLiteral(" (") +
                                                                airport->code + QLatin1Char(')');
            setUserLocation(LocationPoint{airport->lat, airport->lon, label});
            refreshNearbyAirports();
            startLoops(false);
            return;
        }
    }
    refreshNearbyAirports();
    startLoops(true);
}

// MARK: Published setters

void RadarViewModel::setUserLocation(const LocationPoint &location)
{
    m_userLocation = location;
    DisplayText::filter(m_userLocation.label); // may come from a geolocation answer
    Q_EMIT userLocationChanged();
}

void RadarViewModel::setRadiusMiles(double miles)
{
    // Clamped before it is stored, so no observer ever reads a radius outside
    // the range; the refresh and the debounce follow once per assignment.
    const double clamped = std::isnan(miles)
                               ? maxRadiusMiles
                               : std::max(std::min(miles, maxRadiusMiles), minRadiusMiles);
    m_radiusMiles = clamped;
    Q_EMIT radiusMilesChanged();
    refreshNearbyAirports();
    scheduleDebouncedPoll();
}

void RadarViewModel::setShowAirports(bool show)
{
    m_showAirports = show;
    Q_EMIT showAirportsChanged();
}

void RadarViewModel::setShowCompactTags(bool show)
{
    m_showCompactTags = show;
    Q_EMIT showCompactTagsChanged();
}

void RadarViewModel::setShowMap(bool show)
{
    m_showMap = show;
    Q_EMIT showMapChanged();
}

void RadarViewModel::setLockCameraToFollowed(bool lock)
{
    m_lockCameraToFollowed = lock;
    Q_EMIT lockCameraToFollowedChanged();
}

void RadarViewModel::setSpeedUnit(SpeedUnit unit)
{
    m_speedUnit = unit;
    Q_EMIT speedUnitChanged();
}

void RadarViewModel::setSidebarFilter(SidebarFilter filter)
{
    m_sidebarFilter = filter;
    Q_EMIT sidebarFilterChanged();
}

void RadarViewModel::setLocationInput(const QString &text)
{
    m_locationInput = text;
    Q_EMIT locationInputChanged();
}

void RadarViewModel::setIsEditingLocation(bool editing)
{
    m_isEditingLocation = editing;
    Q_EMIT isEditingLocationChanged();
}

void RadarViewModel::setHoveredAircraftID(const std::optional<QString> &id)
{
    m_hoveredAircraftID = id;
    Q_EMIT hoveredAircraftIDChanged();
}

void RadarViewModel::setHoveredAirportID(const std::optional<QString> &id)
{
    m_hoveredAirportID = id;
    Q_EMIT hoveredAirportIDChanged();
}

void RadarViewModel::setFollowedAircraftID(const std::optional<QString> &id)
{
    m_followedAircraftID = id;
    Q_EMIT followedAircraftIDChanged();
}

void RadarViewModel::setFollowedDetails(const std::optional<FollowedFlightDetails> &details)
{
    m_followedDetails = details;
    if (m_followedDetails) {
        FollowedFlightDetails &d = *m_followedDetails;
        for (QString *text : {&d.fullModelName, &d.airlineName, &d.originCode, &d.originName,
                              &d.destinationCode, &d.destinationName, &d.statusText})
            DisplayText::filter(*text);
    }
    Q_EMIT followedDetailsChanged();
}

void RadarViewModel::setNearbyAirports(const QList<NearbyAirport> &airports)
{
    m_nearbyAirports = airports;
    Q_EMIT nearbyAirportsChanged();
}

void RadarViewModel::setFeedStatus(const QString &status)
{
    m_feedStatus = status;
    Q_EMIT feedStatusChanged();
}

// MARK: Centre and airports

RadarViewModel::Center RadarViewModel::effectiveCenter() const
{
    if (m_lockCameraToFollowed && m_followedAircraftID) {
        const auto &tracked = m_kinematics.aircraftByID();
        const auto it = tracked.constFind(*m_followedAircraftID);
        if (it != tracked.cend())
            return Center{it->renderLat, it->renderLon};
    }
    return Center{m_userLocation.lat, m_userLocation.lon};
}

void RadarViewModel::refreshNearbyAirports()
{
    const Center center = effectiveCenter();
    setNearbyAirports(
        m_airports.airportsNear(center.lat, center.lon, m_radiusMiles, maxNearbyAirports));
}

// MARK: Loops

template<typename T, typename Apply, typename Failed>
QFuture<void> RadarViewModel::whenFinished(QFuture<T> future, Apply apply, Failed failed)
{
    // The continuation comes back through the application object, which
    // outlives every request, rather than through this object: Qt asserts when
    // a continuation's context dies before the future finishes. Whether the
    // view model still exists is then checked on its own thread.
    QObject *context = QCoreApplication::instance();
    if (!context || context->thread() != thread())
        context = this;
    QPointer<RadarViewModel> self(this);
    // An exception from the request or from `apply` (an allocation failure,
    // say) would otherwise end silently inside the future: report it.
    const auto fail = [self, failed](const QString &what) {
        if (!self)
            return;
        failed();
        self->reportTaskFailure(what);
    };
    return future
        .then(context,
              [self, apply](const T &value) mutable {
                  if (self)
                      apply(std::optional<T>(value));
              })
        .onCanceled(context,
                    [self, apply]() mutable {
                        if (self)
                            apply(std::optional<T>());
                    })
        .onFailed(context,
                  [fail](const std::exception &e) { fail(QString::fromLocal8Bit(e.what())); })
        .onFailed(context, [fail] { fail(QStringLiteral("unknown exception")); });
}

void RadarViewModel::reportTaskFailure(const QString &what)
{
    qWarning("nimbrel: a background task failed: %s", qUtf8Printable(what));
    Q_EMIT taskFailed(what);
}

void RadarViewModel::startLoops(bool needsGeolocation)
{
    m_lastFrameTimestamp = m_clock.now();
    m_frameTimer = m_scheduler.createTimer(RadarTimerKind::frame, [this] { onFrame(); });
    m_frameTimer->start();
    m_pollTimer = m_scheduler.createTimer(RadarTimerKind::poll, [this] { triggerImmediatePoll(); });
    m_pollTimer->start();
    // The start-up task runs at the first turn of the event loop, after the
    // construction has returned; it is dropped if the view model dies first.
    QMetaObject::invokeMethod(
        this, [this, needsGeolocation] { runStartupTask(needsGeolocation); }, Qt::QueuedConnection);
}

void RadarViewModel::runStartupTask(bool needsGeolocation)
{
    if (!needsGeolocation) {
        finishStartup(false);
        return;
    }
    whenFinished(m_feed.resolveUserLocation(), [this](const std::optional<LocationPoint> &point) {
        // A cancelled lookup leaves the default centre in place; the line and
        // the first poll still follow.
        if (point)
            setUserLocation(*point);
        finishStartup(true);
    });
}

void RadarViewModel::finishStartup(bool needsGeolocation)
{
    if (m_startupLineSink)
        m_startupLineSink(startupLine(m_userLocation, m_radiusMiles));
    if (needsGeolocation)
        refreshNearbyAirports();
    triggerImmediatePoll();
}

void RadarViewModel::scheduleDebouncedPoll()
{
    m_debounceTimer->stop();
    m_debounceTimer->start();
}

void RadarViewModel::onFrame()
{
    const double now = m_clock.now();
    const double dt = now - m_lastFrameTimestamp;
    m_lastFrameTimestamp = now;
    m_kinematics.step(now, dt);
    if (m_lockCameraToFollowed && m_frameTick % lockedAirportRefreshFrames == 0)
        refreshNearbyAirports();
    ++m_frameTick;
    Q_EMIT frameTickChanged();
}

void RadarViewModel::triggerImmediatePoll()
{
    abandonOverduePoll();
    if (m_isPolling)
        return;
    m_isPolling = true;
    m_pollStartedAt = m_clock.now();
    const quint64 generation = ++m_pollGeneration;
    const Center center = effectiveCenter();
    const double radius = m_radiusMiles;
    const double now = m_clock.now();
    m_pollRequest = m_feed.fetchLiveAircraft(center.lat, center.lon, radius, now);
    // The answer is made ready for ingest where it is made (the feeds' worker;
    // at once where a feed answers on this thread), against the batch ingested
    // last, which goes along and is let go there: this thread only applies it.
    auto prepare = [previous = std::move(m_lastReports),
                    generation](const LiveFeedResult &result) mutable {
        const std::shared_ptr<const PreparedReports> before = std::move(previous);
        return PreparedPoll{
            std::make_shared<const PreparedReports>(result.observations, before.get(), generation),
            result.sourceLabel};
    };
    m_pollTask = whenFinished(
        m_pollRequest.then(QtFuture::Launch::Sync, std::move(prepare)),
        [this, generation, center](const std::optional<PreparedPoll> &result) {
            applyPollResult(generation, center, result);
        },
        [this, generation] {
            if (generation == m_pollGeneration)
                m_isPolling = false;
        });
}

bool RadarViewModel::abandonOverduePoll()
{
    if (!m_isPolling || !(m_clock.now() - m_pollStartedAt >= pollTimeLimitSeconds))
        return false;
    // Its answer, should it still come, is dropped by the generation test.
    ++m_pollGeneration;
    m_pollTask.cancel();
    m_pollRequest.cancel(); // its parsing and merging stop soon
    m_isPolling = false;
    // As for an answer that names no source: stale aircraft leave, and the
    // footer stops naming sources that no longer answer.
    m_kinematics.ingest({}, m_clock.now());
    setFeedStatus(QStringLiteral("Scanning..."));
    return true;
}

void RadarViewModel::applyPollResult(quint64 generation, const Center &center,
                                     const std::optional<PreparedPoll> &result)
{
    if (generation != m_pollGeneration)
        return; // abandoned
    m_pollRequest = {};
    // A cancelled request (the feed shutting down) changes nothing but frees
    // the guard, so the next timer poll can run.
    if (result) {
        m_kinematics.ingest(*result->reports, m_clock.now(), center.lat, center.lon);
        m_lastReports = result->reports;
        setFeedStatus(result->sourceLabel);
    }
    m_isPolling = false;
}

// MARK: Location

void RadarViewModel::applyLocationQuery(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return;
    if (const auto pair = coordinatePair(trimmed)) {
        applyNewCenter(LocationPoint{pair->lat, pair->lon, coordinateLabel(pair->lat, pair->lon)});
        return;
    }
    const auto airport = m_airports.lookup(trimmed);
    if (!airport)
        return;
    const QString label =
        airport->city.isEmpty()
            ? airport->name + QStringLiteral(" (") + airport->code + QLatin1Char(')')
            : airport->city + QStringLiteral(" \u00B7 ") + airport->code;
    applyNewCenter(LocationPoint{airport->lat, airport->lon, label});
}

void RadarViewModel::applyNewCenter(const LocationPoint &center)
{
    setUserLocation(center);
    setLockCameraToFollowed(false);
    m_kinematics.clear();
    setFollowedAircraftID(std::nullopt);
    setFollowedDetails(std::nullopt);
    refreshNearbyAirports();
    triggerImmediatePoll();
    setIsEditingLocation(false);
}

void RadarViewModel::resetToMyLocation()
{
    setFeedStatus(QStringLiteral("Locating..."));
    whenFinished(m_feed.resolveUserLocation(), [this](const std::optional<LocationPoint> &point) {
        if (!point)
            return;
        setUserLocation(*point);
        setLockCameraToFollowed(false);
        m_kinematics.clear();
        refreshNearbyAirports();
        triggerImmediatePoll();
    });
}

// MARK: Following

void RadarViewModel::selectAircraft(const std::optional<QString> &id)
{
    m_detailTask.cancel();
    ++m_detailGeneration;

    if (!m_followedAircraftID && !id)
        return;
    setFollowedAircraftID(id);
    setFollowedDetails(std::nullopt);

    if (id) {
        const auto &tracked = m_kinematics.aircraftByID();
        const auto it = tracked.constFind(*id);
        if (it != tracked.cend()) {
            const std::optional<QString> &fr24Id = it->texts->fr24Id;
            if (!fr24Id || fr24Id->isEmpty())
                return;
            const quint64 generation = m_detailGeneration;
            const QString selectedID = *id;
            // The handle kept is the end of the chain, never the feed's own
            // future: Qt 6.4 walks a finished future's continuation chain on
            // cancel() and may reach freed links. Cancelling is best effort;
            // the generation test below drops a late answer either way.
            m_detailTask = whenFinished(
                m_feed.fetchFollowedFlightDetails(*fr24Id),
                [this, generation,
                 selectedID](const std::optional<std::optional<FollowedFlightDetails>> &answer) {
                    if (!answer || !*answer)
                        return; // cancelled, or nothing to show
                    if (generation != m_detailGeneration)
                        return; // a newer selection was made
                    if (m_followedAircraftID != selectedID)
                        return; // no longer followed
                    const FollowedFlightDetails &details = **answer;
                    setFollowedDetails(details);
                    m_kinematics.enrichMetadata(selectedID, details.fullModelName,
                                                details.originCode, details.destinationCode);
                });
            return;
        }
    }
    setLockCameraToFollowed(false);
}

// MARK: Text

QString RadarViewModel::coordinateLabel(double lat, double lon)
{
    return NumberText::fixed(lat, 4) + QStringLiteral(", ") + NumberText::fixed(lon, 4);
}

QString RadarViewModel::withoutControlCharacters(const QString &text)
{
    return DisplayText::filtered(text);
}

QString RadarViewModel::startupLine(const LocationPoint &location, double radiusMiles)
{
    return QStringLiteral("nimbrel \u00B7 ") + withoutControlCharacters(location.label) +
           QStringLiteral(" (") + NumberText::fixed(location.lat, 4) + QStringLiteral(", ") +
           NumberText::fixed(location.lon, 4) + QStringLiteral(" \u00B7 ") +
           NumberText::fixed(radiusMiles, 0) + QStringLiteral(" mi)");
}
