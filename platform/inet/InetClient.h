#pragma once

// Blocking HTTP client over libcurl, with the few operations the update download needs:
// a session with the agent name, one request per address, the status code as text and the body
// read block by block. The transfer runs only while the caller waits in an operation, and at most
// one small piece of the body is held in memory, so memory does not grow with the body.

#include <QString>
#include <chrono>
#include <memory>

class InetRequest;

// How long a request may wait and how much it may take, so that a server that stops sending,
// sends a trickle or never stops cannot hold the caller for good. Going past a limit fails the
// request as a broken connection does. Time counts only while the caller waits in an operation.
struct InetLimits {
    std::chrono::milliseconds Connect{30000};  // to make the connection
    std::chrono::milliseconds Window{60000};   // in any span this long from the request on,
    qint64 LeastInWindow = 1024;               // at least this many bytes (header and body) arrive
    qint64 Body = qint64(2) << 30;             // bytes of a body; a longer announced one fails at once
};

// The client's session: the agent name every request sends and the limits every request keeps.
// Proxy settings come from the environment, as libcurl reads them (http_proxy, https_proxy, no_proxy, ...).
class InetSession {
public:
    // nullptr when the client cannot be set up.
    static std::unique_ptr<InetSession> Open(const QString& agent, const InetLimits& limits = InetLimits());
    ~InetSession();
    InetSession(const InetSession&) = delete;
    InetSession& operator=(const InetSession&) = delete;

    // Sends a GET for the address (http or https only; no extra headers, redirects not followed;
    // https verified against the system's certificates) and returns once the response's header
    // is in. nullptr when the address cannot be opened, no response header arrives in time, or
    // the header announces a body longer than the limit.
    std::unique_ptr<InetRequest> OpenUrl(const QString& address) const;

private:
    InetSession(const QString& agent, const InetLimits& limits);
    QString FAgent;
    InetLimits FLimits;
};

// One request; closing it (destroying it) drops the connection.
class InetRequest {
public:
    ~InetRequest();
    InetRequest(const InetRequest&) = delete;
    InetRequest& operator=(const InetRequest&) = delete;

    // The response's status code as decimal text ("200"); false when there is none.
    bool QueryStatusCode(QString& status) const;

    // Reads up to size bytes of the body: returns once size bytes are in or the body has ended
    // (count = 0 at the end). False when the transfer fails; bytes received before the failure
    // are handed out first.
    bool Read(char* buffer, qint64 size, qint64& count);

private:
    friend class InetSession;
    struct Transfer;
    explicit InetRequest(std::unique_ptr<Transfer> transfer);
    std::unique_ptr<Transfer> d;
};
