#include "UnRar.h"

#include "Fixtures.h"
#include "QStringPrinter.h"
#include "RarFixtureEditing.h"
#include "UnRarTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <blake2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

// What stands at an entry's place before the extraction, in the tests that look for it afterwards.
const QByteArray kEarlier = "the earlier version";

struct Fixture {
    const char* Name;
    QStringList Entries;  // in the archive's order
    QStringList Disk;     // what extraction leaves, as Contents gives it
};

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.Name; }

class UnRarFixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P(UnRarFixtures, ListsAndExtractsEveryEntryUnderItsStoredPath)
{
    const Fixture& fixture = GetParam();
    CurrentFolder folder;
    for (const unsigned mode : {unsigned(RAR_OM_LIST), unsigned(RAR_OM_EXTRACT)}) {
        unsigned openResult = 0;
        Archive archive = Open(RarFixture(fixture.Name), mode, openResult);
        ASSERT_EQ(openResult, unsigned(ERAR_SUCCESS)) << fixture.Name;
        ASSERT_TRUE(archive);
        QStringList names;
        RARHeaderData header;
        int result;
        while ((result = RARReadHeader(archive.get(), &header)) == ERAR_SUCCESS) {
            names << QString::fromUtf8(header.FileName);
            ASSERT_EQ(RARProcessFile(archive.get(), mode == RAR_OM_LIST ? RAR_SKIP : RAR_EXTRACT), ERAR_SUCCESS)
                << header.FileName;
        }
        EXPECT_EQ(result, ERAR_END_ARCHIVE);
        EXPECT_EQ(names, fixture.Entries);
        if (mode == RAR_OM_LIST) {
            EXPECT_EQ(Contents(folder.Path()), QStringList());
        }
    }
    EXPECT_EQ(Contents(folder.Path()), fixture.Disk);
}

INSTANTIATE_TEST_SUITE_P(
    RealArchives, UnRarFixtures,
    ::testing::Values(
        Fixture{"rar4-compressed-with-subdir.rar",
                {"LibarchiveAddingTest.html", "testlink", "testdir/test.txt", "testdir/LibarchiveAddingTest.html",
                 "testdir", "testemptydir"},
                {"LibarchiveAddingTest.html 20111", "testdir/", "testdir/LibarchiveAddingTest.html 20111",
                 "testdir/test.txt 20", "testemptydir/", "testlink -> LibarchiveAddingTest.html"}},
        Fixture{"rar4-stored-subdir-windows.rar",
                {"testdir/test.txt", "test.txt", "testshortcut.lnk", "testdir", "testemptydir"},
                {"test.txt 16", "testdir/", "testdir/test.txt 16", "testemptydir/", "testshortcut.lnk 441"}},
        Fixture{"rar5-four-files.rar",
                {"test1.bin", "test2.bin", "test3.bin", "test4.bin"},
                {"test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096"}},
        Fixture{"rar5-dir-entry-and-seven-files.rar",
                {"testdir", "test.bin", "test1.bin", "test2.bin", "test3.bin", "test4.bin", "test5.bin", "test6.bin"},
                {"test.bin 1200", "test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096",
                 "test5.bin 4096", "test6.bin 4096", "testdir/"}},
        Fixture{"rar5-single-stored-file.rar", {"helloworld.txt"}, {"helloworld.txt 29"}},
        Fixture{"rar4-unicode-names.rar",
                {"表だよ/新しいフォルダ/新規テキスト ドキュメント.txt", "表だよ/漢字長いファイル名long-filename-in-漢字.txt",
                 "表だよ/新しいフォルダ", "表だよ", "表だよ/ファイル", "abcdefghijklmnopqrsテスト.txt"},
                {"abcdefghijklmnopqrsテスト.txt 16", "表だよ/", "表だよ/ファイル -> 漢字長いファイル名long-filename-in-漢字.txt",
                 "表だよ/新しいフォルダ/", "表だよ/新しいフォルダ/新規テキスト ドキュメント.txt 0",
                 "表だよ/漢字長いファイル名long-filename-in-漢字.txt 5"}},
        Fixture{"rar4-comment-service-block.rar", {"test.txt"}, {"test.txt 20"}},
        Fixture{"rar4-self-extracting.exe",
                {"test.txt", "testshortcut.lnk", "testdir/test.txt", "testdir", "testemptydir"},
                {"test.txt 16", "testdir/", "testdir/test.txt 16", "testemptydir/", "testshortcut.lnk 441"}},
        Fixture{"rar5-self-extracting.exe", {"test.txt.txt"}, {"test.txt.txt 3"}},
        Fixture{"rar5-solid.rar",
                {"test.bin", "test1.bin", "test2.bin", "test3.bin", "test4.bin", "test5.bin", "test6.bin"},
                {"test.bin 1200", "test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096",
                 "test5.bin 4096", "test6.bin 4096"}},
        Fixture{"rar5-symbolic-links.rar", {"file.txt", "symlink.txt", "dirlink", "dir"},
                {"dir/", "dirlink -> dir", "file.txt 5", "symlink.txt -> file.txt"}},
        Fixture{"rar5-hard-link.rar", {"file.txt", "hardlink.txt"}, {"file.txt 5", "hardlink.txt 5"}},
        Fixture{"rar5-blake2sp.rar", {"cebula.txt"}, {"cebula.txt 814"}},
        // libarchive names a file kept in several versions "name;version".
        Fixture{"rar5-file-versions.rar", {"bin/2to3;1", "bin/2to3"}, {"bin/", "bin/2to3 95", "bin/2to3;1 95"}}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.Name).section('.', 0, 0);
        return name.replace('-', '_').toStdString();
    });

