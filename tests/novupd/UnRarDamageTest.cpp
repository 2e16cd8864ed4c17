#include "UnRar.h"

#include "Fixtures.h"
#include "RarFixtureEditing.h"
#include "UnRarTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// The update archive comes over plain HTTP: any byte of it may be anything. Whatever it holds, the
// extraction must end promptly, in time proportional to the file.
constexpr qint64 kPromptlyMs = 5000;

// Opens the file and extracts entry after entry as the updater does, until the end or the first
// failure; how long it took.
qint64 ExtractionMs(const QString& archiveName)
{
    QElapsedTimer timer;
    timer.start();
    unsigned openResult = 0;
    const Archive archive = Open(archiveName, RAR_OM_EXTRACT, openResult);
    QStringList extracted;
    if (archive)
        ExtractOpened(archive.get(), extracted);
    return timer.elapsed();
}

// `count` bytes made of `unit` over and over, after `start`.
QByteArray Repeated(const QByteArray& start, const QByteArray& unit, qsizetype count)
{
    QByteArray bytes = start;
    while (bytes.size() < count)
        bytes += unit;
    return bytes.left(count);
}

// Files of 4 MiB made of signature-like runs, each followed by a header that claims the largest
// size its format allows: the extraction reads no header further than libarchive does, and looks
// for an archive's start only where libarchive does.
TEST(UnRarRuns, SignatureRunsAreRefusedPromptly)
{
    CurrentFolder folder;
    constexpr qsizetype kSize = 4 * 1024 * 1024;
    // A RAR5 signature, a CRC32 and a header size just under 2 MiB; a RAR 4 signature and the start
    // of a main header of 64 KiB. Each unit is 16 bytes long, the step at which libarchive looks
    // for the archive after the program of a self-extracting one.
    const QByteArray rar5("Rar!\x1a\x07\x01\x00\0\0\0\0\xf0\xff\x7f\0", 16);
    const QByteArray rar4("Rar!\x1a\x07\x00\0\0\x73\0\0\xff\xff\0\0", 16);
    const QByteArray program = "MZ" + QByteArray(14, '\0');
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"Rar5Runs", Repeated({}, rar5, kSize)},
        {"Rar5RunsAfterAProgram", Repeated(program, rar5, kSize)},
        {"Rar4Runs", Repeated({}, rar4, kSize)},
        {"Rar4RunsAfterAProgram", Repeated(program, rar4, kSize)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(folder.FilePath("runs.rar"), c.Bytes);
        EXPECT_LT(ExtractionMs(folder.FilePath("runs.rar")), kPromptlyMs);
        EXPECT_EQ(Contents(folder.Path()), QStringList{"runs.rar 4194304"});
    }
}

// A file's bytes, by a name that may be no text: an entry's name is taken as the archive gives it.
QByteArray FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// What a damaged archive leaves breaks no promise of the extraction: it wrote nothing beside the
// current folder, left no partial file, and every regular file in it holds the data of an entry
// of the sound archive, or nothing (a folder or link entry made a file). The last where every
// header keeps a checksum of its data: an entry whose header keeps none is taken as read. Empty
// where all holds, else what broke.
QString BrokenPromise(const std::filesystem::path& outer, const std::filesystem::path& inner,
                      const QSet<QByteArray>& soundData, bool checked)
{
    QStringList beside;
    for (const auto& entry : std::filesystem::directory_iterator(outer))
        beside << QString::fromStdString(entry.path().filename().native());
    beside.sort();
    if (beside != QStringList{"archive.rar", "inner"})
        return "beside the current folder: " + beside.join(' ');
    for (const auto& entry : std::filesystem::recursive_directory_iterator(inner)) {
        const QString file = QString::fromStdString(entry.path().native());
        if (file.contains(".unpacking-"))
            return "a partial file left: " + file;
        const QByteArray data = entry.is_symlink() || !entry.is_regular_file() ? QByteArray() : FileBytes(entry.path());
        if (checked && !data.isEmpty() && !soundData.contains(data))
            return "data of no entry in " + file;
    }
    return {};
}

