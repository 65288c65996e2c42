/*
 * Serves one HTTP request per loopback TCP connection and sends the handler's answer either
 * properly or in one of several deliberately broken ways. start binds and listens, then runs
 * acceptLoop on its own thread. Each accepted socket gets its own thread running serve, which
 * reads the request head with readRequest, asks the handler (or answers 405 itself) and passes the
 * answer to deliver. Every blocking wait is a poll in short slices or a condition-variable wait,
 * so stop can end all threads by setting m_stopping, shutting down open sockets, notifying
 * m_stopSignal and writing to the wake pipe. m_mutex guards the connection list and the set of
 * open descriptors.
 */
#include "LoopbackHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Upper bound on the request head; readRequest gives up once this many bytes have arrived without
// the blank line that ends the head.
constexpr size_t maxRequestHeadBytes = 64 * 1024;
// Length of one poll wait, so each read or send loop notices m_stopping within about this long;
// readRequest also counts idle time in these steps, and 300 silent slices make its 30 s limit.
constexpr int pollSliceMs = 100;

// Unknown codes get the generic word "Status", so the status line stays well formed for any number
// the handler picks.
const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Returns -1 for anything that is not a hex digit, which percentDecode treats as "not an escape".
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns %XX escapes into bytes, so "/a%20b" becomes "/a b"; a '%' without two hex digits after it,
// as in "50%" or "%zz", is copied as it stands, and '+' is not turned into a space.
std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigit(text[i + 1]);
            const int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Sets the descriptor to -1 after closing, so a second call does nothing; stop relies on this when
// the listen socket was already closed by a failed start.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

// A second call while listening returns the current port instead of opening another socket. On
// failure the listen socket is closed and 0 is returned.
quint16 LoopbackHttpServer::start(quint16 port)
{
    if (m_listenFd >= 0)
        return m_port;
    // Cleared so a server that was stopped can be started again.
    m_stopping = false;

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return 0;
    // SO_REUSEADDR lets a restart bind a port that still has connections in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 128) != 0 || ::pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeFd(m_listenFd);
        return 0;
    }
    // With port 0 the kernel picks the port, so it is read back from the bound socket.
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The accept thread starts last, once the socket, the wake pipe and m_port are all ready.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return m_port;
}

// Order matters: the flag and the shutdowns happen under the lock, so a connection accepted at the
// same moment is either shut down here or refused by acceptLoop. Shutting the sockets down makes
// blocked polls in readRequest and sendAll return, the notify ends any waitFor in a stall or drip,
// and the pipe byte wakes acceptLoop's poll.
void LoopbackHttpServer::stop()
{
    if (m_listenFd < 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stopSignal.notify_all();
    const char wake = 1;
    // The pipe is non-blocking, so this never waits; one byte is enough because acceptLoop then
    // sees m_stopping.
    [[maybe_unused]] const auto written = ::write(m_wakeFds[1], &wake, 1);
    if (m_acceptThread.joinable())
        m_acceptThread.join();

    // The accept thread is already joined, so no connection can be added now. The list is taken
    // under the lock but joined outside it, because each connection thread locks m_mutex to erase
    // its descriptor and would wait forever on a lock held here.
    std::list<Connection> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (Connection &connection : connections) {
        if (connection.thread.joinable())
            connection.thread.join();
    }
    closeFd(m_listenFd);
    closeFd(m_wakeFds[0]);
    closeFd(m_wakeFds[1]);
    m_port = 0;
}

// The one-second poll timeout lets finished connection threads be reaped even when no new
// connection arrives.
void LoopbackHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        reapFinished();
        if (ready <= 0 || m_stopping || !(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

        // Checking m_stopping and registering the descriptor under one lock pairs with stop's
        // shutdown loop: a socket either lands in m_openFds before stop walks it, or is closed
        // here.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            break;
        }
        m_openFds.insert(fd);
        // std::list keeps element addresses stable while others are added or spliced out, so the
        // reference captured by the thread stays valid until the thread is joined.
        Connection &connection = m_connections.emplace_back();
        // The descriptor leaves m_openFds before it is closed, so stop never shuts down a number
        // the system may already have reused; finished is set as the very last step, so the join
        // in reapFinished waits only for the thread to exit.
        connection.thread = std::thread([this, fd, &connection] {
            serve(fd);
            {
                std::lock_guard guard(m_mutex);
                m_openFds.erase(fd);
            }
            ::close(fd);
            connection.finished = true;
        });
    }
}

// Finished connections are moved out under the lock and joined after it is released; the joins are
// short because finished is set just before each thread returns.
void LoopbackHttpServer::reapFinished()
{
    std::list<Connection> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            const auto next = std::next(it);
            if (it->finished)
                done.splice(done.end(), m_connections, it);
            it = next;
        }
    }
    for (Connection &connection : done)
        connection.thread.join();
}

// Returns true after waiting the full time and false as soon as stop has been called; negative
// times count as zero. With a 5 s stall and stop after 1 s, it returns false after about 1 s.
bool LoopbackHttpServer::waitFor(double seconds)
{
    std::unique_lock lock(m_mutex);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::max(seconds, 0.0)));
    return !m_stopSignal.wait_until(lock, until, [this] { return m_stopping.load(); });
}

