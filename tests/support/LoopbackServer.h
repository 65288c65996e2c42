#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// A real HTTP/1.1 server for tests, on 127.0.0.1 and a free port chosen by the
// system, serving from its own threads. Every request is recorded (before its
// handler runs) so tests can assert what was asked; unrouted paths answer 404.
// Never reaches anything but the loopback interface.
//
//     LoopbackServer server;
//     server.route(QStringLiteral("/json"), LoopbackServer::Response::json(body));
//     ... point the code under test at server.baseUrl() ...
//     QCOMPARE(server.requests().first().header("Accept"), "application/json");
//
// Handlers run on the server's threads: they must be thread-safe and must not
// touch QObjects of the test's thread. Destruction (or stop()) ends every
// stall or trickle at once and joins the threads.
class LoopbackServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;     // decoded, without the query
        QByteArray rawQuery; // as sent, still percent-encoded, without the "?"
        QList<std::pair<QByteArray, QByteArray>> headers;
        QList<std::pair<QByteArray, QByteArray>> params; // decoded query parameters, in order

        // The first value of a header (name compared ignoring case), or a null array.
        QByteArray header(const QByteArray &name) const;
        // Every value of a decoded query parameter, in order.
        QList<QByteArray> paramValues(const QByteArray &name) const;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        // JSON, XML and text types go out compressed when the client accepts it
        // (gzip or brotli); other types, such as application/octet-stream, as is.
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers; // extra headers, e.g. Location
        // Wait this long before sending anything at all (not even headers).
        std::chrono::milliseconds stall{0};
        // When positive: send the body chunked, one byte per interval.
        std::chrono::milliseconds trickleInterval{0};

        static Response json(QByteArray body, int status = 200);
    };

    using Handler = std::function<Response(const Request &)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // Answers GETs of exactly `path` (no query) with the handler, or always the same response.
    void route(const QString &path, Handler handler);
    void route(const QString &path, Response response);
    // Answers GETs of every path that starts with `prefix` and has no exact
    // route; the longest matching prefix wins.
    void routePrefix(const QString &prefix, Handler handler);

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT", no trailing slash

    QList<Request> requests() const;                       // in order of arrival
    QList<Request> requests(const QByteArray &path) const; // those of one path
    void clearRequests();

    // Stops listening, ends stalls and trickles, joins the threads. Idempotent.
    void stop();

private:
    struct State;
    std::unique_ptr<State> d;
};