TEST(UnRar, StoredDataArrivesUnchanged)
{
    CurrentFolder folder;
    unsigned openResult = 0;
    Archive archive = Open(RarFixture("rar5-single-stored-file.rar"), RAR_OM_EXTRACT, openResult);
    ASSERT_TRUE(archive);
    RARHeaderData header;
    ASSERT_EQ(RARReadHeader(archive.get(), &header), ERAR_SUCCESS);
    EXPECT_EQ(header.UnpSize, 29);
    ASSERT_EQ(RARProcessFile(archive.get(), RAR_EXTRACT), ERAR_SUCCESS);
    EXPECT_EQ(ReadFile("helloworld.txt"), "hello libarchive test suite!\n");
}

TEST(UnRar, OpenResults)
{
    CurrentFolder folder;
    WriteFile("empty.rar", {});
    WriteFile("page.html", "<html><body>Not found</body></html>\n");
    QDir().mkdir("folder.rar");
    const struct {
        QString File;
        unsigned Result;
    } cases[] = {
        {RarFixture("not-a-rar.zip"), ERAR_BAD_ARCHIVE},
        {folder.FilePath("empty.rar"), ERAR_BAD_ARCHIVE},
        {folder.FilePath("page.html"), ERAR_BAD_ARCHIVE},
        {folder.FilePath("missing.rar"), ERAR_EOPEN},
        {folder.FilePath("folder.rar"), ERAR_EOPEN},
    };
    for (const auto& c : cases) {
        unsigned openResult = 0;
        Archive archive = Open(c.File, RAR_OM_EXTRACT, openResult);
        EXPECT_EQ(openResult, c.Result) << c.File.toStdString();
        EXPECT_FALSE(archive) << c.File.toStdString();
    }
    EXPECT_EQ(Contents(folder.Path()), (QStringList{"empty.rar 0", "folder.rar/", "page.html 36"}));
}

TEST(UnRar, ABrokenHeaderIsBadData)
{
    unsigned openResult = 0;
    Archive archive = Open(RarFixture("rar4-broken-header.rar"), RAR_OM_EXTRACT, openResult);
    ASSERT_EQ(openResult, unsigned(ERAR_SUCCESS));
    RARHeaderData header;
    EXPECT_EQ(RARReadHeader(archive.get(), &header), ERAR_BAD_DATA);
}

TEST(UnRar, EditedArchives)
{
    CurrentFolder folder;
    const QByteArray four = ReadFile(RarFixture("rar5-four-files.rar"));
    const struct {
        const char* Name;
        QByteArray Bytes;
        QStringList Entries;
        int End;
    } cases[] = {
        {"no-entries.rar", StripRar5Entries(four), {}, ERAR_END_ARCHIVE},
        {"third-broken.rar", BreakRar5EntryHeader(four, 2), {"test1.bin", "test2.bin"}, ERAR_BAD_DATA},
        // libarchive refuses a link without a target as a broken header.
        {"empty-link-target.rar", LinkRar5Entry(four, 1, Rar5Link::Symbolic, ""), {"test1.bin"}, ERAR_BAD_DATA},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.Bytes.isEmpty()) << c.Name;
        WriteFile(c.Name, c.Bytes);
        unsigned openResult = 0;
        Archive archive = Open(c.Name, RAR_OM_EXTRACT, openResult);
        ASSERT_EQ(openResult, unsigned(ERAR_SUCCESS)) << c.Name;
        QStringList names;
        RARHeaderData header;
        int result;
        while ((result = RARReadHeader(archive.get(), &header)) == ERAR_SUCCESS) {
            names << QString::fromUtf8(header.FileName);
            EXPECT_EQ(RARProcessFile(archive.get(), RAR_EXTRACT), ERAR_SUCCESS);
        }
        EXPECT_EQ(names, c.Entries) << c.Name;
        EXPECT_EQ(result, c.End) << c.Name;
    }
}

TEST(UnRar, BrokenEntryDataFailsTheEntry)
{
    CurrentFolder folder;
    unsigned openResult = 0;
    Archive archive = Open(RarFixture("rar4-truncated-entry-data.rar"), RAR_OM_EXTRACT, openResult);
    ASSERT_EQ(openResult, unsigned(ERAR_SUCCESS));
    RARHeaderData header;
    ASSERT_EQ(RARReadHeader(archive.get(), &header), ERAR_SUCCESS);
    EXPECT_STREQ(header.FileName, "test");
    EXPECT_EQ(RARProcessFile(archive.get(), RAR_EXTRACT), ERAR_BAD_DATA);
    // Processing an entry a second time is refused rather than read from the wrong place.
    EXPECT_EQ(RARProcessFile(archive.get(), RAR_EXTRACT), ERAR_UNKNOWN);
}

// The kind of each entry as libarchive reports it (AE_IFREG, AE_IFDIR, ..., or 0 for none).
QList<unsigned> FileTypes(const QString& fileName)
{
    QList<unsigned> types;
    const std::unique_ptr<archive, int (*)(archive*)> in(archive_read_new(), archive_read_free);
    archive_read_support_format_rar5(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(fileName).constData(), 16384) != ARCHIVE_OK)
        return types;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(in.get(), &entry) == ARCHIVE_OK)
        types << unsigned(archive_entry_filetype(entry));
    return types;
}

