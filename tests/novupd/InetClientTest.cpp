#include "InetClient.h"
#include "LocalHttpServer.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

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

} // namespace