// Collects bytes until the blank line that ends the head and parses only the request line; headers
// are not read, and anything after the head is ignored. It fails on stop, on a head over 64 KiB,
// after 30 s without data, on a socket error or when the peer closes. "GET /a%20b?x=1 HTTP/1.1"
// gives method "GET", target "/a%20b?x=1", path "/a b" and query "x=1".
bool LoopbackHttpServer::readRequest(int fd, HttpRequest &request)
{
    std::string head;
    char buffer[4096];
    int idleMs = 0;
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (m_stopping || head.size() > maxRequestHeadBytes || idleMs > 30000)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, pollSliceMs);
        if (ready == 0) {
            idleMs += pollSliceMs;
            continue;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR is handled like a failed recv.
        const ssize_t n = ready > 0 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
        if (n <= 0)
            return false;
        head.append(buffer, static_cast<size_t>(n));
        idleMs = 0;
    }
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t firstSpace = line.find(' ');
    // A request line needs two spaces, so "GET /" with no version is rejected.
    const size_t secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;
    request.method = line.substr(0, firstSpace);
    request.target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const size_t question = request.target.find('?');
    request.path = percentDecode(std::string_view(request.target).substr(0, question));
    request.query =
        question == std::string::npos ? std::string() : request.target.substr(question + 1);
    return true;
}

// Sends with non-blocking calls after polling for space, advancing past partial sends; returns
// false on stop, a socket error or a hang-up.
bool LoopbackHttpServer::sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        if (m_stopping)
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, pollSliceMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE, and MSG_DONTWAIT
        // keeps one send from blocking past a stop.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// If the head cannot be read, the connection closes without any reply. Only GET and HEAD reach the
// handler; every other method gets a 405 with a small JSON body.
void LoopbackHttpServer::serve(int fd)
{
    HttpRequest request;
    if (!readRequest(fd, request))
        return;
    HttpAnswer answer;
    if (request.method != "GET" && request.method != "HEAD") {
        answer.status = 405;
        answer.body = "{\"msg\":\"method not allowed\"}";
    } else {
        answer = m_handler(request);
    }
    deliver(fd, request, answer);
}

void LoopbackHttpServer::deliver(int fd, const HttpRequest &request, const HttpAnswer &answer)
{
    using Delivery = HttpAnswer::Delivery;
    // The connection thread closes the descriptor afterwards; the shutdown makes the peer see the
    // end before any byte.
    if (answer.delivery == Delivery::dropped) {
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
    // A stop during the stall ends the connection without sending anything.
    if (answer.delivery == Delivery::stall && !waitFor(answer.stallSeconds))
        return;

    // For 204, 304 and HEAD only the head is sent; HEAD still carries the Content-Length the body
    // would have.
    const bool noBody = answer.status == 204 || answer.status == 304 || request.method == "HEAD";
    // An oversized answer announces oversizedBytes, but never less than 16.
    const qint64 length = answer.delivery == Delivery::oversized
                              ? std::max<qint64>(answer.oversizedBytes, 16)
                              : static_cast<qint64>(answer.body.size());
    std::string head =
        "HTTP/1.1 " + std::to_string(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    // A 204 gets neither Content-Type nor Content-Length.
    if (answer.status != 204) {
        head += "Content-Type: " + answer.contentType + "\r\n";
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (!sendAll(fd, head.data(), head.size()) || noBody)
        return;

    switch (answer.delivery) {
    case Delivery::normal:
    case Delivery::stall:
        sendAll(fd, answer.body.data(), answer.body.size());
        break;
    case Delivery::truncated:
        // Content-Length announces the whole body, but only the first half is sent: for 1000
        // bytes, 500, then the socket is shut down.
        sendAll(fd, answer.body.data(), answer.body.size() / 2);
        ::shutdown(fd, SHUT_RDWR);
        break;
    case Delivery::drip: {
        // Never silent for long (a piece every quarter second), but the whole
        // transfer takes dripSeconds.
        const size_t pieces =
            static_cast<size_t>(std::max(1.0, std::ceil(answer.dripSeconds / 0.25)));
        // With dripSeconds 2 and a 1000-byte body: pieces = ceil(2 / 0.25) = 8, step = ceil(1000 /
        // 8) = 125, count = 8, and the 7 gaps between pieces last 2 / 7 ≈ 0.29 s each, so the
        // first piece goes at once and the last at about 2 s.
        const size_t size = answer.body.size();
        const size_t step = std::max<size_t>(1, (size + pieces - 1) / pieces);
        const size_t count = (size + step - 1) / step;
        const double pause =
            answer.dripSeconds / static_cast<double>(std::max<size_t>(1, count - 1));
        for (size_t offset = 0; offset < size; offset += step) {
            if (offset > 0 && !waitFor(pause))
                return;
            if (!sendAll(fd, answer.body.data() + offset, std::min(step, size - offset)))
                return;
        }
        break;
    }
    // The 16-byte opening and the 2-byte closing count toward the announced length; the rest is
    // filler in 64 KiB chunks. For 200000 bytes: 199982 'x', that is three full chunks of 65536
    // and then 3374.
    case Delivery::oversized: {
        // {"ac":[],"pad":"xxxx…"}: valid JSON, only too large.
        const std::string open = "{\"ac\":[],\"pad\":\"";
        const std::string close = "\"}";
        if (!sendAll(fd, open.data(), open.size()))
            return;
        const std::string filler(64 * 1024, 'x');
        qint64 remaining = length - static_cast<qint64>(open.size() + close.size());
        while (remaining > 0) {
            const size_t n = static_cast<size_t>(
                std::min<qint64>(remaining, static_cast<qint64>(filler.size())));
            if (!sendAll(fd, filler.data(), n))
                return;
            remaining -= static_cast<qint64>(n);
        }
        sendAll(fd, close.data(), close.size());
        break;
    }
    // Dropped answers already returned at the top; this case only keeps the switch complete.
    case Delivery::dropped:
        break;
    }
}
