#include "UpdaterTestSupport.h"

#include "OracleSession.h"
#include "RarFixtureEditing.h"
#include "Wait.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

const QString kReceived = QStringLiteral("Обновление получено.");
const QString kFailed = QStringLiteral("Не удалось обновить файл!");
const QString kExtracted = QStringLiteral("Файл разархивирован.");
const QString kNotRar = QStringLiteral("NewExe.zip не является RAR-архивом!");

QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

HttpResponse Ok(const QList<QByteArray>& chunks, int pauseMs = 0)
{
    return HttpResponse{200, "OK", {}, chunks, pauseMs, -1, {}};
}

// While it lives, no file of this process may grow past the given size: a write beyond it fails
// (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : FOldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limited = FOld;
        limited.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int);
};

// Whoever opens a pipe waits for the other end for good. Should the test still run after the
// given time, this opens the pipe (and keeps it open to its own end), so that a waiting writer
// goes on, and takes the pipe's name away, so that a later reader fails to open it instead of
// waiting: the test ends, failing, instead of hanging.
class PipeOpenerAfter {
public:
    PipeOpenerAfter(const QString& pipe, std::chrono::milliseconds wait)
        : FThread([this, name = QFile::encodeName(pipe), wait] {
              std::unique_lock<std::mutex> lock(FMutex);
              if (FEnded.wait_for(lock, wait, [this] { return FEnd; }))
                  return;
              FOpened = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
              ::unlink(name.constData());
          })
    {
    }
    ~PipeOpenerAfter()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FEnd = true;
        }
        FEnded.notify_one();
        FThread.join();
        if (FOpened >= 0)
            ::close(FOpened);
    }
    PipeOpenerAfter(const PipeOpenerAfter&) = delete;
    PipeOpenerAfter& operator=(const PipeOpenerAfter&) = delete;

    bool Opened()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FOpened >= 0;
    }

private:
    std::mutex FMutex;
    std::condition_variable FEnded;
    bool FEnd = false;
    int FOpened = -1;
    std::thread FThread;
};

// ---------------------------------------------------------------- start-up

using StartUp = UpdaterTest;

TEST_F(StartUp, TheFieldShowsTheStoredAddressWithHttpInFrontWhereItLacksIt)
{
    const struct {
        QVariant Stored;
        bool Row;
        QString Shown;
    } cases[] = {
        {QVariant(), true, "http://"},  // the seeded row
        {QVariant(), false, "http://"},
        {"https://example.org/upd/NewExe.rar", true, "https://example.org/upd/NewExe.rar"},
        {"http://127.0.0.1/a.rar", true, "http://127.0.0.1/a.rar"},
        {"HTTP://x", true, "http://HTTP://x"},
        {" http://x", true, "http:// http://x"},
        {"htt", true, "http://htt"},
        {"http://x/a.rar   ", true, "http://x/a.rar"},
    };
    TOracleSession session;
    Database->LogOn(session);
    for (const auto& c : cases) {
        SetStoredAddress(session, c.Stored, c.Row);
        Start();
        ASSERT_FALSE(Window->StartFailed());
        EXPECT_EQ(Window->DENew->text(), c.Shown) << c.Stored.toString().toStdString();
        EXPECT_TRUE(MainDM->osURV->Connected());
        EXPECT_FALSE(MainDM->osVardo->Connected());
        EXPECT_FALSE(MainDM->QParam->Active());
        EXPECT_TRUE(Window->isVisible());
        EXPECT_TRUE(Window->BBRenew->isEnabled());
        Window.reset();
        Module.reset();
    }
    EXPECT_EQ(Texts(), QStringList());
    SetStoredAddress(session, QVariant());
}

// The settings file pointing at PgBouncer (session pooling, its defaults): the window logs on
// through it and shows the stored address.
TEST_F(StartUp, TheWindowLogsOnThroughPgBouncer)
{
    TOracleSession session;
    Database->LogOn(session);
    SetStoredAddress(session, QStringLiteral("http://127.0.0.1/pooled.rar"));
    WriteLogon(Database->ConnectString(Route::Pooler), Database->UserName(), Database->Password());

    Start();

    ASSERT_FALSE(Window->StartFailed());
    EXPECT_EQ(Texts(), QStringList());
    EXPECT_TRUE(MainDM->osURV->Connected());
    EXPECT_EQ(MainDM->osURV->LogonDatabase, Database->ConnectString(Route::Pooler));
    EXPECT_EQ(Window->DENew->text(), QStringLiteral("http://127.0.0.1/pooled.rar"));
    EXPECT_TRUE(Window->BBRenew->isEnabled());
    SetStoredAddress(session, QVariant());
}

