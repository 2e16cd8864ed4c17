/*
 * Runs a small HTTP server on the loopback interface for tests, on its own thread. The constructor
 * binds to a port the kernel picks and starts Run. Run takes one connection at a time and hands it
 * to Answer. Answer reads the request head, records it, and looks up the scripted HttpResponse for
 * the path under FMutex. It then writes that response in pieces and counts the body bytes. A held
 * connection is kept open by WaitForClose until the client closes it or the destructor sets FStop.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Bodies go out in pieces of this size, so the count of bytes sent follows the client's pace.
constexpr qint64 kSendPiece = 4096;

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of a SIGPIPE that would end the test program.
bool SendAll(int socket, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Reads until the blank line that ends the request's head; the requests here carry no body.
QByteArray ReadHead(int socket)
{
    QByteArray head;
    char buffer[1024];
    // The 64 KiB cap stops a head that never ends from growing without bound. A timeout or close
    // returns what came so far, possibly nothing.
    while (!head.contains("\r\n\r\n") && head.size() < 65536) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, n);
    }
    return head;
}

// Waits, reading and dropping whatever comes, until the client closes the connection or the server stops.
void WaitForClose(int socket, const std::atomic<bool>& stop)
{
    char buffer[1024];
    while (!stop) {
        pollfd client{socket, POLLIN, 0};
        // The 50 ms poll lets the stop flag be seen promptly. After poll reports input, a recv of
        // 0 means the client closed, and a negative value means an error or the 10 s timeout.
        if (::poll(&client, 1, 50) > 0 && ::recv(socket, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

QByteArray PathOf(const QByteArray& head)
{
    // For "GET /a?x=1 HTTP/1.1" the path is "/a?x=1", query included, so it must be scripted
    // exactly like that.
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    return parts.size() >= 2 ? parts[1] : QByteArray();
}

} // namespace

QByteArray HttpResponse::Body() const
{
    QByteArray body;
    for (const QByteArray& chunk : Chunks)
        body += chunk;
    return body;
}

// The whole body is one chunk and CutAfter is sent. For a 10-byte body with sent 4, the header
// announces 10 bytes, 4 are written, and the connection is then held.
HttpResponse SilentAfter(const QByteArray& body, qint64 sent)
{
    HttpResponse response{200, "OK", {}, {body}, 0, sent, {}};
    response.Hold = true;
    return response;
}

HttpResponse NoAnswer()
{
    HttpResponse response;
    response.Mute = true;
    response.Hold = true;
    return response;
}

LocalHttpServer::LocalHttpServer()
{
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back for Url.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(FListener, 8) != 0
        || ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the local HTTP server cannot listen on 127.0.0.1");
    FPort = ntohs(address.sin_port);
    // Started last, once FListener and FPort are set, because Run uses them.
    FThread = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer()
{
    FStop = true;
    // Joined before the listener is closed, so the thread never polls a closed descriptor.
    FThread.join();
    ::close(FListener);
}

void LocalHttpServer::Serve(const QString& path, const HttpResponse& response)
{
    std::lock_guard<std::mutex> lock(FMutex);
    // A second call for the same path replaces the first; the key is matched byte for byte against
    // the request path.
    FResponses[path.toUtf8()] = response;
}

QString LocalHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
}

QList<QByteArray> LocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
}

void LocalHttpServer::Run()
{
    while (!FStop) {
        pollfd listener{FListener, POLLIN, 0};
        if (::poll(&listener, 1, 50) <= 0)
            continue;
        const int connection = ::accept(FListener, nullptr, nullptr);
        if (connection < 0)
            continue;
        // A client that stops talking must not hold the server (and the test's end) forever.
        const timeval limit{10, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // Connections are served one after another, so a held connection delays the next accept.
        const bool hold = Answer(connection);
        if (hold)
            WaitForClose(connection, FStop);
        ::close(connection);
    }
}

bool LocalHttpServer::Answer(int connection)
{
    const QByteArray head = ReadHead(connection);
    HttpResponse response;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRequests.append(head);
        const auto found = FResponses.constFind(PathOf(head));
        if (found != FResponses.constEnd())
            response = *found;
        else
            response = HttpResponse{404, "Not Found", {}, {"no such path"}, 0, -1, {}};
    }
    // Mute sends nothing, and Hold decides whether the silence lasts.
    if (response.Mute)
        return response.Hold;
    // Raw bypasses the status line, the headers, CutAfter and PauseMs.
    if (!response.Raw.isEmpty()) {
        SendAll(connection, response.Raw.constData(), response.Raw.size());
        return response.Hold;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + response.Reason + "\r\n";
    for (const auto& header : response.Headers)
        out += header.first + ": " + header.second + "\r\n";
    // The full body length is always announced, even when CutAfter sends fewer bytes.
    out += "Content-Length: " + QByteArray::number(response.Body().size()) + "\r\nConnection: close\r\n\r\n";
    // A failed header write returns false, so the connection is closed even when Hold is set.
    if (!SendAll(connection, out.constData(), out.size()))
        return false;
    // With chunks "abc" and "defg" and CutAfter 5, "abc" goes out, then "de", and the spent budget
    // ends the loop.
    qint64 budget = response.CutAfter < 0 ? response.Body().size() : response.CutAfter;
    for (int i = 0; i < response.Chunks.size() && budget > 0; ++i) {
        if (i > 0 && response.PauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(response.PauseMs));
        const QByteArray& chunk = response.Chunks[i];
        // A 10000-byte chunk goes out as 4096, 4096 and 1808 bytes. The counter grows after each
        // piece, so a test can watch the progress from its own thread.
        for (qint64 at = 0, size = std::min<qint64>(budget, chunk.size()); at < size; at += kSendPiece) {
            const qint64 piece = std::min(kSendPiece, size - at);
            if (!SendAll(connection, chunk.constData() + at, piece))
                return false;
            FBodyBytesSent += piece;
            budget -= piece;
        }
    }
    return response.Hold;
}
