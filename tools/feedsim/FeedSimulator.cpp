/*
 * Answers HTTP requests for every simulated feed. The server calls handle(), which has route()
 * match the path, parse the coordinates or query values, and build a healthy body from the traffic
 * model at the current clock time. handle() then counts the request for its endpoint and asks the
 * fault plan whether that request's index gets a fault, which applyFault() imposes. Paths that
 * match no endpoint get a 404 and are neither counted nor faulted. answer() runs the same steps
 * without the server, and the counters are atomics so concurrent requests each get their own
 * index.
 */
#include "FeedSimulator.h"

#include "GeoMath.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// A leading '+' is stripped here because std::from_chars rejects it, and the whole text must be
// consumed. "+12.5" gives 12.5, while "12abc", "", "inf", "nan" and the out-of-range "1e400" give
// nothing.
std::optional<double> parseNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Empty parts are kept, so the leading slash of a path yields an empty first part.
// "/v2/point/1/2/3" splits into six parts: "", "v2", "point", "1", "2" and "3". An empty text
// gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Decodes %XX hex escapes and turns '+' into a space, so "a%2Cb+c" becomes "a,b c". A '%' that is
// not followed by two hex digits inside the text is copied unchanged.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int value = 0;
            const auto r = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            if (r.ec == std::errc() && r.ptr == text.data() + i + 3) {
                out.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
    return out;
}

// Returns the decoded value of the first pair whose undecoded name matches exactly. A pair without
// '=' gives an empty string, and a name that is absent gives nothing.
std::optional<std::string> queryValue(std::string_view query, std::string_view name)
{
    for (std::string_view pair : split(query, '&')) {
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return percentDecoded(eq == std::string_view::npos ? std::string_view()
                                                               : pair.substr(eq + 1));
    }
    return std::nullopt;
}

// Only the status and the body are set; the content type and the delivery keep HttpAnswer's
// defaults.
HttpAnswer jsonAnswer(int status, std::string body)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

HttpAnswer badRequest()
{
    return jsonAnswer(400, "{\"msg\":\"invalid request\"}");
}

double wallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// Members are initialised in declaration order, so m_traffic reads m_config after the config has
// been moved into it. The server's handler captures this and forwards every request to handle().
FeedSimulator::FeedSimulator(FeedSimConfig config)
    : m_config(std::move(config)),
      m_traffic(TrafficModel::Settings{m_config.seed, m_config.aircraftPer100Miles}),
      m_server([this](const HttpRequest &request) { return handle(request); })
{}

FeedSimulator::~FeedSimulator()
{
    // This runs in the destructor body, before any member is destroyed. m_requestCounts is
    // declared after m_server and would otherwise be destroyed first.
    stop();
}

quint16 FeedSimulator::start()
{
    // Listens on the configured port; a port of 0 leaves the choice to the server, and port()
    // reports the result.
    return m_server.start(m_config.port);
}

void FeedSimulator::stop()
{
    m_server.stop();
}

QString FeedSimulator::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

double FeedSimulator::now() const
{
    return m_config.clock ? m_config.clock() : wallClock();
}

quint64 FeedSimulator::requestCount(FeedSimEndpoint endpoint) const
{
    // Counts every request routed to this endpoint, including 400s, 404s for unknown flights and
    // faulted requests. Unmatched paths are never counted.
    return m_requestCounts[static_cast<size_t>(endpoint)].load();
}

HttpAnswer FeedSimulator::answer(const std::string &target)
{
    // Builds the request the server would pass in. The path is percent-decoded, but the query
    // stays raw because queryValue() decodes each value itself. "/clickhandler/?flight=a%2Bb"
    // gives the path "/clickhandler/" and the query "flight=a%2Bb".
    HttpRequest request;
    request.method = "GET";
    request.target = target;
    const size_t question = target.find('?');
    request.path = percentDecoded(std::string_view(target).substr(0, question));
    request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    return handle(request);
}