TEST_F(StartUp, AFailedLogonShowsTheMessageAndEndsTheStart)
{
    const std::function<void()> settings[] = {
        [] { WriteLogon(Database->ConnectString(), Database->UserName(), "wrong password"); },
        [] { RemoveSettingsFile(); },  // the defaults: no database, user "urv"
    };
    for (const auto& prepare : settings) {
        prepare();
        Boxes.clear();
        Start();
        EXPECT_TRUE(Window->StartFailed());
        EXPECT_FALSE(Window->isVisible());
        EXPECT_FALSE(MainDM->osURV->Connected());
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Record.Source, TDialogSource::MessageDlg);
        EXPECT_EQ(Boxes[0].Record.Kind, mtError);
        EXPECT_EQ(Boxes[0].Record.Text, QStringLiteral("Нет соединения с БД \"УРВ\"!"));
        EXPECT_EQ(Boxes[0].Record.Buttons, mbOK);
        Window.reset();
        Module.reset();
    }
}

TEST_F(StartUp, AMissingParametersTableLeavesAnEmptyFieldAndAUsableWindow)
{
    TestDatabase bare(QStringLiteral("novupd_bare"));
    WriteLogon(bare.ConnectString(), bare.UserName(), bare.Password());
    Start();
    ASSERT_FALSE(Window->StartFailed());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Record.Source, TDialogSource::StandardErrorBox);
    EXPECT_TRUE(Boxes[0].Record.Text.contains(QLatin1String("tarv_params"), Qt::CaseInsensitive))
        << Boxes[0].Record.Text.toStdString();
    EXPECT_EQ(Window->DENew->text(), QString());
    EXPECT_TRUE(Window->isVisible());

    const QByteArray body = "typed by hand";
    Server.Serve("/typed", Ok({body}));
    Renew(Server.Url("/typed"));
    EXPECT_EQ(ReadFile("NewExe.zip"), body);
    EXPECT_EQ(Texts().mid(1), (QStringList{kReceived, kNotRar}));
}

// ---------------------------------------------------------------- download

using Download = UpdaterTest;

TEST_F(Download, ABodyInThreeBlocksIsReadInFourReadsEachAfterAFlash)
{
    Start();
    const QByteArray body = RandomBytes(3 * 1024);
    Server.Serve("/new", Ok({body.mid(0, 1024), body.mid(1024, 1024), body.mid(2048)}, 40));
    // At each flash: how much the download's file holds (the reads so far), and the state of the
    // windows. That file is one of its own: NewExe.zip appears only once the whole body is in.
    QList<qint64> sizesAtFlash;
    bool waitShownThroughout = true;
    QObject::connect(Window.get(), &TFNewVersion::Flashed, [&] {
        const QStringList files = WorkFiles();
        const bool partOnly = files.size() == 1 && files[0] != QLatin1String("NewExe.zip");
        sizesAtFlash << (partOnly ? QFileInfo(WorkPath(files[0])).size() : -1);
        waitShownThroughout = waitShownThroughout && FWait && FWait->isVisible()
            && FWait->windowTitle() == QStringLiteral("Ждите! Идет обновление ...") && !Window->BBRenew->isEnabled();
    });
    Renew(Server.Url("/new"));

    EXPECT_EQ(sizesAtFlash, (QList<qint64>{0, 1024, 2048, 3072}));
    EXPECT_TRUE(waitShownThroughout);
    EXPECT_EQ(ReadFile("NewExe.zip"), body);
    EXPECT_EQ(WorkFiles(), QStringList{"NewExe.zip"});
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Record.Text, kReceived);
    EXPECT_EQ(Boxes[0].Record.Kind, mtInformation);
    EXPECT_EQ(Boxes[1].Record.Text, kNotRar);
    EXPECT_EQ(Boxes[1].Record.Source, TDialogSource::PlainMessage);
    EXPECT_TRUE(Boxes[0].WaitWindowUp && Boxes[1].WaitWindowUp);
    EXPECT_FALSE(Boxes[0].RenewEnabled);
    EXPECT_EQ(FWait, nullptr);
    EXPECT_TRUE(Window->BBRenew->isEnabled());
    // The agent is the program's file name.
    ASSERT_EQ(Server.Requests().size(), 1);
    EXPECT_TRUE(Server.Requests()[0].contains("\r\nUser-Agent: novupd_tests\r\n"));
}

