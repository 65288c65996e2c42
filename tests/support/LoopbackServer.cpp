#include "LoopbackServer.h"

#include <QHash>
#include <QUrlQuery>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <thread>

// The httplib callbacks capture a raw pointer to this state, so it must outlive the accept thread;
// the destructor's stop() joins that thread before the state is freed.
struct LoopbackServer::State
{
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopped; // wakes stalls and trickles on stop()
    bool stopping = false;
    QHash<QString, Handler> routes;
    QList<std::pair<QString, Handler>> prefixRoutes;
    QList<Request> requests;

    // Sleeps up to `duration`; false when the server stopped meanwhile.
    bool pause(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so once stop() has run every pause returns
        // false at once instead of sleeping.
        return !stopped.wait_for(lock, duration, [this] { return stopping; });
    }

    // Parsing happens outside the lock, which is taken only for the append; serve calls this
    // before looking up a handler, so even requests answered 404 are recorded.
    Request record(const httplib::Request &raw)
    {
        Request request;
        request.method = QByteArray::fromStdString(raw.method);
        request.path = QByteArray::fromStdString(raw.path);
        const auto mark = raw.target.find('?');
        if (mark != std::string::npos)
            request.rawQuery = QByteArray::fromStdString(raw.target.substr(mark + 1));
        for (const auto &[name, value] : raw.headers)
            request.headers.append(
                {QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        // The raw query is still percent-encoded and so ASCII; decoding keeps repeats in order,
        // e.g. "a=1&a=%202" gives ("a","1") then ("a"," 2").
        const QUrlQuery query(QString::fromLatin1(request.rawQuery));
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
            request.params.append({name.toUtf8(), value.toUtf8()});
        std::lock_guard lock(mutex);
        requests.append(request);
        return request;
    }

    // The exact route of `path`, else the one of its longest routed prefix.
    Handler handlerFor(const QString &path) const
    {
        std::lock_guard lock(mutex);
        // An exact route always beats a prefix route.
        if (const auto exact = routes.constFind(path); exact != routes.cend())
            return exact.value();
        const std::pair<QString, Handler> *best = nullptr;
        for (const auto &route : prefixRoutes) {
            // Only a strictly longer prefix replaces the current best, so among equal-length
            // prefixes the first registered wins; for "/zones/fcgi/feed.js" the prefix
            // "/zones/fcgi" beats "/zones".
            if (path.startsWith(route.first) && (!best || route.first.size() > best->first.size()))
                best = &route;
        }
        return best ? best->second : Handler();
    }

    void serve(const httplib::Request &raw, httplib::Response &out)
    {
        const Request request = record(raw);
        const Handler handler = handlerFor(QString::fromUtf8(request.path));
        if (!handler) {
            out.status = 404;
            out.set_content("{}", "application/json");
            return;
        }
        // The handler runs without the mutex held, so it may take as long as it likes without
        // blocking recording or other requests.
        const Response response = handler(request);
        // A stall cut short by stop() answers a bare 503 instead of the handler's response.
        if (response.stall.count() > 0 && !pause(response.stall)) {
            out.status = 503;
            return;
        }
        out.status = response.status;
        for (const auto &[name, value] : response.headers)
            out.set_header(name.toStdString(), value.toStdString());
        if (response.trickleInterval.count() <= 0) {
            out.set_content(response.body.toStdString(), response.contentType.toStdString());
            return;
        }
        // Copied because the content provider is called after serve returns, when `response` no
        // longer exists.
        const QByteArray body = response.body;
        const auto interval = response.trickleInterval;
        out.set_chunked_content_provider(
            response.contentType.toStdString(),
            [this, body, interval](size_t offset, httplib::DataSink &sink) {
                // `offset` counts bytes already sent; each call writes one byte then pauses, so a
                // 3-byte body at 100 ms takes about 300 ms. Returning false ends the connection,
                // which is how stop() cuts a trickle short.
                if (offset >= size_t(body.size())) {
                    sink.done();
                    return true;
                }
                if (!sink.write(body.constData() + offset, 1))
                    return false;
                return pause(interval);
            });
    }
};

// Linear scan returning the first match, so a repeated header yields its earliest value.
QByteArray LoopbackServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> LoopbackServer::Request::paramValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : params) {
        // Names are compared exactly, case included, on the decoded form.
        if (key == name)
            values.append(value);
    }
    return values;
}

// Only status and body are set; the content type keeps its JSON default.
LoopbackServer::Response LoopbackServer::Response::json(QByteArray body, int status)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

LoopbackServer::LoopbackServer() : d(std::make_unique<State>())
{
    d->server.set_keep_alive_max_count(100);
    // An idle keep-alive connection holds a worker until this runs out, and
    // stop() joins the workers: keep shutdown quick.
    d->server.set_keep_alive_timeout(1);
    // The ".*" pattern hands every GET path to serve; routing is done by handlerFor, not by
    // httplib.
    d->server.Get(".*",
                  [state = d.get()](const httplib::Request &request, httplib::Response &response) {
                      state->serve(request, response);
                  });
    // Binding also starts listening, so connections made before the accept
    // loop runs wait in the backlog instead of being refused.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    // A bind failure ends the whole test process.
    if (d->port <= 0)
        qFatal("LoopbackServer: cannot bind 127.0.0.1");
    d->thread = std::thread([state = d.get()] { state->server.listen_after_bind(); });
    // httplib's stop() only takes effect once the accept loop runs.
    for (int i = 0; i < 5000 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::stop()
{
    {
        // The flag is set under the mutex before notifying, so a pause cannot check the predicate
        // and then miss the wake-up.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    // After the first join the thread is no longer joinable, which keeps repeated stop() calls
    // harmless.
    if (d->thread.joinable())
        d->thread.join();
}

void LoopbackServer::route(const QString &path, Handler handler)
{
    std::lock_guard lock(d->mutex);
    // A second route for the same path replaces the first.
    d->routes.insert(path, std::move(handler));
}

void LoopbackServer::route(const QString &path, Response response)
{
    // Each request receives a copy of the captured response.
    route(path, [response](const Request &) { return response; });
}

void LoopbackServer::routePrefix(const QString &prefix, Handler handler)
{
    std::lock_guard lock(d->mutex);
    d->prefixRoutes.append({prefix, std::move(handler)});
}

quint16 LoopbackServer::port() const
{
    return quint16(d->port);
}

QString LoopbackServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QList<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy, so callers can iterate while the server keeps recording.
    return d->requests;
}

QList<LoopbackServer::Request> LoopbackServer::requests(const QByteArray &path) const
{
    QList<Request> matching;
    // Filters a snapshot by exact, decoded path; the query plays no part.
    for (const Request &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void LoopbackServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}
