#include "InetClient.h"
#include "LocalHttpServer.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

class InetClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only 127.0.0.1 is ever contacted, whatever proxy the environment names.
        qputenv("no_proxy", "*");
        Session = InetSession::Open(QStringLiteral("novupd"));
        ASSERT_TRUE(Session);
    }

    // Opens the session again with other limits, as the updater gives its own.
    void UseLimits(const InetLimits& limits)
    {
        Session = InetSession::Open(QStringLiteral("novupd"), limits);
        ASSERT_TRUE(Session);
    }

    // Reads the whole body in blocks of the given size; the sizes of the reads are returned too.
    static bool ReadAll(InetRequest& request, qint64 blockSize, QByteArray& body, QList<qint64>& reads)
    {
        QByteArray block(blockSize, '\0');
        for (;;) {
            qint64 count = -1;
            if (!request.Read(block.data(), blockSize, count))
                return false;
            reads.append(count);
            body.append(block.constData(), count);
            if (count == 0)
                return true;
        }
    }

    LocalHttpServer Server;
    std::unique_ptr<InetSession> Session;
};

TEST_F(InetClientTest, SendsTheAgentAndNoHeadersOfItsOwn)
{
    Server.Serve("/a", HttpResponse{200, "OK", {}, {"x"}, 0, -1, {}});
    auto request = Session->OpenUrl(Server.Url("/a"));
    ASSERT_TRUE(request);
    QString status;
    ASSERT_TRUE(request->QueryStatusCode(status));
    EXPECT_EQ(status, "200");
    request.reset();
    ASSERT_EQ(Server.Requests().size(), 1);
    const QByteArray head = Server.Requests().first();
    EXPECT_TRUE(head.startsWith("GET /a HTTP/1.1\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: novupd\r\n")) << head.constData();
    // libcurl's own Host and Accept, nothing else.
    EXPECT_EQ(head.count("\r\n"), 5) << head.constData();
}

TEST_F(InetClientTest, ReadsFillTheBlockUntilTheEnd)
{
    // Pieces that do not line up with the blocks, sent with pauses.
    Server.Serve("/b", HttpResponse{200, "OK", {}, {QByteArray(700, 'a'), QByteArray(900, 'b'), QByteArray(500, 'c')}, 30, -1, {}});
    auto request = Session->OpenUrl(Server.Url("/b"));
    ASSERT_TRUE(request);
    QByteArray body;
    QList<qint64> reads;
    ASSERT_TRUE(ReadAll(*request, 1024, body, reads));
    EXPECT_EQ(reads, (QList<qint64>{1024, 1024, 52, 0}));
    EXPECT_EQ(body, QByteArray(700, 'a') + QByteArray(900, 'b') + QByteArray(500, 'c'));
}

TEST_F(InetClientTest, StatusIsGivenAsTextAndRedirectsAreNotFollowed)
{
    Server.Serve("/moved", HttpResponse{302, "Found", {{"Location", "/elsewhere"}}, {"moved body"}, 0, -1, {}});
    Server.Serve("/elsewhere", HttpResponse{200, "OK", {}, {"other"}, 0, -1, {}});
    auto request = Session->OpenUrl(Server.Url("/moved"));
    ASSERT_TRUE(request);
    QString status;
    ASSERT_TRUE(request->QueryStatusCode(status));
    EXPECT_EQ(status, "302");
    QByteArray body;
    QList<qint64> reads;
    ASSERT_TRUE(ReadAll(*request, 1024, body, reads));
    EXPECT_EQ(body, "moved body");
    EXPECT_EQ(Server.Requests().size(), 1);
}

TEST_F(InetClientTest, AddressesThatCannotBeOpened)
{
    // A port nobody listens on: take a free one from a server that is gone again.
    QString closed;
    {
        LocalHttpServer gone;
        closed = gone.Url("/x");
    }
    Server.Serve("/noheader", HttpResponse{200, "OK", {}, {}, 0, -1, "just some bytes without a status line\r\n"});
    for (const QString& address : {closed, QStringLiteral("http://"), QStringLiteral("not an address"),
                                   QStringLiteral("file:///etc/hostname"), Server.Url("/noheader")})
        EXPECT_FALSE(Session->OpenUrl(address)) << address.toStdString();
}

TEST_F(InetClientTest, ACutConnectionHandsOutTheBytesSoFarThenFails)
{
    Server.Serve("/cut", HttpResponse{200, "OK", {}, {QByteArray(1500, 'z'), QByteArray(1500, 'y')}, 0, 1700, {}});
    auto request = Session->OpenUrl(Server.Url("/cut"));
    ASSERT_TRUE(request);
    QByteArray body;
    QList<qint64> reads;
    EXPECT_FALSE(ReadAll(*request, 1024, body, reads));
    EXPECT_EQ(reads, (QList<qint64>{1024, 676}));
    EXPECT_EQ(body, QByteArray(1500, 'z') + QByteArray(200, 'y'));
}