TEST_F(Download, AcceptedStatusesSaveTheBody)
{
    Start();
    const struct {
        HttpResponse Response;
        int Flashes;
    } cases[] = {
        {Ok({}), 1},
        {HttpResponse{302, "Found", {{"Location", "/elsewhere"}}, {"<a href=\"/elsewhere\">moved</a>"}, 0, -1, {}}, 2},
        {Ok({RandomBytes(1024)}), 2},
        {Ok({RandomBytes(5000)}), 6},
    };
    for (const auto& c : cases) {
        Server.Serve("/file", c.Response);
        int flashes = 0;
        const auto connection = QObject::connect(Window.get(), &TFNewVersion::Flashed, [&] { ++flashes; });
        EXPECT_TRUE(Window->GetInetFile(Server.Url("/file"), "NewExe.zip"));
        QObject::disconnect(connection);
        EXPECT_EQ(flashes, c.Flashes);
        EXPECT_TRUE(QFileInfo::exists("NewExe.zip"));
        EXPECT_EQ(ReadFile("NewExe.zip"), c.Response.Body());
    }
    // The 302 was not followed.
    EXPECT_EQ(Server.Requests().size(), 4);
    EXPECT_EQ(Texts(), QStringList());
}

TEST_F(Download, OtherStatusesLeaveAnEarlierArchiveUntouched)
{
    Start();
    WriteFile("NewExe.zip", "the previous update");
    for (const int status : {404, 301, 206, 500}) {
        Server.Serve("/x", HttpResponse{status, "Whatever", {{"Location", "/y"}}, {"a body that is not saved"}, 0, -1, {}});
        Boxes.clear();
        int flashes = 0;
        const auto connection = QObject::connect(Window.get(), &TFNewVersion::Flashed, [&] { ++flashes; });
        Renew(Server.Url("/x"));
        QObject::disconnect(connection);
        EXPECT_EQ(flashes, 0) << status;
        EXPECT_EQ(ReadFile("NewExe.zip"), "the previous update") << status;
        ASSERT_EQ(Boxes.size(), 1u) << status;
        EXPECT_EQ(Boxes[0].Record.Text, kFailed);
        EXPECT_EQ(Boxes[0].Record.Kind, mtError);
        EXPECT_TRUE(Boxes[0].WaitWindowUp);
        EXPECT_TRUE(Window->BBRenew->isEnabled());
    }
}

TEST_F(Download, AnAddressThatCannotBeOpenedChangesNothing)
{
    Start();
    QString closed;
    {
        LocalHttpServer gone;
        closed = gone.Url("/x");
    }
    for (const QString& address : {closed, QStringLiteral("http://"), QStringLiteral("http://127.0.0.1:0/")}) {
        Boxes.clear();
        Renew(address);
        EXPECT_EQ(Texts(), QStringList{kFailed}) << address.toStdString();
        EXPECT_EQ(WorkFiles(), QStringList());
        EXPECT_EQ(FWait, nullptr);
        EXPECT_TRUE(Window->BBRenew->isEnabled());
    }
}

// The bytes received before the connection broke are dropped with the download's own file; an
// earlier NewExe.zip stays as it was.
TEST_F(Download, ACutConnectionFailsAndLeavesTheEarlierArchive)
{
    Start();
    const QByteArray body = RandomBytes(3000);
    Server.Serve("/cut", HttpResponse{200, "OK", {}, {body.left(1500), body.mid(1500)}, 20, 1500, {}});
    for (const QByteArray& earlier : {QByteArray("the previous update"), QByteArray()}) {
        SCOPED_TRACE(earlier.isEmpty() ? "no earlier archive" : "an earlier archive");
        EmptyWork();
        if (!earlier.isEmpty())
            WriteFile("NewExe.zip", earlier);
        Boxes.clear();
        Renew(Server.Url("/cut"));
        EXPECT_EQ(Texts(), QStringList{kFailed});
        EXPECT_EQ(WorkFiles(), earlier.isEmpty() ? QStringList() : QStringList{"NewExe.zip"});
        EXPECT_EQ(ReadFile("NewExe.zip"), earlier);
        EXPECT_TRUE(Window->BBRenew->isEnabled());
    }
}

