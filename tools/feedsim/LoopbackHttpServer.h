#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct HttpRequest
{
    std::string method;
    std::string target; // path and query as sent
    std::string path;   // without the query, percent-decoded
    std::string query;  // after "?", not decoded
};

// What to send back, and how badly.
struct HttpAnswer
{
    enum class Delivery {
        normal,    // status, headers and body at once
        stall,     // nothing for stallSeconds, then the answer
        drip,      // the headers, then the body in small pieces spread over dripSeconds
        truncated, // headers promising the whole body, half of it, then the connection closes
        dropped,   // the connection closes without a byte
        oversized, // a valid JSON object of oversizedBytes, streamed
    };

    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    Delivery delivery = Delivery::normal;
    double stallSeconds = 0;
    double dripSeconds = 0;
    qint64 oversizedBytes = 0;
};

// A small HTTP/1.1 server on 127.0.0.1 that answers GETs through one handler,
// one connection per request ("Connection: close"), each on its own thread.
// It exists (rather than a general-purpose server) because the simulator must
// misbehave at the socket level: drop a connection before any byte, stall,
// drip, or close in the middle of a promised body. Stopping interrupts stalls
// and drips and closes every open connection.
class LoopbackHttpServer
{
public:
    using Handler = std::function<HttpAnswer(const HttpRequest &)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port); returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }

private:
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, HttpRequest &request);
    void deliver(int fd, const HttpRequest &request, const HttpAnswer &answer);
    bool sendAll(int fd, const char *data, size_t size);
    bool waitFor(double seconds); // false when stopping
    void reapFinished();

    Handler m_handler;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};

    std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    std::list<Connection> m_connections;
    std::set<int> m_openFds;
};