TEST_F(InetClientTest, TheBodyIsNotTakenFasterThanItIsRead)
{
    const qint64 size = 64 * 1024 * 1024;
    Server.Serve("/big", HttpResponse{200, "OK", {}, {QByteArray(size, 'q')}, 0, -1, {}});
    auto request = Session->OpenUrl(Server.Url("/big"));
    ASSERT_TRUE(request);
    char block[1024];
    qint64 count = 0;
    ASSERT_TRUE(request->Read(block, sizeof block, count));
    QThread::msleep(300);
    // Socket buffers take a few megabytes at most; the rest waits until the reader asks for it.
    EXPECT_LT(Server.BodyBytesSent(), size / 4);
    qint64 total = count;
    while (request->Read(block, sizeof block, count) && count > 0)
        total += count;
    EXPECT_EQ(total, size);
}

// ---------------------------------------------------------------- limits

using namespace std::chrono_literals;

// Limits short enough for a test; each test keeps the others out of the way of the one it shows.
constexpr std::chrono::milliseconds kWindow = 1000ms;
constexpr qint64 kLeast = 1024;
// Room for the scheduler of a shared machine on top of a limit.
constexpr qint64 kSlackMs = 3000;

struct StallCase {
    const char* Name;
    HttpResponse Response;
    bool Opens;              // the status line arrives
    QByteArray HandedOut;    // the body bytes read before the failure
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.Name; }

const StallCase kStalls[] = {
    {"NoStatusLine", NoAnswer(), false, {}},
    {"SilentAfterTheHeader", SilentAfter(QByteArray(1000, 'h'), 0), true, {}},
    {"SilentAfterAHundredBytes", SilentAfter(QByteArray(1000, 'h'), 100), true, QByteArray(100, 'h')},
};

class ServerThatStopsSending : public InetClientTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(ServerThatStopsSending, FailsOnceNothingCameForTheIdleLimit)
{
    ASSERT_NO_FATAL_FAILURE(UseLimits(InetLimits{30s, kWindow, kLeast, 1 << 20}));
    Server.Serve("/stall", GetParam().Response);
    QElapsedTimer clock;
    clock.start();
    auto request = Session->OpenUrl(Server.Url("/stall"));
    ASSERT_EQ(bool(request), GetParam().Opens);
    if (request) {
        QString status;
        ASSERT_TRUE(request->QueryStatusCode(status));
        EXPECT_EQ(status, "200");
        QByteArray body;
        QList<qint64> reads;
        EXPECT_FALSE(ReadAll(*request, 1024, body, reads));
        EXPECT_EQ(body, GetParam().HandedOut);
    }
    EXPECT_GE(clock.elapsed(), kWindow.count());
    EXPECT_LT(clock.elapsed(), kWindow.count() + kSlackMs);
}

INSTANTIATE_TEST_SUITE_P(Stalls, ServerThatStopsSending, ::testing::ValuesIn(kStalls),
                         [](const auto& info) { return std::string(info.param.Name); });

// A server that sends a byte now and then, each time well within the window, holds the caller
// no longer than a window that brought less than the least amount: from the start, or from when
// the last full amount began to arrive.
TEST_F(InetClientTest, ATrickleFailsOnceAWindowBroughtLessThanTheLeast)
{
    ASSERT_NO_FATAL_FAILURE(UseLimits(InetLimits{30s, kWindow, kLeast, 1 << 20}));
    const QList<QByteArray> trickle(100, "t");
    const struct {
        const char* Name;
        QList<QByteArray> Chunks;
    } cases[] = {
        {"from the start", trickle},
        {"after a good start", QList<QByteArray>{QByteArray(3 * kLeast, 'g')} + trickle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const HttpResponse response{200, "OK", {}, c.Chunks, 100, -1, {}};
        Server.Serve("/trickle", response);
        QElapsedTimer clock;
        clock.start();
        auto request = Session->OpenUrl(Server.Url("/trickle"));
        ASSERT_TRUE(request);
        QByteArray body;
        QList<qint64> reads;
        EXPECT_FALSE(ReadAll(*request, 1024, body, reads));
        EXPECT_TRUE(response.Body().startsWith(body));
        EXPECT_GE(body.size(), c.Chunks.first().size());
        EXPECT_GE(clock.elapsed(), kWindow.count());
        EXPECT_LT(clock.elapsed(), kWindow.count() + kSlackMs);
    }
}

TEST_F(InetClientTest, PausesDoNotEndATransferThatBringsTheLeastInEveryWindow)
{
    ASSERT_NO_FATAL_FAILURE(UseLimits(InetLimits{30s, kWindow, kLeast, 1 << 20}));
    // Each pause is within the window and each piece more than the least; together they last
    // well beyond the window.
    const QList<QByteArray> chunks{QByteArray(1100, 'a'), QByteArray(1100, 'b'), QByteArray(1100, 'c'), QByteArray(1100, 'd')};
    Server.Serve("/slow", HttpResponse{200, "OK", {}, chunks, 600, -1, {}});
    auto request = Session->OpenUrl(Server.Url("/slow"));
    ASSERT_TRUE(request);
    QByteArray body;
    QList<qint64> reads;
    EXPECT_TRUE(ReadAll(*request, 1024, body, reads));
    EXPECT_EQ(body, chunks.join());
}

TEST_F(InetClientTest, TimeTheCallerSpendsBetweenReadsIsNotIdleness)
{
    ASSERT_NO_FATAL_FAILURE(UseLimits(InetLimits{30s, kWindow, kLeast, 1 << 20}));
    // The server is silent for longer than the limit, but the caller waits for only a part of it.
    Server.Serve("/file", HttpResponse{200, "OK", {}, {QByteArray(1024, 'r'), QByteArray(2000, 's')}, 1800, -1, {}});
    auto request = Session->OpenUrl(Server.Url("/file"));
    ASSERT_TRUE(request);
    char block[1024];
    qint64 count = 0;
    ASSERT_TRUE(request->Read(block, sizeof block, count));
    QThread::msleep(1500);
    qint64 total = count;
    while (request->Read(block, sizeof block, count) && count > 0)
        total += count;
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 3024);
}