TEST_F(Download, AnArchiveFileThatCannotBeWrittenReachesTheCaller)
{
    Start();
    Server.Serve("/new", Ok({"some bytes"}));
    // A folder stands where the file would be created; the error goes to the standard error box
    // after the wait window is gone and the button is back.
    ASSERT_TRUE(QDir().mkdir("NewExe.zip"));
    Renew(Server.Url("/new"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Record.Source, TDialogSource::StandardErrorBox);
    EXPECT_TRUE(Boxes[0].Record.Text.contains(QLatin1String("NewExe.zip"))) << Boxes[0].Record.Text.toStdString();
    EXPECT_FALSE(Boxes[0].WaitWindowUp);
    EXPECT_TRUE(Boxes[0].RenewEnabled);
    EXPECT_EQ(FWait, nullptr);

    // Nothing was left beside the folder: the download's own file went with the error.
    EXPECT_EQ(WorkFiles(), QStringList());
    EXPECT_TRUE(QFileInfo("NewExe.zip").isDir());

    // A write that fails (the file may grow no further) raises the file error as well, and
    // leaves an earlier archive as it was.
    Server.Serve("/big", Ok({RandomBytes(4096)}));
    WriteFile("earlier.zip", "the previous update");
    {
        const FileSizeLimit limit(1024);
        EXPECT_THROW(Window->GetInetFile(Server.Url("/big"), "earlier.zip"), EInOutError);
    }
    EXPECT_EQ(WorkFiles(), QStringList{"earlier.zip"});
    EXPECT_EQ(ReadFile("earlier.zip"), "the previous update");
    // The client let go of the connection: the server answers the next request.
    Server.Serve("/next", Ok({"next"}));
    EXPECT_TRUE(Window->GetInetFile(Server.Url("/next"), "next.bin"));
    EXPECT_EQ(ReadFile("next.bin"), "next");
}

// ---------------------------------------------------------------- extraction

using Extraction = UpdaterTest;

struct ArchiveCase {
    const char* Name;
    std::function<QByteArray()> Bytes;  // null: no NewExe.zip at all
    QStringList Texts;
    int Files;  // files left below the current folder, NewExe.zip included
};

QByteArray Fixture(const char* name) { return ReadFile(RarFixture(name)); }

TEST_F(Extraction, EachArchiveGivesItsMessages)
{
    Start();
    const auto extracted = [](int n) { return QStringList(n, kExtracted); };
    const ArchiveCase cases[] = {
        {"rar4-compressed-with-subdir", [] { return Fixture("rar4-compressed-with-subdir.rar"); }, extracted(6), 5},
        {"rar4-stored-subdir-windows", [] { return Fixture("rar4-stored-subdir-windows.rar"); }, extracted(5), 4},
        {"rar5-four-files", [] { return Fixture("rar5-four-files.rar"); }, extracted(4), 5},
        {"rar5-dir-entry-and-seven-files", [] { return Fixture("rar5-dir-entry-and-seven-files.rar"); },
         extracted(8), 8},
        {"rar5-single-stored-file", [] { return Fixture("rar5-single-stored-file.rar"); }, extracted(1), 2},
        {"no entries", [] { return StripRar5Entries(Fixture("rar5-four-files.rar")); }, {}, 1},
        // A damaged entry leaves nothing at its place.
        {"broken entry data", [] { return Fixture("rar4-truncated-entry-data.rar"); }, {}, 1},
        // A file whose Unix mode lacks the file-type bits is unpacked, and checked, as a file.
        {"entry without file-type bits",
         [] { return SetRar5EntryFileType(Fixture("rar5-four-files.rar"), 0, 0); }, extracted(4), 5},
        {"damaged entry without file-type bits",
         [] { return DamageRar5EntryData(SetRar5EntryFileType(Fixture("rar5-four-files.rar"), 0, 0), 0); }, {}, 1},
        // Stored data are checked against the CRC32 their header keeps: the third entry's is damaged.
        {"damaged stored entry",
         [] { return DamageStoredData(Fixture("rar4-stored-subdir-windows.rar"), "winxp-dev"); }, extracted(2), 3},
        // An entry is a file by its header, whatever its mode says, and a RAR 4 link's target is
        // checked like data: here it is damaged.
        {"file entry with the mode of a folder",
         [] { return SetRar5EntryFileType(Fixture("rar5-single-stored-file.rar"), 0, 040755); }, extracted(1), 2},
        {"damaged link target", [] { return DamageRar4EntryData(Fixture("rar4-compressed-with-subdir.rar"), "testlink"); },
         extracted(1), 2},
        // The second entry has the Unix mode of a symbolic link but names no target.
        {"link entry without a target",
         [] { return SetRar5EntryFileType(Fixture("rar5-four-files.rar"), 1, 0120000); }, extracted(1), 2},
        {"broken first header", [] { return Fixture("rar4-broken-header.rar"); }, {"File header broken"}, 1},
        {"broken third header", [] { return BreakRar5EntryHeader(Fixture("rar5-four-files.rar"), 2); },
         extracted(2) << "File header broken", 3},
        {"not a RAR archive", [] { return Fixture("not-a-rar.zip"); }, {kNotRar}, 1},
        {"missing", nullptr, {QStringLiteral("Не возможно открыть NewExe.zip")}, 0},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EmptyWork();
        if (c.Bytes) {
            const QByteArray bytes = c.Bytes();
            ASSERT_FALSE(bytes.isEmpty());
            WriteFile("NewExe.zip", bytes);
        }
        Boxes.clear();
        Window->ExtractArchive("NewExe.zip");
        EXPECT_EQ(Texts(), c.Texts);
        for (const Box& box : Boxes)
            EXPECT_EQ(box.Record.Source, box.Record.Text == kExtracted ? TDialogSource::MessageDlg
                                                                       : TDialogSource::PlainMessage);
        if (c.Files >= 0) {
            EXPECT_EQ(WorkFiles().size(), c.Files) << WorkFiles().join(' ').toStdString();
        }
        // The archive stays where it was.
        EXPECT_EQ(QFileInfo::exists("NewExe.zip"), bool(c.Bytes));
    }
}

TEST_F(Extraction, EachBoxComesAfterItsEntryAndBeforeTheNext)
{
    Start();
    WriteFile("NewExe.zip", Fixture("rar5-four-files.rar"));
    Window->ExtractArchive("NewExe.zip");
    ASSERT_EQ(Boxes.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Boxes[k].Record.Kind, mtInformation);
        QStringList expected{"NewExe.zip"};
        for (int i = 1; i <= k + 1; ++i)
            expected << QStringLiteral("test%1.bin").arg(i);
        EXPECT_EQ(Boxes[k].Files, expected);
    }
}