HttpAnswer FeedSimulator::handle(const HttpRequest &request)
{
    std::optional<FeedSimEndpoint> endpoint;
    std::optional<AskedArea> area;
    // route() sets endpoint only for a recognised path. It sets area only for an aggregator or
    // zone request whose numbers parsed.
    HttpAnswer answer = route(request, endpoint, area);
    std::optional<FaultKind> fault;
    if (endpoint) {
        // fetch_add returns the old count, so the first request to an endpoint has index 0 and
        // concurrent requests never share an index. The fault plan decides from that index and the
        // seed.
        const quint64 index = m_requestCounts[static_cast<size_t>(*endpoint)].fetch_add(1);
        fault = m_config.faults.faultFor(*endpoint, index, m_config.seed);
        if (fault)
            answer = applyFault(std::move(answer), *fault, *endpoint, area);
        // The callback sees the request after any fault has been applied, together with the fault
        // kind.
        if (m_config.onRequest)
            m_config.onRequest(*endpoint, request.target, fault);
    }
    return answer;
}

HttpAnswer FeedSimulator::applyFault(HttpAnswer answer, FaultKind fault, FeedSimEndpoint endpoint,
                                     const std::optional<AskedArea> &area) const
{
    using Delivery = HttpAnswer::Delivery;
    if (HostileBodies::isHostileBody(fault)) {
        // Only a healthy answer is made hostile (a flight not found stays so).
        if (answer.status == 200)
            answer.body = HostileBodies::apply(fault, endpoint, std::move(answer.body), area, now(),
                                               m_config.hostile);
        return answer;
    }
    // Transport faults rewrite the status, the body or the delivery. stall, slowDrip and dropped
    // keep the routed status and body and change only how the answer is sent.
    switch (fault) {
    case FaultKind::status204:
        answer.status = 204;
        answer.body.clear();
        break;
    case FaultKind::status404:
        answer.status = 404;
        answer.body = "{\"msg\":\"not found\"}";
        break;
    case FaultKind::status500:
        answer.status = 500;
        answer.contentType = "text/html; charset=utf-8";
        answer.body = "<html><body><h1>500 Internal Server Error</h1></body></html>";
        break;
    case FaultKind::stall:
        answer.delivery = Delivery::stall;
        answer.stallSeconds = m_config.stallSeconds;
        break;
    case FaultKind::slowDrip:
        answer.delivery = Delivery::drip;
        answer.dripSeconds = m_config.dripSeconds;
        break;
    case FaultKind::notJson:
        answer.status = 200;
        answer.contentType = "text/html; charset=utf-8";
        answer.body = "<!DOCTYPE html><html><head><title>Just a moment...</title></head>"
                      "<body>Checking your browser before accessing the site.</body></html>";
        break;
    case FaultKind::truncated:
        answer.status = 200;
        answer.delivery = Delivery::truncated;
        // A body shorter than two bytes is replaced by a small JSON object before the delivery is
        // marked truncated.
        if (answer.body.size() < 2)
            answer.body = "{\"ac\":[]}";
        break;
    case FaultKind::scalar:
        answer.status = 200;
        answer.body = "42";
        break;
    case FaultKind::oversized:
        answer.status = 200;
        answer.delivery = Delivery::oversized;
        answer.oversizedBytes = m_config.oversizedBytes;
        // Only the byte count from the config goes with this answer; the body itself is emptied.
        answer.body.clear();
        break;
    case FaultKind::dropped:
        answer.delivery = Delivery::dropped;
        break;
    default:
        break;
    }
    return answer;
}