// An archive made on Unix gives an entry's kind by the file-type bits of its mode. Without them
// the entry is still a file: its data are read and checked like those of any other file. A file
// takes its place only when its data are complete, so a damaged entry leaves an earlier file as
// it was.
TEST(UnRar, AnEntryWithoutFileTypeBitsIsAFileWhoseDataAreChecked)
{
    CurrentFolder folder;
    const QByteArray sound = ReadFile(RarFixture("rar5-four-files.rar"));
    const QByteArray untyped = SetRar5EntryFileType(sound, 1, 0);
    const QStringList all{"test1.bin", "test2.bin", "test3.bin", "test4.bin"};
    const QStringList complete{"test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096"};
    const QStringList failedAtTheSecond{"test1.bin 4096", "test2.bin 19"};
    const struct {
        const char* Name;
        QByteArray Bytes;
        QList<unsigned> Types;
        int Result;
        QStringList Extracted;
        QStringList Disk;
    } cases[] = {
        {"sound", sound, {AE_IFREG, AE_IFREG, AE_IFREG, AE_IFREG}, ERAR_SUCCESS, all, complete},
        {"untyped", untyped, {AE_IFREG, 0, AE_IFREG, AE_IFREG}, ERAR_SUCCESS, all, complete},
        {"damaged", DamageRar5EntryData(sound, 1), {AE_IFREG, AE_IFREG, AE_IFREG, AE_IFREG}, ERAR_BAD_DATA,
         {"test1.bin"}, failedAtTheSecond},
        {"untyped-damaged", DamageRar5EntryData(untyped, 1), {AE_IFREG, 0, AE_IFREG, AE_IFREG}, ERAR_BAD_DATA,
         {"test1.bin"}, failedAtTheSecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Bytes.isEmpty());
        const QString archiveName = folder.FilePath(QString::fromLatin1(c.Name) + ".rar");
        WriteFile(archiveName, c.Bytes);
        // The edits reach libarchive as meant: the second entry has no kind where its bits are gone.
        EXPECT_EQ(FileTypes(archiveName), c.Types);

        ASSERT_TRUE(QDir(folder.Path()).mkdir(c.Name));
        QDir::setCurrent(folder.FilePath(c.Name));
        WriteFile("test2.bin", kEarlier);
        QStringList extracted;
        EXPECT_EQ(ExtractAll(archiveName, extracted), c.Result);
        EXPECT_EQ(extracted, c.Extracted);
        EXPECT_EQ(Contents(folder.FilePath(c.Name)), c.Disk);
        for (const QString& name : extracted)
            EXPECT_EQ(ReadFile(name), ReadFile(folder.FilePath("sound/" + name))) << name.toStdString();
        if (c.Result != ERAR_SUCCESS) {
            EXPECT_EQ(ReadFile("test2.bin"), kEarlier);
        }
        QDir::setCurrent(folder.Path());
    }
}

QByteArray Blake2sp(const QByteArray& data)
{
    QByteArray hash(32, '\0');
    blake2sp(reinterpret_cast<uint8_t*>(hash.data()), data.constData(), nullptr, size_t(hash.size()),
             size_t(data.size()), 0);
    return hash;
}

// Every file entry whose header keeps a checksum of its data (a CRC32; in RAR5 also, or instead,
// a BLAKE2sp hash) is checked against the data written before it takes its place: libarchive
// checks compressed entries, but hands over stored ones unchecked. The header checked is the one
// libarchive read for the entry, and the entry is a file by that header whatever its mode says.
// A damaged entry, or one whose header cannot be told apart from another, fails as bad data, the
// kEarlier file at its place stays, and the entries after it are not extracted.
struct ChecksumCase {
    const char* Name;
    std::function<QByteArray()> Bytes;
    const char* Place;  // the entry checked, where an kEarlier file stands
    int Result;
    int Extracted;  // entries extracted before the end or the failure
};

void PrintTo(const ChecksumCase& c, std::ostream* out) { *out << c.Name; }

class UnRarChecksums : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(UnRarChecksums, AFileTakesItsPlaceOnlyWithTheDataItsHeaderNames)
{
    const ChecksumCase& c = GetParam();
    CurrentFolder folder;
    const QByteArray bytes = c.Bytes();
    ASSERT_FALSE(bytes.isEmpty());
    WriteFile(folder.FilePath("edited.rar"), bytes);
    ASSERT_TRUE(QDir().mkpath("unpacked"));
    QDir::setCurrent(folder.FilePath("unpacked"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(c.Place).path()));
    WriteFile(c.Place, kEarlier);

    QStringList extracted;
    EXPECT_EQ(ExtractAll(folder.FilePath("edited.rar"), extracted), c.Result);
    EXPECT_EQ(extracted.size(), c.Extracted) << extracted.join(' ').toStdString();
    EXPECT_EQ(ReadFile(c.Place), c.Result == ERAR_SUCCESS ? EntryData(bytes, c.Place) : kEarlier);
    // Nothing is left of the data of a failed entry.
    const QStringList names = Contents(QDir::currentPath());
    EXPECT_TRUE(names.filter(".unpacking-").isEmpty()) << names.join(' ').toStdString();
}

QByteArray Stored5() { return ReadFile(RarFixture("rar5-single-stored-file.rar")); }
QByteArray Stored4() { return ReadFile(RarFixture("rar4-stored-subdir-windows.rar")); }
QByteArray Compressed5() { return ReadFile(RarFixture("rar5-four-files.rar")); }
QByteArray Compressed4() { return ReadFile(RarFixture("rar4-compressed-with-subdir.rar")); }
const QByteArray kHello = "hello libarchive test suite!\n";

