#pragma once

#include "AircraftWatchList.h"
#include "FlightFeed.h"
#include "FollowedFlightDetails.h"
#include "LocationPoint.h"
#include "MediaClock.h"
#include "NearbyAirport.h"
#include "PositionedAircraft.h"
#include "RadarCLIOptions.h"
#include "RadarKinematicsEngine.h"
#include "RadarScheduler.h"
#include "SidebarFilter.h"
#include "SpeedUnit.h"
#include "VisibleAircraftList.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class AirportDatabase;

// The one observable state object behind the window: the centre, the radius,
// the display switches, the followed aircraft, the nearby airports and the
// tracked aircraft, plus the frame and poll loops that keep them moving.
//
// Every setter emits its change signal on every call, even when the value is
// equal, so views redraw whenever a property is assigned. Main thread only:
// feed answers are applied back on the main thread and dropped once the view
// model is gone.
class RadarViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double radiusMiles READ radiusMiles WRITE setRadiusMiles NOTIFY radiusMilesChanged)
    Q_PROPERTY(bool showAirports READ showAirports WRITE setShowAirports NOTIFY showAirportsChanged)
    Q_PROPERTY(bool showCompactTags READ showCompactTags WRITE setShowCompactTags NOTIFY
                   showCompactTagsChanged)
    Q_PROPERTY(bool showMap READ showMap WRITE setShowMap NOTIFY showMapChanged)
    Q_PROPERTY(bool lockCameraToFollowed READ lockCameraToFollowed WRITE setLockCameraToFollowed
                   NOTIFY lockCameraToFollowedChanged)
    Q_PROPERTY(
        QString locationInput READ locationInput WRITE setLocationInput NOTIFY locationInputChanged)
    Q_PROPERTY(bool isEditingLocation READ isEditingLocation WRITE setIsEditingLocation NOTIFY
                   isEditingLocationChanged)
    Q_PROPERTY(QString feedStatus READ feedStatus NOTIFY feedStatusChanged)
    Q_PROPERTY(quint64 frameTick READ frameTick NOTIFY frameTickChanged)

