#include "InetClient.h"

#include <QElapsedTimer>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

// How long one wait for the socket lasts before libcurl's own timers are looked at again.
constexpr int kPollMilliseconds = 1000;

bool GlobalInit()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

bool IsBlankLine(const char* data, size_t size)
{
    return (size == 2 && data[0] == '\r' && data[1] == '\n') || (size == 1 && data[0] == '\n');
}

// Time that runs only while the caller waits in an operation: the transfer moves only then, so the
// time the caller spends between its reads is not the server's.
class WaitingClock {
public:
    qint64 Now() const { return FBefore + (FSince.isValid() ? FSince.elapsed() : 0); }

    // Runs the clock for the life of the object.
    class Wait {
    public:
        explicit Wait(WaitingClock& clock) : FClock(clock) { FClock.FSince.start(); }
        ~Wait()
        {
            FClock.FBefore += FClock.FSince.elapsed();
            FClock.FSince.invalidate();
        }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        WaitingClock& FClock;
    };

private:
    qint64 FBefore = 0;
    QElapsedTimer FSince;
};

// The bytes that arrived, as the waiting clock saw them, for the rule that any window of that time
// brings at least the least amount. Of the arrivals only the newest that together reach that
// amount are kept: while the oldest of them is less than a window old, the last window holds
// enough, and anything older matters no longer. So the memory kept stays small.
class Arrivals {
public:
    Arrivals(qint64 window, qint64 least) : FWindow(window), FLeast(least) {}

    void Add(qint64 at, qint64 bytes)
    {
        FKept.push_back({at, bytes});
        FBytes += bytes;
        while (FKept.size() > 1 && FBytes - FKept.front().Bytes >= FLeast) {
            FBytes -= FKept.front().Bytes;
            FKept.pop_front();
        }
    }

    // The time at which the last window holds less than the least amount, unless more arrives
    // before. The first window runs from the start.
    qint64 Deadline() const { return FBytes >= FLeast && !FKept.empty() ? FKept.front().At + FWindow : FWindow; }

private:
    struct Arrival {
        qint64 At;
        qint64 Bytes;
    };
    const qint64 FWindow;
    const qint64 FLeast;
    std::deque<Arrival> FKept;
    qint64 FBytes = 0;  // of the kept arrivals
};

} // namespace

// One easy handle driven by its own multi handle. libcurl hands the body over in pieces of up to
// its buffer size; a piece is kept until the reader has taken it, and while it is kept the
// transfer is paused, so libcurl stops reading from the socket.
struct InetRequest::Transfer {
    explicit Transfer(const InetLimits& limits)
        : Limits(limits), Arrived(limits.Window.count(), limits.LeastInWindow)
    {
    }

    const InetLimits Limits;
    CURLM* Multi = nullptr;
    CURL* Easy = nullptr;
    bool Attached = false;
    QByteArray Piece;
    qint64 PieceRead = 0;
    bool Paused = false;
    bool HeaderDone = false;
    bool Done = false;
    CURLcode Result = CURLE_OK;
    WaitingClock Clock;
    Arrivals Arrived;
    qint64 Received = 0;  // body bytes taken

    ~Transfer()
    {
        if (Attached)
            curl_multi_remove_handle(Multi, Easy);
        if (Easy)
            curl_easy_cleanup(Easy);
        if (Multi)
            curl_multi_cleanup(Multi);
    }

    qint64 Available() const { return Piece.size() - PieceRead; }

    bool AnnouncedPastLimit() const
    {
        curl_off_t length = -1;
        return curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > Limits.Body;
    }