// A self-extracting archive: a program, which holds the signature's bytes as such a program may
// (or a whole other archive, a decoy), then the archive where libarchive looks for it, at 64 KiB.
QByteArray AfterAProgram(const QByteArray& archive, const QByteArray& decoy = QByteArray("Rar!\x1a\x07\x00", 7))
{
    QByteArray program = "MZ" + QByteArray(65534, '\0');
    program.replace(1001, decoy.size(), decoy);
    return program + archive;
}

constexpr quint64 kFolderMode = 040755;
constexpr quint32 kWindowsFolder = 0x30;  // archive and folder attributes
// The first entry's data damaged, and a decoy archive whose first header keeps their CRC32.
QByteArray FirstStored4Damaged() { return DamageRar4EntryData(Stored4(), "testdir\\test.txt"); }
QByteArray Stored4Decoy() { return MatchRar4EntryCrcToData(FirstStored4Damaged(), "testdir\\test.txt"); }
QByteArray Stored5Damaged() { return DamageStoredData(Stored5(), kHello); }
// Inside the data of testshortcut.lnk, the third of five entries.
const QByteArray kInShortcut = "winxp-dev";

INSTANTIATE_TEST_SUITE_P(
    EditedArchives, UnRarChecksums,
    ::testing::Values(
        ChecksumCase{"Rar5Stored", Stored5, "helloworld.txt", ERAR_SUCCESS, 1},
        ChecksumCase{"Rar5StoredDamaged", [] { return DamageStoredData(Stored5(), kHello); }, "helloworld.txt",
                     ERAR_BAD_DATA, 0},
        ChecksumCase{"Rar4Stored", Stored4, "testshortcut.lnk", ERAR_SUCCESS, 5},
        ChecksumCase{"Rar4StoredDamaged", [] { return DamageStoredData(Stored4(), kInShortcut); },
                     "testshortcut.lnk", ERAR_BAD_DATA, 2},
        ChecksumCase{"Rar4StoredAfterAProgram", [] { return AfterAProgram(Stored4()); }, "testshortcut.lnk",
                     ERAR_SUCCESS, 5},
        ChecksumCase{"Rar4StoredAfterAProgramDamaged", [] { return AfterAProgram(DamageStoredData(Stored4(), kInShortcut)); },
                     "testshortcut.lnk", ERAR_BAD_DATA, 2},
        ChecksumCase{"Rar5StoredWithBlake2spOnly",
                     [] { return SetRar5EntryChecksums(Stored5(), 0, false, Blake2sp(kHello)); }, "helloworld.txt",
                     ERAR_SUCCESS, 1},
        ChecksumCase{"Rar5StoredWithBlake2spOnlyDamaged",
                     [] { return DamageStoredData(SetRar5EntryChecksums(Stored5(), 0, false, Blake2sp(kHello)), kHello); },
                     "helloworld.txt", ERAR_BAD_DATA, 0},
        // Both are checked: a sound CRC32 does not make up for a BLAKE2sp hash of other data.
        ChecksumCase{"Rar5StoredWithAWrongBlake2sp",
                     [] { return SetRar5EntryChecksums(Stored5(), 0, true, Blake2sp("other data")); },
                     "helloworld.txt", ERAR_BAD_DATA, 0},
        // Nothing to check it against: the data are taken as libarchive reads them.
        ChecksumCase{"Rar5StoredWithoutChecksumsDamaged",
                     [] { return SetRar5EntryChecksums(DamageStoredData(Stored5(), kHello), 0, false, {}); },
                     "helloworld.txt", ERAR_SUCCESS, 1},
        // libarchive checks a compressed entry's BLAKE2sp hash itself: the tests' hashes are sound.
        ChecksumCase{"Rar5CompressedWithBlake2spOnly",
                     [] {
                         return SetRar5EntryChecksums(Compressed5(), 1, false,
                                                      Blake2sp(EntryData(Compressed5(), "test2.bin")));
                     },
                     "test2.bin", ERAR_SUCCESS, 4},
        ChecksumCase{"Rar5CompressedWithAWrongBlake2sp",
                     [] { return SetRar5EntryChecksums(Compressed5(), 1, false, Blake2sp("other data")); },
                     "test2.bin", ERAR_BAD_DATA, 1},
        // A hash record that holds only its type: nothing is read past it.
        ChecksumCase{"Rar5HashRecordHoldingOnlyItsType",
                     [] { return SetRar5EntryExtraArea(Stored5(), 0, QByteArray("\x01\x02\x00", 3)); },
                     "helloworld.txt", ERAR_BAD_DATA, 0},
        // An entry is a file unless its header marks a folder, whatever its mode says.
        ChecksumCase{"Rar5StoredWithTheModeOfAFolder", [] { return SetRar5EntryFileType(Stored5(), 0, kFolderMode); },
                     "helloworld.txt", ERAR_SUCCESS, 1},
        ChecksumCase{"Rar5StoredWithTheModeOfAFolderDamaged",
                     [] { return DamageStoredData(SetRar5EntryFileType(Stored5(), 0, kFolderMode), kHello); },
                     "helloworld.txt", ERAR_BAD_DATA, 0},
        ChecksumCase{"Rar4StoredWithTheAttributesOfAFolder",
                     [] { return SetRar4EntryAttributes(Stored4(), "testshortcut.lnk", kWindowsFolder); },
                     "testshortcut.lnk", ERAR_SUCCESS, 5},
        ChecksumCase{"Rar4StoredWithTheAttributesOfAFolderDamaged",
                     [] {
                         return DamageStoredData(SetRar4EntryAttributes(Stored4(), "testshortcut.lnk", kWindowsFolder),
                                                 kInShortcut);
                     },
                     "testshortcut.lnk", ERAR_BAD_DATA, 2},
        ChecksumCase{"Rar4CompressedWithTheModeOfAFolder",
                     [] { return SetRar4EntryAttributes(Compressed4(), "testdir\\test.txt", kFolderMode); },
                     "testdir/test.txt", ERAR_SUCCESS, 6},
        // A RAR 4 link keeps its target as its data, under the entry's CRC32.
        ChecksumCase{"Rar4LinkTargetDamaged", [] { return DamageRar4EntryData(Compressed4(), "testlink"); }, "testlink",
                     ERAR_BAD_DATA, 1},
        // The archive starts where libarchive finds it, at a 16-byte step; a decoy elsewhere in the
        // program keeps a header that the damaged data would pass.
        ChecksumCase{"Rar4StoredAfterAProgramWithADecoy", [] { return AfterAProgram(Stored4(), Stored4Decoy()); },
                     "testshortcut.lnk", ERAR_SUCCESS, 5},
        ChecksumCase{"Rar4StoredAfterAProgramWithADecoyDamaged",
                     [] { return AfterAProgram(FirstStored4Damaged(), Stored4Decoy()); }, "testdir/test.txt",
                     ERAR_BAD_DATA, 0},
        // libarchive takes no size added to the main header, so neither may the check: here it
        // spans the first entry, a 67-byte header and 16 bytes of data. In the damaged archive,
        // the first two entries (of the same data) are damaged alike, and the second one's header
        // keeps the CRC32 of the damaged data.
        ChecksumCase{"Rar4MainHeaderWithAnAddedSize", [] { return AddRar4MainHeaderSize(Stored4(), 67 + 16); },
                     "testshortcut.lnk", ERAR_SUCCESS, 5},
        ChecksumCase{"Rar4MainHeaderWithAnAddedSizeDamaged",
                     [] {
                         const QByteArray both = DamageRar4EntryData(FirstStored4Damaged(), "test.txt");
                         return AddRar4MainHeaderSize(MatchRar4EntryCrcToData(both, "test.txt"), 67 + 16);
                     },
                     "testdir/test.txt", ERAR_BAD_DATA, 0},
        // libarchive reads the entry inside a block of an unknown type; the block after it keeps
        // a header that the damaged data pass. The two read the archive apart.
        ChecksumCase{"Rar5EntryInsideAnUnknownBlock",
                     [] { return NestRar5EntryInUnknownBlock(MatchRar5EntryCrcToData(Stored5Damaged(), 0), 0, Stored5Damaged()); },
                     "helloworld.txt", ERAR_BAD_DATA, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A folder by its header's mark is made a folder, whatever its mode says; no data are read for it.
TEST(UnRar, AnEntryTheHeaderMarksAFolderIsAFolder)
{
    CurrentFolder folder;
    const QByteArray bytes = MarkRar5EntryFolder(Compressed5(), 1);
    ASSERT_FALSE(bytes.isEmpty());
    WriteFile(folder.FilePath("marked.rar"), bytes);
    ASSERT_TRUE(QDir().mkdir("unpacked"));
    QDir::setCurrent(folder.FilePath("unpacked"));
    QStringList extracted;
    EXPECT_EQ(ExtractAll(folder.FilePath("marked.rar"), extracted), ERAR_SUCCESS);
    EXPECT_EQ(Contents(QDir::currentPath()), (QStringList{"test1.bin 4096", "test2.bin/", "test3.bin 4096", "test4.bin 4096"}));
}

// Service blocks (a recovery record, a comment) before an entry are passed over: the archive
// extracts as it does without them.
TEST(UnRar, ServiceBlocksArePassedOver)
{
    const QByteArray record(700, '\x5a');
    const struct {
        const char* Name;
        QByteArray Sound;
        QByteArray WithBlock;
    } cases[] = {
        {"Rar5RecoveryRecord", Compressed5(), InsertRar5ServiceBlock(Compressed5(), 2, "RR", record)},
        {"Rar5Comment", Stored5(), InsertRar5ServiceBlock(Stored5(), 0, "CMT", "a comment")},
        {"Rar4RecoveryRecord", Stored4(), InsertRar4ServiceBlock(Stored4(), "testshortcut.lnk", "RR", record)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.WithBlock.isEmpty());
        QStringList disk[2];
        QList<QByteArray> data[2];
        for (int withBlock = 0; withBlock < 2; ++withBlock) {
            CurrentFolder folder;
            WriteFile(folder.FilePath("archive.rar"), withBlock ? c.WithBlock : c.Sound);
            ASSERT_TRUE(QDir().mkdir("unpacked"));
            QDir::setCurrent(folder.FilePath("unpacked"));
            QStringList extracted;
            EXPECT_EQ(ExtractAll(folder.FilePath("archive.rar"), extracted), ERAR_SUCCESS);
            disk[withBlock] = Contents(QDir::currentPath());
            for (const QString& name : extracted)
                data[withBlock] << ReadFile(name);
        }
        EXPECT_EQ(disk[1], disk[0]);
        EXPECT_EQ(data[1], data[0]);
    }
}

TEST(UnRar, AnArchiveOpenedForListingWritesNothing)
{
    CurrentFolder folder;
    unsigned openResult = 0;
    Archive archive = Open(RarFixture("rar5-single-stored-file.rar"), RAR_OM_LIST, openResult);
    ASSERT_TRUE(archive);
    RARHeaderData header;
    ASSERT_EQ(RARReadHeader(archive.get(), &header), ERAR_SUCCESS);
    EXPECT_EQ(RARProcessFile(archive.get(), RAR_EXTRACT), ERAR_UNKNOWN);
    EXPECT_EQ(Contents(folder.Path()), QStringList());
}

// The updater's folder is "inner"; nothing may appear beside it.
class UnRarEscape : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(Outer.Path()).mkdir("inner"));
        QDir::setCurrent(Outer.FilePath("inner"));
    }

    CurrentFolder Outer;
};