TEST_F(Extraction, AnEntryThatWouldLandOutsideTheCurrentFolderIsNotWritten)
{
    Start();
    const QByteArray escaping =
        RenameRar5Entry(Fixture("rar5-single-stored-file.rar"), "helloworld.txt", "../hellowo.txt");
    ASSERT_FALSE(escaping.isEmpty());
    WriteFile("NewExe.zip", escaping);
    Window->ExtractArchive("NewExe.zip");
    EXPECT_EQ(Texts(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(Outer.FilePath("hellowo.txt")));
    EXPECT_EQ(QDir(Outer.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"work"});
    EXPECT_EQ(WorkFiles(), QStringList{"NewExe.zip"});
}

TEST_F(Extraction, OpenErrorMessages)
{
    Start();
    const struct {
        unsigned Code;
        QStringList Texts;
    } cases[] = {
        {11, {"Не достаточно памяти!"}},
        {12, {"Upd.rar: archive header broken!"}},
        {13, {"Upd.rar не является RAR-архивом!"}},
        {15, {"Не возможно открыть Upd.rar"}},
        {21, {"Неизвестная ошибка!"}},
        {14, {}},
        {16, {}},
        {0, {}},
    };
    for (const auto& c : cases) {
        Boxes.clear();
        Window->OutOpenArchiveError(c.Code, "Upd.rar");
        EXPECT_EQ(Texts(), c.Texts) << c.Code;
        for (const Box& box : Boxes) {
            EXPECT_EQ(box.Record.Source, TDialogSource::PlainMessage);
            EXPECT_EQ(box.Record.Buttons, mbOK);
        }
    }
}

// ---------------------------------------------------------------- the whole update

using WholeUpdate = UpdaterTest;

TEST_F(WholeUpdate, TheStoredAddressIsDownloadedAndUnpackedEachTimeTheButtonIsPressed)
{
    const QByteArray archive = Fixture("rar5-dir-entry-and-seven-files.rar");
    Server.Serve("/updates/NewExe.rar", Ok({archive.left(1000), archive.mid(1000)}, 10));
    TOracleSession session;
    Database->LogOn(session);
    SetStoredAddress(session, Server.Url("/updates/NewExe.rar"));
    Start();
    ASSERT_FALSE(Window->StartFailed());
    ASSERT_EQ(Window->DENew->text(), Server.Url("/updates/NewExe.rar"));

    const QStringList unpacked{"NewExe.zip", "test.bin", "test1.bin", "test2.bin", "test3.bin",
                               "test4.bin", "test5.bin", "test6.bin"};
    for (int run = 1; run <= 2; ++run) {
        Boxes.clear();
        Window->BBRenew->click();
        EXPECT_EQ(Texts(), QStringList{kReceived} + QStringList(8, kExtracted)) << run;
        EXPECT_EQ(WorkFiles(), unpacked) << run;
        EXPECT_TRUE(QFileInfo(WorkPath("testdir")).isDir());
        EXPECT_EQ(ReadFile("NewExe.zip"), archive);
        EXPECT_EQ(QFileInfo(WorkPath("test.bin")).size(), 1200);
        EXPECT_EQ(Server.Requests().size(), run);
        EXPECT_TRUE(Window->BBRenew->isEnabled());
    }
    SetStoredAddress(session, QVariant());
}

// A symbolic link standing at NewExe.zip (left by an earlier archive, or put there by anyone who
// may write to the folder) is replaced by the download, never written through, whether its target
// exists or not; and the update's own link to a file outside is not unpacked.
TEST_F(WholeUpdate, NothingOutsideTheCurrentFolderChangesThroughALink)
{
    Start();
    const QString outside = Outer.FilePath("outside.txt");
    const QByteArray untouched = "a file the update must not reach";
    const QByteArray archive =
        LinkRar5Entry(Fixture("rar5-four-files.rar"), 1, Rar5Link::Symbolic, QFile::encodeName(outside));
    ASSERT_FALSE(archive.isEmpty());
    Server.Serve("/upd.rar", Ok({archive}));
    for (const QString& target : {outside, QStringLiteral("../outside.txt"), Outer.FilePath("planted.txt")}) {
        SCOPED_TRACE(target.toStdString());
        EmptyWork();
        WriteFile(outside, untouched);
        ASSERT_TRUE(QFile::link(target, "NewExe.zip"));
        Boxes.clear();
        Renew(Server.Url("/upd.rar"));
        EXPECT_EQ(Texts(), (QStringList{kReceived, kExtracted}));
        EXPECT_FALSE(QFileInfo("NewExe.zip").isSymLink());
        EXPECT_EQ(ReadFile("NewExe.zip"), archive);
        EXPECT_EQ(WorkFiles(), (QStringList{"NewExe.zip", "test1.bin"}));
        EXPECT_EQ(ReadFile(outside), untouched);
        EXPECT_EQ(QDir(Outer.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  (QStringList{"outside.txt", "work"}));
    }
}

// Whatever else stands at NewExe.zip is replaced by the finished download, never opened: a hard
// link to another file of the folder (an archive can leave one, to the running program too) leaves
// that file as it was, and a pipe does not hold the update.
TEST_F(WholeUpdate, AHardLinkOrAPipeAtTheArchiveNameIsReplacedNotWrittenThrough)
{
    using namespace std::chrono_literals;
    Start();
    const QByteArray archive = Fixture("rar5-four-files.rar");
    ASSERT_FALSE(archive.isEmpty());
    Server.Serve("/upd.rar", Ok({archive.left(1000), archive.mid(1000)}, 10));
    const QByteArray program = "the running program";
    const struct {
        const char* Name;
        std::function<int()> Put;
    } cases[] = {
        {"hard link to the program", [] { return ::link("novupd", "NewExe.zip"); }},
        {"pipe", [] { return ::mkfifo("NewExe.zip", 0666); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EmptyWork();
        WriteFile("novupd", program);
        ASSERT_EQ(c.Put(), 0) << qt_error_string(errno).toStdString();
        Boxes.clear();
        {
            PipeOpenerAfter opener(WorkPath("NewExe.zip"), 10s);
            Renew(Server.Url("/upd.rar"));
            EXPECT_FALSE(opener.Opened()) << "the update waited on the pipe";
        }
        EXPECT_EQ(Texts(), QStringList{kReceived} + QStringList(4, kExtracted));
        EXPECT_TRUE(QFileInfo("NewExe.zip").isFile());
        EXPECT_EQ(ReadFile("NewExe.zip"), archive);
        EXPECT_EQ(ReadFile("novupd"), program);
        EXPECT_EQ(LinkCount("novupd"), 1);
        EXPECT_EQ(WorkFiles(), (QStringList{"NewExe.zip", "novupd", "test1.bin", "test2.bin", "test3.bin", "test4.bin"}));
    }
}

// A server that stops sending, sends a trickle, or never stops, fails the download as a broken
// connection does, even when what came so far is a whole archive: nothing is unpacked, an earlier
// NewExe.zip stays as it was and the window is usable again. A body announced past the limit fails
// before the download's file is made (no flash, which comes after it).
TEST_F(WholeUpdate, AServerThatStopsSendingFailsTheDownloadWithinTheLimits)
{
    const QByteArray archive = Fixture("rar5-dir-entry-and-seven-files.rar");
    ASSERT_FALSE(archive.isEmpty()) << "cannot read " << RarFixture("rar5-dir-entry-and-seven-files.rar").toStdString();
    // The client takes the body in pieces of up to 16 KiB: the archive lies whole within the pieces taken.
    const qint64 limit = archive.size() + 32 * 1024;

    const HttpResponse endless{200, "OK", {}, {}, 0, -1,
                               "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + archive + QByteArray(2 * limit, 'x')};
    const HttpResponse announced{
        200, "OK", {}, {}, 0, -1,
        "HTTP/1.1 200 OK\r\nContent-Length: 9000000000000\r\nConnection: close\r\n\r\n" + archive, false, true};
    // More than the least amount at once, then a byte every tenth of the window.
    const HttpResponse trickle{200, "OK", {}, QList<QByteArray>{archive} + QList<QByteArray>(100, "x"), 100, -1, {}};
    const struct {
        const char* Name;
        HttpResponse Response;
        bool Flashed;
    } cases[] = {
        {"silent after the archive", SilentAfter(archive + QByteArray(100, 'x'), archive.size()), true},
        {"no answer", NoAnswer(), false},
        {"no length, past the limit", endless, true},
        {"announced length past the limit", announced, false},
        {"a trickle after the archive", trickle, true},
    };

    Start();
    ASSERT_FALSE(Window->StartFailed());
    Window->DownloadLimits = InetLimits{std::chrono::milliseconds(1000), std::chrono::milliseconds(1000), 1024, limit};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EmptyWork();
        WriteFile("NewExe.zip", "the previous update");
        Boxes.clear();
        Server.Serve("/updates/NewExe.rar", c.Response);
        int flashes = 0;
        const auto connection = QObject::connect(Window.get(), &TFNewVersion::Flashed, [&] { ++flashes; });
        QElapsedTimer clock;
        clock.start();
        Renew(Server.Url("/updates/NewExe.rar"));
        QObject::disconnect(connection);
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(flashes > 0, c.Flashed) << flashes;
        EXPECT_EQ(Texts(), QStringList{kFailed});
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Record.Kind, mtError);
        EXPECT_TRUE(Boxes[0].WaitWindowUp);
        EXPECT_EQ(WorkFiles(), QStringList{"NewExe.zip"});
        EXPECT_EQ(ReadFile("NewExe.zip"), "the previous update");
        EXPECT_EQ(FWait, nullptr);
        EXPECT_TRUE(Window->BBRenew->isEnabled());
    }
}

} // namespace