public:
    using PositionedAircraft = ::PositionedAircraft;

    // A point in degrees.
    struct Center
    {
        double lat = 0;
        double lon = 0;
        friend bool operator==(const Center &, const Center &) = default;
    };

    static constexpr std::array<double, 6> milePresets{5, 10, 25, 50, 100, 200};
    static constexpr double minRadiusMiles = 2.0;
    static constexpr double maxRadiusMiles = 250.0;
    static constexpr int maxNearbyAirports = 40;
    static constexpr quint64 lockedAirportRefreshFrames = 30;

    // Receives the start-up line, without a line feed.
    using LineSink = std::function<void(const QString &line)>;

    // Everything injected: the feeds, the airports, the clock, the timers and
    // where the start-up line goes. The references must outlive the view model.
    RadarViewModel(const RadarCLIOptions &options, FlightFeed &feed,
                   const AirportDatabase &airports, MediaClock &clock, RadarScheduler &scheduler,
                   LineSink startupLineSink, QObject *parent = nullptr);
    // The application's: the given feeds and airports, the steady clock,
    // QTimers and standard output.
    RadarViewModel(const RadarCLIOptions &options, FlightFeed &feed,
                   const AirportDatabase &airports, QObject *parent = nullptr);
    ~RadarViewModel() override;

    // Published state.
    const LocationPoint &userLocation() const { return m_userLocation; }
    double radiusMiles() const { return m_radiusMiles; }
    bool showAirports() const { return m_showAirports; }
    bool showCompactTags() const { return m_showCompactTags; }
    // The land, coastline and border map under the range rings.
    bool showMap() const { return m_showMap; }
    bool lockCameraToFollowed() const { return m_lockCameraToFollowed; }
    SpeedUnit speedUnit() const { return m_speedUnit; }
    SidebarFilter sidebarFilter() const { return m_sidebarFilter; }
    const QString &locationInput() const { return m_locationInput; }
    bool isEditingLocation() const { return m_isEditingLocation; }
    const std::optional<QString> &followedAircraftID() const { return m_followedAircraftID; }
    const std::optional<FollowedFlightDetails> &followedDetails() const
    {
        return m_followedDetails;
    }
    const std::optional<QString> &hoveredAircraftID() const { return m_hoveredAircraftID; }
    const std::optional<QString> &hoveredAirportID() const { return m_hoveredAirportID; }
    const QList<NearbyAirport> &nearbyAirports() const { return m_nearbyAirports; }
    const QString &feedStatus() const { return m_feedStatus; }
    quint64 frameTick() const { return m_frameTick; }

    void setUserLocation(const LocationPoint &location);
    // Clamps to 2...250 miles (not-a-number becomes 250), refreshes the nearby
    // airports and restarts the 0.28 s poll debounce: once per call.
    void setRadiusMiles(double miles);
    void setShowAirports(bool show);
    void setShowCompactTags(bool show);
    void setShowMap(bool show);
    void setLockCameraToFollowed(bool lock);
    void setSpeedUnit(SpeedUnit unit);
    void setSidebarFilter(SidebarFilter filter);
    void setLocationInput(const QString &text);
    void setIsEditingLocation(bool editing);
    void setHoveredAircraftID(const std::optional<QString> &id);
    void setHoveredAirportID(const std::optional<QString> &id);

    RadarKinematicsEngine &kinematics() { return m_kinematics; }
    const RadarKinematicsEngine &kinematics() const { return m_kinematics; }

    // The followed aircraft's rendered position while the camera is locked to
    // it and it is tracked; the user's location otherwise.
    Center effectiveCenter() const;
    void refreshNearbyAirports();

    // Starts one poll now, unless one is in flight (and not yet overdue).
    void triggerImmediatePoll();
    bool isPolling() const { return m_isPolling; }
    // A poll is given up once it has run this long: two requests one after the
    // other at their whole-transfer limit of 10 s, plus 10 s to parse and merge.
    static constexpr double pollTimeLimitSeconds = 30.0;
    // Gives up the poll in flight when it has run past the limit: its answer
    // is dropped, stale aircraft are removed and the status reads
    // "Scanning...". Returns whether it did. Every poll start calls it.
    bool abandonOverduePoll();

    // Moves the centre to a coordinate pair or a known airport; does nothing
    // when the text names neither.
    void applyLocationQuery(const QString &query);
    // Moves the centre to the IP-geolocated position; returns at once.
    void resetToMyLocation();

    // The tracked aircraft inside the radius, nearest the effective centre
    // first, each marked when it matches the watch list.
    QList<PositionedAircraft> visibleAircraft() const;
    // The `--watch` patterns of the options (empty: nothing is watched).
    const AircraftMatcher &watchPatterns() const { return m_watchList.matcher(); }
    // The followed aircraft wherever it is, while it is tracked.
    std::optional<PositionedAircraft> followedPositionedAircraft() const;
    // Follows `id` (none stops following) and fetches the flight's details.
    void selectAircraft(const std::optional<QString> &id);

    // The start-up line, e.g. "nimbrel · San Jose (SJC) (37.3626, -121.9291 · 30 mi)".
    // The label goes through DisplayText: it may come from a remote answer.
    static QString startupLine(const LocationPoint &location, double radiusMiles);
    // "%.4f, %.4f" with a point as decimal separator.
    static QString coordinateLabel(double lat, double lon);
    // `text` through DisplayText::filtered: no control, bidi or separator characters.
    static QString withoutControlCharacters(const QString &text);

Q_SIGNALS:
    void userLocationChanged();
    void radiusMilesChanged();
    void showAirportsChanged();
    void showCompactTagsChanged();
    void showMapChanged();
    void lockCameraToFollowedChanged();
    void speedUnitChanged();
    void sidebarFilterChanged();
    void locationInputChanged();
    void isEditingLocationChanged();
    void followedAircraftIDChanged();
    void followedDetailsChanged();
    void hoveredAircraftIDChanged();
    void hoveredAirportIDChanged();
    void nearbyAirportsChanged();
    void feedStatusChanged();
    void frameTickChanged();
    // A feed request or the code applying its answer threw: `what` says what.
    // The view model carries on (the next poll is the retry).
    void taskFailed(const QString &what);