// A body without an announced length ends only when the server closes, so past the limit it is
// taken for one that never ends. A body announced longer than the limit fails the request at once:
// the request does not open, so nothing of it is ever handed out, however fast the server sends it.
TEST_F(InetClientTest, ABodyPastTheLimitFails)
{
    constexpr qint64 limit = 64 * 1024;
    ASSERT_NO_FATAL_FAILURE(UseLimits(InetLimits{30s, 10s, kLeast, limit}));
    const QByteArray unannounced = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const QByteArray huge = "HTTP/1.1 200 OK\r\nContent-Length: 9000000000000\r\nConnection: close\r\n\r\n";
    const struct {
        const char* Name;
        HttpResponse Response;
        bool Opens;
        qint64 Size;  // of the body read to its end; -1: the read fails
    } cases[] = {
        {"no length, up to the limit", HttpResponse{200, "OK", {}, {}, 0, -1, unannounced + QByteArray(limit, 'u')}, true,
         limit},
        {"no length, one byte more", HttpResponse{200, "OK", {}, {}, 0, -1, unannounced + QByteArray(limit + 1, 'u')},
         true, -1},
        {"no length, chunked", HttpResponse{200, "OK", {}, {}, 0, -1,
                                            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                + QByteArray::number(limit + 1, 16) + "\r\n" + QByteArray(limit + 1, 'u')
                                                + "\r\n0\r\n\r\n"},
         true, -1},
        {"announced, up to the limit", HttpResponse{200, "OK", {}, {QByteArray(limit, 'a')}, 0, -1, {}}, true, limit},
        {"announced, one byte more", HttpResponse{200, "OK", {}, {QByteArray(limit + 1, 'a')}, 0, -1, {}}, false, -1},
        {"announced nine terabytes", HttpResponse{200, "OK", {}, {}, 0, -1, huge + QByteArray(2 * limit, 'a')}, false, -1},
        {"announced nine terabytes, the rest held back", HttpResponse{200, "OK", {}, {}, 0, -1, huge, false, true}, false,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Serve("/body", c.Response);
        QElapsedTimer clock;
        clock.start();
        auto request = Session->OpenUrl(Server.Url("/body"));
        EXPECT_LT(clock.elapsed(), kSlackMs);
        ASSERT_EQ(bool(request), c.Opens);
        if (!request)
            continue;
        QByteArray body;
        QList<qint64> reads;
        const bool whole = ReadAll(*request, 1024, body, reads);
        EXPECT_EQ(whole, c.Size >= 0);
        if (c.Size >= 0)
            EXPECT_EQ(body.size(), c.Size);
        else
            EXPECT_LE(body.size(), limit);
    }
}

// A listener whose queue of waiting connections is full: the system answers no further connection
// request, so a client waits for its connection to be made.
class FullListener {
public:
    FullListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(FListener, 0) != 0
            || ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
        // A queue of length 0 still takes one connection; the next ones only fill the slots the
        // system keeps beside it.
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            FClients.push_back(client);
        }
        QThread::msleep(100);
    }
    ~FullListener()
    {
        for (const int client : FClients)
            ::close(client);
        if (FListener >= 0)
            ::close(FListener);
    }
    quint16 Port() const { return FPort; }

private:
    int FListener = -1;
    quint16 FPort = 0;
    std::vector<int> FClients;
};

TEST_F(InetClientTest, AConnectionNotMadeInTimeFails)
{
    const FullListener listener;
    ASSERT_NE(listener.Port(), 0) << "no listener on 127.0.0.1";
    constexpr auto connect = 1000ms;
    ASSERT_NO_FATAL_FAILURE(UseLimits(InetLimits{connect, 30s, kLeast, 1 << 20}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Session->OpenUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(listener.Port())));
    EXPECT_GE(clock.elapsed(), connect.count());
    EXPECT_LT(clock.elapsed(), connect.count() + kSlackMs);
}

} // namespace