// The archives the sweep damages: every layout libarchive reads that the fixtures show.
class UnRarDamage : public ::testing::TestWithParam<const char*> {};

// One way to damage an archive: a byte of a block header set to a value, with the header's
// checksum put right so that libarchive reads on, or the archive cut short.
struct Damage {
    qsizetype At = 0;
    std::optional<BlockHeader> Header;  // the byte's header; none: cut at At
    char Value = 0;

    QString What() const
    {
        return Header ? QStringLiteral("byte %1 set to %2").arg(At).arg(quint8(Value)) : QStringLiteral("cut at %1").arg(At);
    }
    QByteArray Applied(const QByteArray& sound) const
    {
        return Header ? SetHeaderByte(sound, *Header, At, Value) : sound.left(At);
    }
};

// Each byte of each block header set to each of a few values; the archive cut at every length
// within its headers and at steps through the rest.
QList<Damage> Damages(const QByteArray& sound)
{
    QList<Damage> damages;
    QSet<qsizetype> cuts;
    for (const BlockHeader& header : BlockHeaders(sound)) {
        for (qsizetype at = header.At; at < header.At + header.Size && at < sound.size(); ++at) {
            cuts << at;
            for (const char value : {'\x00', '\x01', '\x7f', '\x80', '\xff'})
                if (sound[at] != value)
                    damages << Damage{at, header, value};
        }
    }
    for (qsizetype at = 0; at < sound.size(); at += std::max<qsizetype>(1, sound.size() / 64))
        cuts << at;
    for (const qsizetype at : cuts)
        damages << Damage{at, std::nullopt, 0};
    return damages;
}

TEST_P(UnRarDamage, DamagedHeadersAndCutArchivesPassNoDamagedData)
{
    const QByteArray sound = ReadFile(RarFixture(GetParam()));
    ASSERT_FALSE(sound.isEmpty());
    ASSERT_FALSE(BlockHeaders(sound).isEmpty());
    const QSet<QByteArray> soundData = AllEntryData(sound);
    ASSERT_FALSE(soundData.isEmpty());
    CurrentFolder outer;
    const std::filesystem::path inner = QFile::encodeName(outer.FilePath("inner")).toStdString();
    QStringList broken;
    for (const Damage& damage : Damages(sound)) {
        // Entry names may be no text: Qt could not remove what they name.
        std::filesystem::remove_all(inner);
        ASSERT_TRUE(std::filesystem::create_directory(inner)) << damage.What().toStdString();
        const QByteArray damaged = damage.Applied(sound);
        WriteFile(outer.FilePath("archive.rar"), damaged);
        std::filesystem::current_path(inner);
        const qint64 ms = ExtractionMs(outer.FilePath("archive.rar"));
        QDir::setCurrent(outer.Path());
        QString promise = BrokenPromise(QFile::encodeName(outer.Path()).toStdString(), inner, soundData,
                                        KeepsEveryChecksum(damaged));
        if (ms >= kPromptlyMs)
            promise += QStringLiteral(" took %1 ms").arg(ms);
        if (!promise.isEmpty())
            broken << damage.What() + ": " + promise;
    }
    EXPECT_EQ(broken.mid(0, 20).join('\n').toStdString(), "") << broken.size() << " archives broke a promise";
}

INSTANTIATE_TEST_SUITE_P(
    RealArchives, UnRarDamage,
    ::testing::Values("rar4-compressed-with-subdir.rar", "rar4-stored-subdir-windows.rar", "rar4-unicode-names.rar",
                      "rar4-comment-service-block.rar", "rar4-self-extracting.exe", "rar5-four-files.rar",
                      "rar5-dir-entry-and-seven-files.rar", "rar5-single-stored-file.rar", "rar5-self-extracting.exe",
                      "rar5-solid.rar", "rar5-symbolic-links.rar", "rar5-hard-link.rar", "rar5-blake2sp.rar",
                      "rar5-file-versions.rar"),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param).section('.', 0, 0);
        return name.replace('-', '_').toStdString();
    });

} // namespace