TEST_F(UnRarEscape, APathWithDotDotIsRefused)
{
    const QByteArray original = ReadFile(RarFixture("rar5-single-stored-file.rar"));
    const QByteArray escaping = RenameRar5Entry(original, "helloworld.txt", "../hellowo.txt");
    ASSERT_FALSE(escaping.isEmpty());
    WriteFile("escape.rar", escaping);

    // The edited archive reads as sound: the entry is there under its new name.
    unsigned openResult = 0;
    Archive listing = Open("escape.rar", RAR_OM_LIST, openResult);
    ASSERT_TRUE(listing);
    RARHeaderData header;
    ASSERT_EQ(RARReadHeader(listing.get(), &header), ERAR_SUCCESS);
    EXPECT_STREQ(header.FileName, "../hellowo.txt");

    QStringList extracted;
    EXPECT_NE(ExtractAll("escape.rar", extracted), ERAR_SUCCESS);
    EXPECT_EQ(extracted, QStringList());
    EXPECT_EQ(Contents(Outer.Path()), (QStringList{"inner/", "inner/escape.rar 109"}));
}

TEST_F(UnRarEscape, ANameEndingInDotDotIsRefused)
{
    const QByteArray original = ReadFile(RarFixture("rar5-single-stored-file.rar"));
    for (const QByteArray& name : {QByteArray("hello/world/.."), QByteArray("hellowo.txt/.."),
                                   QByteArray("../../../../..")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray escaping = RenameRar5Entry(original, "helloworld.txt", name);
        ASSERT_FALSE(escaping.isEmpty());
        WriteFile("escape.rar", escaping);
        QStringList extracted;
        EXPECT_EQ(ExtractAll("escape.rar", extracted), ERAR_UNKNOWN);
        EXPECT_EQ(extracted, QStringList());
        EXPECT_EQ(Contents(Outer.Path()), (QStringList{"inner/", "inner/escape.rar 109"}));
    }
}

TEST_F(UnRarEscape, WritingThroughASymbolicLinkIsRefused)
{
    ASSERT_TRUE(QDir(Outer.Path()).mkdir("elsewhere"));
    ASSERT_TRUE(QFile::link(Outer.FilePath("elsewhere"), "testdir"));
    QStringList extracted;
    EXPECT_NE(ExtractAll(RarFixture("rar4-compressed-with-subdir.rar"), extracted), ERAR_SUCCESS);
    // The entries before the first one below testdir/ are written; that one fails.
    EXPECT_EQ(extracted, (QStringList{"LibarchiveAddingTest.html", "testlink"}));
    EXPECT_EQ(Contents(Outer.FilePath("elsewhere")), QStringList());
}

constexpr quint64 kSymbolicLinkType = 0120000;

// rar5-four-files with its entry of the given 0-based index made a link to `target`, stored under
// `path` when one is given (as long as the entry's own name).
// Without a kind the entry gets the Unix mode of a symbolic link but no redirection record.
struct LinkEdit {
    int Entry;
    std::optional<Rar5Link> Kind;
    QByteArray Target;
    QByteArray Path = {};
};

// Empty when an edit does not apply. The renames come first, so that no name is looked for in a
// link target already written.
QByteArray FourFilesWithLinks(const QList<LinkEdit>& edits)
{
    QByteArray bytes = ReadFile(RarFixture("rar5-four-files.rar"));
    for (const LinkEdit& edit : edits)
        if (!edit.Path.isEmpty())
            bytes = RenameRar5Entry(bytes, "test" + QByteArray::number(edit.Entry + 1) + ".bin", edit.Path);
    for (const LinkEdit& edit : edits)
        bytes = edit.Kind ? LinkRar5Entry(bytes, edit.Entry, *edit.Kind, edit.Target)
                          : SetRar5EntryFileType(bytes, edit.Entry, kSymbolicLinkType);
    return bytes;
}

// Links in an archive extracted into "inner", with a file beside it that no link may reach.
class UnRarLinkEscape : public UnRarEscape {
protected:
    const QByteArray Outside = "a file the update must not reach";

    void SetUp() override
    {
        UnRarEscape::SetUp();
        WriteFile(Outer.FilePath("outside.txt"), Outside);
    }

    // Extracts the archive, saved beside "inner" as links.rar: the result of ExtractAll.
    int ExtractLinks(const QByteArray& archive, QStringList& extracted)
    {
        const QString archiveName = Outer.FilePath("links.rar");
        WriteFile(archiveName, archive);
        return ExtractAll(archiveName, extracted);
    }

    // Nothing beside "inner" changed, and nothing below it is another name of the file outside.
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(ReadFile(Outer.FilePath("outside.txt")), Outside);
        EXPECT_EQ(LinkCount(Outer.FilePath("outside.txt")), 1);
        EXPECT_EQ(QDir(Outer.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  (QStringList{"inner", "links.rar", "outside.txt"}));
    }
};

// A link entry that points outside the current folder is refused like an entry stored there,
// since a later write through it would land there; one pointing inside is kept. So is a link entry
// that names no usable target: libarchive would write a plain file of zeros at its place. Each
// archive is rar5-four-files with its second entry made a link, "<outer>" standing for the folder
// that holds the current one, and an earlier test2.bin stands in the current folder. A refused
// link ends the extraction after the first entry and leaves that file as it was.
struct LinkCase {
    const char* Name;
    std::optional<Rar5Link> Kind;  // none: the mode of a symbolic link without a redirection record
    QByteArray Target;
    bool Kept;
    QStringList Disk;                // what the current folder holds afterwards
    QByteArray Entry = "test2.bin";  // the link's stored path (as long as "test2.bin")
    QByteArray FirstTarget = {};     // when set, the first entry is a symbolic link to it
};

void PrintTo(const LinkCase& link, std::ostream* out) { *out << link.Name; }

class UnRarLinks : public UnRarLinkEscape, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UnRarLinks, OnlyALinkPointingInsideIsKept)
{
    const LinkCase& c = GetParam();
    QList<LinkEdit> edits;
    if (!c.FirstTarget.isEmpty())
        edits << LinkEdit{0, Rar5Link::Symbolic, c.FirstTarget};
    const QByteArray target = QByteArray(c.Target).replace("<outer>", QFile::encodeName(Outer.Path()));
    edits << LinkEdit{1, c.Kind, target, c.Entry != "test2.bin" ? c.Entry : QByteArray()};
    const QByteArray bytes = FourFilesWithLinks(edits);
    ASSERT_FALSE(bytes.isEmpty());
    WriteFile("test2.bin", kEarlier);