HttpAnswer FeedSimulator::route(const HttpRequest &request,
                                std::optional<FeedSimEndpoint> &endpoint,
                                std::optional<AskedArea> &area) const
{
    const std::string_view path = request.path;
    // One clock reading serves the whole routed answer, so the selected traffic and the time
    // stamps in the body agree.
    const double time = now();

    if (path == "/") {
        endpoint = FeedSimEndpoint::ipWhoIs;
        return jsonAnswer(200, FeedResponses::ipWhoIsBody(m_config.center));
    }
    if (path == "/json") {
        endpoint = FeedSimEndpoint::ipInfo;
        return jsonAnswer(200, FeedResponses::ipInfoBody(m_config.center));
    }
    if (path == "/v1/ip/geo.json") {
        endpoint = FeedSimEndpoint::geoJS;
        return jsonAnswer(200, FeedResponses::geoJSBody(m_config.center));
    }

    // The aggregators: /v2/point/{lat}/{lon}/{nm} and
    // /api/v2/lat/{lat}/lon/{lon}/dist/{nm}. Their radius is capped at 250 nm.
    const auto parts = split(path, '/');
    // Counting the empty first part, "/v2/point/47.6/-122.3/50" has six parts and
    // "/api/v2/lat/47.6/lon/-122.3/dist/50" has nine. The numbers therefore sit at indices 3 to 5
    // for the primary form and at 4, 6 and 8 for the secondary form.
    const bool primary = parts.size() == 6 && parts[1] == "v2" && parts[2] == "point";
    const bool secondary = parts.size() == 9 && parts[1] == "api" && parts[2] == "v2" &&
                           parts[3] == "lat" && parts[5] == "lon" && parts[7] == "dist";
    if (primary || secondary) {
        endpoint = primary ? FeedSimEndpoint::primaryADSB : FeedSimEndpoint::secondaryADSB;
        const auto lat = parseNumber(primary ? parts[3] : parts[4]);
        const auto lon = parseNumber(primary ? parts[4] : parts[6]);
        const auto nm = parseNumber(primary ? parts[5] : parts[8]);
        // Rejects unparsable numbers, a negative radius, and latitudes or longitudes out of range.
        // The endpoint is already set at this point, so a 400 is still counted and can still be
        // faulted.
        if (!lat || !lon || !nm || *nm < 0 || std::abs(*lat) > 90 || std::abs(*lon) > 180)
            return badRequest();
        // The radius arrives in nautical miles and is capped before it is converted to statute
        // miles, so a request for 300 nm is served as 250 nm.
        const double miles = std::min(*nm, 250.0) / GeoMath::statuteMilesToNauticalMiles;
        area = AskedArea{*lat, *lon, miles};
        const auto aircraft =
            m_traffic.aircraftNear(*lat, *lon, miles, time, [time](const SimFlight &flight) {
                return FeedResponses::positionAgeSeconds(flight, time);
            });
        return jsonAnswer(200, FeedResponses::adsbBody(aircraft, *lat, *lon, time, secondary));
    }

    if (path == "/zones/fcgi/feed.js") {
        endpoint = FeedSimEndpoint::zoneFeed;
        const auto bounds = queryValue(request.query, "bounds");
        const auto edges = bounds ? split(*bounds, ',') : std::vector<std::string_view>{};
        // A missing bounds value, or one that does not split into exactly four comma-separated
        // parts, gets a 400.
        if (edges.size() != 4)
            return badRequest();
        const auto north = parseNumber(edges[0]);
        const auto south = parseNumber(edges[1]);
        const auto west = parseNumber(edges[2]);
        const auto east = parseNumber(edges[3]);
        // North must not be below south and east must not be below west, so a box that crosses the
        // antimeridian is rejected.
        if (!north || !south || !west || !east || *north < *south || *east < *west)
            return badRequest();
        // The asked area is a circle at the box centre. Its radius is half the north-south span at
        // 69.05 miles per degree, so north 48 and south 46 give centre latitude 47 and a radius of
        // 69.05 miles.
        area = AskedArea{(*north + *south) / 2, (*west + *east) / 2, (*north - *south) / 2 * 69.05};
        const auto aircraft = m_traffic.aircraftInBox(*north, *south, *west, *east, time);
        return jsonAnswer(200, FeedResponses::zoneBody(aircraft, time));
    }

    // Both spellings, with and without the trailing slash, route to the flight details.
    if (path == "/clickhandler/" || path == "/clickhandler") {
        endpoint = FeedSimEndpoint::flightDetails;
        const auto key = queryValue(request.query, "flight");
        if (!key || key->empty())
            return badRequest();
        const auto flight = m_traffic.flightByKey(*key, time);
        // A key that names no flight at this time gets a 404 but still counts as a flightDetails
        // request.
        if (!flight)
            return jsonAnswer(404, "{\"msg\":\"flight not found\"}");
        return jsonAnswer(200, FeedResponses::clickhandlerBody(flight, time));
    }

    // Any other path gets a 404 with no endpoint, so handle() neither counts nor faults it.
    return jsonAnswer(404, "{\"msg\":\"not found\"}");
}