private:
    struct OwnedServices;

    void initialize(const RadarCLIOptions &options);
    void startLoops(bool needsGeolocation);
    void runStartupTask(bool needsGeolocation);
    void finishStartup(bool needsGeolocation);
    void scheduleDebouncedPoll();
    void onFrame();
    // A poll's answer made ready for ingest off this thread.
    struct PreparedPoll
    {
        std::shared_ptr<const PreparedReports> reports;
        QString sourceLabel;
    };
    void applyPollResult(quint64 generation, const Center &center,
                         const std::optional<PreparedPoll> &result);
    void reportTaskFailure(const QString &what);
    void applyNewCenter(const LocationPoint &center);
    PositionedAircraft positioned(const AircraftState &aircraft, const Center &center) const;

    void setFollowedAircraftID(const std::optional<QString> &id);
    void setFollowedDetails(const std::optional<FollowedFlightDetails> &details);
    void setNearbyAirports(const QList<NearbyAirport> &airports);
    void setFeedStatus(const QString &status);

    // Applies a feed answer on this object's thread if the view model still
    // exists; `apply` gets no value when the future was cancelled. When the
    // request or `apply` throws, `failed` runs and taskFailed is emitted.
    template<typename T, typename Apply, typename Failed = void (*)()>
    QFuture<void> whenFinished(
        QFuture<T> future, Apply apply, Failed failed = [] {});

    std::unique_ptr<OwnedServices> m_owned; // first: the references below may point into it
    FlightFeed &m_feed;
    const AirportDatabase &m_airports;
    MediaClock &m_clock;
    RadarScheduler &m_scheduler;
    LineSink m_startupLineSink;

    // Published.
    LocationPoint m_userLocation{37.3394, -121.895, QStringLiteral("Locating...")};
    double m_radiusMiles = 30.0;
    bool m_showAirports = true;
    bool m_showCompactTags = true;
    bool m_showMap = true;
    bool m_lockCameraToFollowed = false;
    SpeedUnit m_speedUnit = SpeedUnit::knots;
    SidebarFilter m_sidebarFilter = SidebarFilter::all;
    QString m_locationInput;
    bool m_isEditingLocation = false;
    std::optional<QString> m_followedAircraftID;
    std::optional<FollowedFlightDetails> m_followedDetails;
    std::optional<QString> m_hoveredAircraftID;
    std::optional<QString> m_hoveredAirportID;
    QList<NearbyAirport> m_nearbyAirports;
    QString m_feedStatus = QStringLiteral("Connecting...");
    quint64 m_frameTick = 0;

    RadarKinematicsEngine m_kinematics;
    mutable AircraftWatchList m_watchList;     // a memo, filled by visibleAircraft()
    mutable VisibleAircraftList m_visibleList; // what one frame's list leaves for the next

    // Polling state.
    std::unique_ptr<RadarTimer> m_frameTimer;
    std::unique_ptr<RadarTimer> m_pollTimer;
    std::unique_ptr<RadarTimer> m_debounceTimer;
    double m_lastFrameTimestamp = 0;
    bool m_isPolling = false;
    double m_pollStartedAt = 0;
    quint64 m_pollGeneration = 0; // bumped by every poll and every abandonment
    QFuture<void> m_pollTask;
    QFuture<LiveFeedResult> m_pollRequest; // cancelled when the poll is given up
    // The batch ingested last, until the next poll takes it along to compare
    // its answer with (and to let it go off this thread).
    std::shared_ptr<const PreparedReports> m_lastReports;

    // The detail fetch of the current selection; a newer selection bumps the
    // generation so that an older answer is dropped even if it arrives late.
    QFuture<void> m_detailTask;
    quint64 m_detailGeneration = 0;
};