    QStringList extracted;
    const int result = ExtractLinks(bytes, extracted);
    const QString link = QString::fromLatin1(c.Entry);
    const QStringList all{"test1.bin", link, "test3.bin", "test4.bin"};
    EXPECT_EQ(result, c.Kept ? ERAR_SUCCESS : ERAR_UNKNOWN);
    EXPECT_EQ(extracted, c.Kept ? all : all.mid(0, 1));
    EXPECT_EQ(Contents(Outer.FilePath("inner")), c.Disk);
    if (c.Kept) {
        EXPECT_EQ(ReadFile(link), ReadFile("test1.bin"));
    }
    if (!c.Kept || link != "test2.bin") {
        EXPECT_EQ(ReadFile("test2.bin"), kEarlier);
    }
    ExpectOutsideUntouched();
}

const QStringList kFirstAndEarlier{"test1.bin 4096", "test2.bin 19"};

INSTANTIATE_TEST_SUITE_P(
    EditedArchives, UnRarLinks,
    ::testing::Values(
        LinkCase{"SymbolicAbsolute", Rar5Link::Symbolic, "<outer>/outside.txt", false, kFirstAndEarlier},
        LinkCase{"SymbolicUp", Rar5Link::Symbolic, "../outside.txt", false, kFirstAndEarlier},
        LinkCase{"SymbolicUpFromAFolder", Rar5Link::Symbolic, "../../outside.txt", false, kFirstAndEarlier,
                 "d/st2.bin"},
        // Taken as written, test1.bin/.. is the current folder; but test1.bin is a link to the
        // current folder, so the path climbs to the one above.
        LinkCase{"SymbolicUpThroughAnotherLink", Rar5Link::Symbolic, "test1.bin/../outside.txt", false,
                 {"test1.bin -> inner", "test2.bin 19"}, "test2.bin", "."},
        LinkCase{"HardAbsolute", Rar5Link::Hard, "<outer>/outside.txt", false, kFirstAndEarlier},
        LinkCase{"HardUp", Rar5Link::Hard, "../outside.txt", false, kFirstAndEarlier},
        LinkCase{"SymbolicInside", Rar5Link::Symbolic, "test1.bin", true,
                 {"test1.bin 4096", "test2.bin -> test1.bin", "test3.bin 4096", "test4.bin 4096"}},
        LinkCase{"SymbolicUpFromAFolderStayingInside", Rar5Link::Symbolic, "../test1.bin", true,
                 {"d/", "d/st2.bin -> test1.bin", "test1.bin 4096", "test2.bin 19", "test3.bin 4096",
                  "test4.bin 4096"},
                 "d/st2.bin"},
        LinkCase{"HardInside", Rar5Link::Hard, "test1.bin", true,
                 {"test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096"}},
        LinkCase{"ModeOfALinkWithoutARecord", std::nullopt, {}, false, kFirstAndEarlier},
        LinkCase{"ModeOfALinkWithoutARecordInAFolder", std::nullopt, {}, false, kFirstAndEarlier, "d/st2.bin"},
        LinkCase{"SymbolicToATargetThatIsNotText", Rar5Link::Symbolic, "\xff\xfe.bin", false, kFirstAndEarlier},
        LinkCase{"HardToATargetThatIsNotText", Rar5Link::Hard, "\xff\xfe.bin", false, kFirstAndEarlier},
        // Redirections libarchive does not make links of.
        LinkCase{"Junction", Rar5Link::Junction, "test1.bin", false, kFirstAndEarlier},
        LinkCase{"CopyOfAnotherEntry", Rar5Link::FileCopy, "test1.bin", false, kFirstAndEarlier},
        LinkCase{"UnknownKind", Rar5Link::Unknown, "test1.bin", false, kFirstAndEarlier}),
    [](const auto& info) { return std::string(info.param.Name); });