    bool Start(const QString& agent, const QString& address)
    {
        Multi = curl_multi_init();
        Easy = curl_easy_init();
        if (!Multi || !Easy)
            return false;
        const QByteArray url = address.toUtf8();
        const QByteArray userAgent = agent.toUtf8();
        const bool configured = curl_easy_setopt(Easy, CURLOPT_URL, url.constData()) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_USERAGENT, userAgent.constData()) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, long(Limits.Connect.count())) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_HEADERDATA, this) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
        if (!configured || curl_multi_add_handle(Multi, Easy) != CURLM_OK)
            return false;
        Attached = true;
        const WaitingClock::Wait wait(Clock);
        while (!HeaderDone && !Done)
            Step();
        // A body announced past the limit fails at once, before the caller takes anything of it.
        return HeaderDone && !AnnouncedPastLimit();
    }

    // Lets libcurl do what it can now, and waits for the socket when that gave the reader nothing;
    // a window of waiting that brought less than the least amount ends the transfer.
    void Step()
    {
        int running = 0;
        if (curl_multi_perform(Multi, &running) != CURLM_OK) {
            Finish(CURLE_FAILED_INIT);
            return;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi, &queued))
            if (message->msg == CURLMSG_DONE)
                Finish(message->data.result);
        if (Done || (HeaderDone && (Available() > 0 || Paused)))
            return;
        const qint64 left = Arrived.Deadline() - Clock.Now();
        if (left <= 0)
            Finish(CURLE_OPERATION_TIMEDOUT);
        else
            curl_multi_poll(Multi, nullptr, 0, int(std::min<qint64>(kPollMilliseconds, left)), nullptr);
    }

    void Finish(CURLcode result)
    {
        Done = true;
        Result = result;
    }

    bool Read(char* buffer, qint64 size, qint64& count)
    {
        count = 0;
        const WaitingClock::Wait wait(Clock);
        while (count < size) {
            if (Available() > 0) {
                const qint64 n = std::min(size - count, Available());
                std::memcpy(buffer + count, Piece.constData() + PieceRead, size_t(n));
                PieceRead += n;
                count += n;
            } else if (Paused) {
                Paused = false;
                curl_easy_pause(Easy, CURLPAUSE_CONT);
            } else if (Done) {
                break;
            } else {
                Step();
            }
        }
        return count > 0 || Result == CURLE_OK;
    }

    // The header is complete at its blank line; an interim (1xx) response is not the answer.
    static size_t OnHeader(char* data, size_t, size_t size, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->Arrived.Add(t->Clock.Now(), qint64(size));
        long code = 0;
        if (IsBlankLine(data, size) && curl_easy_getinfo(t->Easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK
            && code >= 200)
            t->HeaderDone = true;
        return size;
    }

    static size_t OnBody(char* data, size_t, size_t size, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        if (t->Available() > 0) {
            t->Paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        t->Arrived.Add(t->Clock.Now(), qint64(size));
        // A body announced past the limit failed with its header; one that goes past it all the
        // same (no length announced, or more sent than announced) is taken for one that never
        // ends. Taking nothing makes libcurl fail the transfer.
        t->Received += qint64(size);
        if (t->Received > t->Limits.Body)
            return 0;
        t->Piece.resize(qsizetype(size));
        std::memcpy(t->Piece.data(), data, size);
        t->PieceRead = 0;
        return size;
    }
};

InetSession::InetSession(const QString& agent, const InetLimits& limits) : FAgent(agent), FLimits(limits) {}

InetSession::~InetSession() = default;

std::unique_ptr<InetSession> InetSession::Open(const QString& agent, const InetLimits& limits)
{
    if (!GlobalInit())
        return nullptr;
    return std::unique_ptr<InetSession>(new InetSession(agent, limits));
}

std::unique_ptr<InetRequest> InetSession::OpenUrl(const QString& address) const
{
    auto transfer = std::make_unique<InetRequest::Transfer>(FLimits);
    if (!transfer->Start(FAgent, address))
        return nullptr;
    return std::unique_ptr<InetRequest>(new InetRequest(std::move(transfer)));
}

InetRequest::InetRequest(std::unique_ptr<Transfer> transfer) : d(std::move(transfer)) {}

InetRequest::~InetRequest() = default;

bool InetRequest::QueryStatusCode(QString& status) const
{
    long code = 0;
    if (curl_easy_getinfo(d->Easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0)
        return false;
    status = QString::number(code);
    return true;
}

bool InetRequest::Read(char* buffer, qint64 size, qint64& count)
{
    return d->Read(buffer, size, count);
}
