#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// What the server answers for one path.
struct HttpResponse {
    int Status = 200;
    QByteArray Reason = "OK";
    QList<QPair<QByteArray, QByteArray>> Headers;  // besides Content-Length and Connection
    QList<QByteArray> Chunks;                      // the body, sent piece by piece
    int PauseMs = 0;                               // pause before each piece after the first
    qint64 CutAfter = -1;  // stop after this many body bytes (the length is still announced) and close, unless Hold
    QByteArray Raw;        // when set, sent as it stands instead of a status line, headers and body
    bool Mute = false;     // read the request and send nothing at all
    bool Hold = false;     // after what is sent, keep the connection open, silent, until the client closes it

    QByteArray Body() const;
};

// A 200 that announces the whole body but sends only its first bytes, then keeps the connection open in silence.
HttpResponse SilentAfter(const QByteArray& body, qint64 sent);
// No answer at all: the request is read and the connection kept open in silence.
HttpResponse NoAnswer();

// A small HTTP/1.1 server on 127.0.0.1 with a free port, answering each request with the response
// scripted for its path (404 for any other path), one connection at a time, on a thread of its own
// so that a blocking client on the test's thread can talk to it.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void Serve(const QString& path, const HttpResponse& response);
    QString Url(const QString& path) const;  // http://127.0.0.1:port/path

    // The head (request line and headers) of each request received so far.
    QList<QByteArray> Requests() const;
    // Body bytes handed to the socket so far, over all responses.
    qint64 BodyBytesSent() const { return FBodyBytesSent; }

private:
    void Run();
    bool Answer(int connection);  // true when the connection is to be held open

    int FListener = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<qint64> FBodyBytesSent{0};
    mutable std::mutex FMutex;
    QMap<QByteArray, HttpResponse> FResponses;
    QList<QByteArray> FRequests;
    std::thread FThread;
};