// A link is judged as it will stand on disk, whatever way the entries take: at the path libarchive
// writes (the stored one without its empty and "." names), and a hard link to a symbolic link as
// that symbolic link at the hard link's place, read from there. Some cases start with symbolic
// links already standing in the current folder ("<outer>" is the folder that holds it). A refused
// link ends the extraction; what was written before it stays.
struct OnDiskCase {
    const char* Name;
    QList<LinkEdit> Edits;
    int Written;       // entries extracted; the one after them, if any, is refused
    QStringList Disk;  // what the current folder holds afterwards
    QList<QPair<QString, QString>> Standing = {};  // symbolic links there before: name, target
};

void PrintTo(const OnDiskCase& c, std::ostream* out) { *out << c.Name; }

class UnRarLinksOnDisk : public UnRarLinkEscape, public ::testing::WithParamInterface<OnDiskCase> {};

TEST_P(UnRarLinksOnDisk, NoLinkLeadsOutsideAfterTheExtraction)
{
    const OnDiskCase& c = GetParam();
    for (const auto& [name, target] : c.Standing)
        ASSERT_TRUE(QFile::link(target, name)) << name.toStdString();
    const QByteArray bytes = FourFilesWithLinks(c.Edits);
    ASSERT_FALSE(bytes.isEmpty());

    QStringList extracted;
    EXPECT_EQ(ExtractLinks(bytes, extracted), c.Written == 4 ? ERAR_SUCCESS : ERAR_UNKNOWN);
    EXPECT_EQ(extracted.size(), c.Written) << extracted.join(' ').toStdString();
    EXPECT_EQ(Contents(Outer.FilePath("inner")),
              QStringList(c.Disk).replaceInStrings("<outer>", QFileInfo(Outer.Path()).fileName()));
    ExpectOutsideUntouched();
}

const LinkEdit kClimbingFromD{1, Rar5Link::Symbolic, "../outside.txt", "d/st2.bin"};

INSTANTIATE_TEST_SUITE_P(
    EditedArchives, UnRarLinksOnDisk,
    ::testing::Values(
        // d/st2.bin -> ../outside.txt stays inside; test3.bin, the same link read from the
        // current folder, does not.
        OnDiskCase{"HardLinkToASymbolicLinkThatClimbsFromItsNewPlace",
                   {kClimbingFromD, {2, Rar5Link::Hard, "d/st2.bin"}}, 2, {"d/", "d/st2.bin -> outside.txt", "test1.bin 4096"}},
        OnDiskCase{"HardLinkToASymbolicLinkTwoFoldersDown",
                   {{1, Rar5Link::Symbolic, "../../outside.txt", "a/b/s.bin"}, {2, Rar5Link::Hard, "a/b/s.bin"}}, 2,
                   {"a/", "a/b/", "a/b/s.bin -> outside.txt", "test1.bin 4096"}},
        OnDiskCase{"HardLinkAtAPathWithATrailingSlashToASymbolicLink",
                   {kClimbingFromD, {2, Rar5Link::Hard, "d/st2.bin", "test3.bi/"}}, 2,
                   {"d/", "d/st2.bin -> outside.txt", "test1.bin 4096"}},
        OnDiskCase{"HardLinkToAStandingSymbolicLink", {{1, Rar5Link::Hard, "planted"}}, 1,
                   {"planted -> outside.txt", "test1.bin 4096"}, {{"planted", "../outside.txt"}}},
        OnDiskCase{"HardLinkThroughAStandingLinkToTheFolderAbove", {{1, Rar5Link::Hard, "up/outside.txt"}}, 1,
                   {"test1.bin 4096", "up -> <outer>"}, {{"up", ".."}}},
        OnDiskCase{"HardLinkThroughALinkOfTheArchive",
                   {{1, Rar5Link::Symbolic, "."}, {2, Rar5Link::Hard, "test2.bin/test1.bin"}}, 2,
                   {"test1.bin 4096", "test2.bin -> inner"}},
        OnDiskCase{"HardLinkToASymbolicLinkStayingInside",
                   {{1, Rar5Link::Symbolic, "test1.bin"}, {2, Rar5Link::Hard, "test2.bin"}}, 4,
                   {"test1.bin 4096", "test2.bin -> test1.bin", "test3.bin -> test1.bin", "test4.bin 4096"}},
        OnDiskCase{"HardLinkToASymbolicLinkInTheSameFolderStayingInside",
                   {{1, Rar5Link::Symbolic, "../test1.bin", "d/st2.bin"}, {2, Rar5Link::Hard, "d/st2.bin", "d/st3.bin"}},
                   4, {"d/", "d/st2.bin -> test1.bin", "d/st3.bin -> test1.bin", "test1.bin 4096", "test4.bin 4096"}},
        // Taken as a folder the link stands in, test2.bi/ would let ../ climb back to the current
        // folder; libarchive makes the link test2.bi in the current folder.
        OnDiskCase{"SymbolicWithATrailingSlash", {{1, Rar5Link::Symbolic, "../outside.txt", "test2.bi/"}}, 1,
                   {"test1.bin 4096"}},
        OnDiskCase{"SymbolicWithATrailingDot", {{1, Rar5Link::Symbolic, "../../outside.txt", "d/st2.b/."}}, 1,
                   {"test1.bin 4096"}},
        OnDiskCase{"SymbolicWithATrailingSlashStayingInside", {{1, Rar5Link::Symbolic, "test1.bin", "test2.bi/"}}, 4,
                   {"test1.bin 4096", "test2.bi -> test1.bin", "test3.bin 4096", "test4.bin 4096"}},
        OnDiskCase{"SymbolicWithEmptyAndDotNamesStayingInside",
                   {{1, Rar5Link::Symbolic, "../test1.bin", "./d//s2.b"}}, 4,
                   {"d/", "d/s2.b -> test1.bin", "test1.bin 4096", "test3.bin 4096", "test4.bin 4096"}},
        // A file takes the place of a symbolic link standing at its name, never writing through it.
        OnDiskCase{"FileAtAStandingSymbolicLink", {}, 4,
                   {"test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096"},
                   {{"test3.bin", "../outside.txt"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
