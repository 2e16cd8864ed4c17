/*
 * Tests for TIniFile reading and writing a settings file in the single-byte code page. Each test
 * works on its own file in a temporary folder, through the fixture's raw helpers. The tests cover
 * defaults for a missing file, the parsing rules (case, blanks, quotes, duplicate sections), the
 * value length cut and integer forms. They check that writes add or replace lines while every
 * other byte stays as it was. A failed or refused write must throw and leave the earlier file
 * unchanged, with no stray file beside it.
 */
#include "Cp1251.h"
#include "Exception.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Each test gets a new QTemporaryDir, which is removed with the fixture, so the file starts
    // absent.
    QString Path() const { return dir.filePath(QStringLiteral("Tarvel.INI")); }

    void WriteRaw(const QByteArray& bytes) const
    {
        QFile file(Path());
        // An ASSERT inside a helper leaves only the helper; the test goes on and fails at its own
        // checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray ReadRaw() const
    {
        QFile file(Path());
        // An absent or unreadable file reads as empty bytes, which a comparison then shows as
        // different.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, NoFileGivesTheDefaults)
{
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("LoginV"), QStringLiteral("Database"), QString()), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("LoginV"), QStringLiteral("UserName"), QStringLiteral("vardo")),
              QStringLiteral("vardo"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("urv")),
              QStringLiteral("urv"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Params"), QStringLiteral("Выбыл"), 4), 4);
    // Reading never creates the file.
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(IniFileTest, ReadsByTheProfileRules)
{
    WriteRaw(ToCp1251(QStringLiteral(
        "; settings\r\n"
        "[Login]\r\n"
        "Database = \"db.example\"  \r\n"
        "UserName=  'urv'\r\n"
        "Quoted=\"\"inner\"\"\r\n"
        "Half=\"open\r\n"
        "Mixed=\"a'\r\n"
        "Empty=\r\n"
        "  [ Общие ]  \r\n"
        "Типы пользователей=2, 5\r\n"
        "[login]\r\n"
        "Database=second section of the same name\r\n")));
    const TIniFile ini(Path());
    const auto read = [&](const QString& section, const QString& key) {
        return ini.ReadString(section, key, QStringLiteral("<default>"));
    };
    // Section and key match in any case. The first [Login] wins even though a later [login] also
    // holds Database.
    EXPECT_EQ(read(QStringLiteral("LOGIN"), QStringLiteral("database")), QStringLiteral("db.example"));
    EXPECT_EQ(read(QStringLiteral("Login"), QStringLiteral("UserName")), QStringLiteral("urv"));
    // Only a matching pair of quotes around the whole value is removed: ""inner"" loses its outer
    // pair, while an unclosed quote or a mismatched pair stays as written.
    EXPECT_EQ(read(QStringLiteral("Login"), QStringLiteral("Quoted")), QStringLiteral("\"inner\""));
    EXPECT_EQ(read(QStringLiteral("Login"), QStringLiteral("Half")), QStringLiteral("\"open"));
    EXPECT_EQ(read(QStringLiteral("Login"), QStringLiteral("Mixed")), QStringLiteral("\"a'"));
    EXPECT_EQ(read(QStringLiteral("Login"), QStringLiteral("Empty")), QString());
    EXPECT_EQ(read(QStringLiteral("Login"), QStringLiteral("Password")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("LoginV"), QStringLiteral("Database")), QStringLiteral("<default>"));
    // The section is found by its name with the blanks inside and outside the brackets trimmed,
    // and Cyrillic case folds in either direction.
    EXPECT_EQ(read(QStringLiteral("ОБЩИЕ"), QStringLiteral("ТИПЫ ПОЛЬЗОВАТЕЛЕЙ")), QStringLiteral("2, 5"));
    EXPECT_EQ(read(QStringLiteral("общие"), QStringLiteral("типы пользователей")), QStringLiteral("2, 5"));
    // Keys before the first section belong to none.
    EXPECT_EQ(read(QString(), QStringLiteral("; settings")), QStringLiteral("<default>"));
}

TEST_F(IniFileTest, LongValueIsCutTo2047Characters)
{
    // There are 2046 'a' characters, then 'я' as the 2047th character and 'z' as the 2048th, so
    // the cut keeps 'я' as the last character and drops 'z' and the b's.
    const QString longValue = QString(2046, QLatin1Char('a')) + QStringLiteral("яz") + QString(10, QLatin1Char('b'));
    WriteRaw("[S]\nK=" + ToCp1251(longValue) + "\n");
    const QString read = TIniFile(Path()).ReadString(QStringLiteral("S"), QStringLiteral("K"), QString());
    EXPECT_EQ(read, longValue.left(2047));
    EXPECT_EQ(read.back(), QChar(u'я'));
}

TEST_F(IniFileTest, DismissedTypeValues)
{
    struct Case {
        QByteArray stored;
        int expected;
    };
    // Non-numbers and the empty value give the default, 4. Hex is read after 0x or $, and blanks
    // and quotes are stripped as for strings. Values beyond 32 bits fall back to the default,
    // while $FFFFFFFF wraps to -1.
    const std::vector<Case> cases = {
        {"abc", 4}, {"", 4}, {"0x10", 16}, {"$10", 16}, {"7", 7}, {" 7 ", 7}, {"\"7\"", 7},
        {"2147483648", 4}, {"-2147483649", 4}, {"0x100000000", 4}, {"-12", -12}, {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        // The file is rewritten for each case and read by a fresh TIniFile, so no case sees the
        // one before it.
        WriteRaw("[Params]\r\n" + ToCp1251(QStringLiteral("Выбыл=")) + c.stored + "\r\n");
        EXPECT_EQ(TIniFile(Path()).ReadInteger(QStringLiteral("Params"), QStringLiteral("Выбыл"), 4), c.expected)
            << c.stored.toStdString();
    }
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKeyInWindows1251)
{
    TIniFile ini(Path());
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("Database"), QStringLiteral("orcl"));
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral(" urv "));
    ini.WriteString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), QStringLiteral("1,4"));
    // Missing sections and keys are added with CRLF line ends. A value is stored as given, blanks
    // included, while reading trims them, as the read of UserName below shows.
    EXPECT_EQ(ReadRaw(), QByteArray("[Login]\r\nDatabase=orcl\r\nUserName= urv \r\n")
                             + ToCp1251(QStringLiteral("[Общие]\r\nТипы пользователей=1,4\r\n")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ОБЩИЕ"), QStringLiteral("типы ПОЛЬЗОВАТЕЛЕЙ"), QString()),
              QStringLiteral("1,4"));
    // Nothing is cached: another object sees the change, and a change made behind its back is seen.
    EXPECT_EQ(TIniFile(Path()).ReadString(QStringLiteral("login"), QStringLiteral("username"), QString()),
              QStringLiteral("urv"));
    // A section and key spelled in another case update the existing line instead of adding one.
    TIniFile(Path()).WriteString(QStringLiteral("LOGIN"), QStringLiteral("DATABASE"), QStringLiteral("other"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Login"), QStringLiteral("Database"), QString()), QStringLiteral("other"));
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLine)
{
    // LF breaks, a comment, spacing, blank separators, a byte the code page leaves undefined,
    // a duplicate section and a last line without a break.
    const QByteArray before = "; written by hand\n"
                              "[Login]\n"
                              "  Database = old  ; trailing\n"
                              "Odd\x98Key=\xc6\n"
                              "\n"
                              "[LoginV]\n"
                              "UserName=vardo\n"
                              "\n"
                              "[Login]\n"
                              "Database=shadowed\n"
                              "[Params]\n"
                              "Other=1";
    WriteRaw(before);
    TIniFile ini(Path());
    // Case does not matter, so this replaces the value in the first [Login] and leaves the second
    // one alone.
    ini.WriteString(QStringLiteral("login"), QStringLiteral("database"), QStringLiteral("new"));
    ini.WriteString(QStringLiteral("LoginV"), QStringLiteral("Password"), QStringLiteral("0a1b"));
    ini.WriteString(QStringLiteral("Params"), QStringLiteral("Выбыл"), QStringLiteral("5"));
    // An empty value still writes the key, and reading it back gives the empty string, not the
    // default.
    ini.WriteString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), QString());

    // The replaced line keeps its key text and the blanks before '=' but loses everything after
    // it, the trailing comment included. A new key follows the last key of its section, before the
    // blank separator. Added lines use the file's LF breaks, and the unterminated last line gets
    // one. The undefined byte passes through untouched.
    const QByteArray expected = "; written by hand\n"
                                "[Login]\n"
                                "  Database =new\n"
                                "Odd\x98Key=\xc6\n"
                                "\n"
                                "[LoginV]\n"
                                "UserName=vardo\n"
                                "Password=0a1b\n"
                                "\n"
                                "[Login]\n"
                                "Database=shadowed\n"
                                "[Params]\n"
                                "Other=1\n"
                                + ToCp1251(QStringLiteral("Выбыл=5\n[Общие]\nТипы пользователей=\n"));
    EXPECT_EQ(ReadRaw(), expected);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Login"), QStringLiteral("Database"), QString()), QStringLiteral("new"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PARAMS"), QStringLiteral("выбыл"), 4), 5);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), QStringLiteral("x")),
              QString());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tarvel.INI")});
}

TEST_F(IniFileTest, CyrillicNamesWrittenAndReadInAnyCase)
{
    TIniFile ini(Path());
    ini.WriteString(QStringLiteral("Раздел"), QStringLiteral("Ключ"), QStringLiteral("первое"));
    // The upper-case names find the line written before, so it keeps its first spelling and only
    // the value changes.
    ini.WriteString(QStringLiteral("РАЗДЕЛ"), QStringLiteral("КЛЮЧ"), QStringLiteral("Второе значение"));
    EXPECT_EQ(ReadRaw(), ToCp1251(QStringLiteral("[Раздел]\r\nКлюч=Второе значение\r\n")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("раздел"), QStringLiteral("ключ"), QString()),
              QStringLiteral("Второе значение"));
}

TEST_F(IniFileTest, FailedWriteRaisesAndLeavesTheFileAsItWas)
{
    // A settings path whose folder is a regular file cannot be written, not even by root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    // The parent of this path is a regular file, so nothing can be created below it.
    const QString path = blocker + QStringLiteral("/Tarvel.INI");
    TIniFile ini(path);
    try {
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Database"), QStringLiteral("orcl"));
        FAIL() << "the write did not fail";
    } catch (const Exception& e) {
        // The message names the full path that was given to TIniFile.
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + path);
    }
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a folder"));
    // Only the blocker remains: no temporary file or folder was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("blocker")});
}

// Caps the size of any file this process writes (root included) while it lives; a write beyond the
// cap fails with EFBIG instead of killing the process with SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limits are saved for the destructor. Only the soft limit changes and the hard
        // one stays, so lowering it needs no privilege.
        getrlimit(RLIMIT_FSIZE, &FBefore);
        // SIGXFSZ is ignored before the limit drops, so an oversized write returns an error
        // instead of ending the process.
        FSignalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FBefore;
        limit.rlim_cur = bytes;
        // Set tells whether the cap took effect; tests assert on it rather than run without the
        // cap.
        Set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit is lifted while SIGXFSZ is still ignored, and only then is the old handler
        // restored.
        setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FSignalBefore);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set = false;

private:
    rlimit FBefore{};
    void (*FSignalBefore)(int) = SIG_DFL;
};

TEST_F(IniFileTest, WriteFailingPartWayLeavesTheEarlierFileByteForByte)
{
    WriteRaw(ToCp1251(QStringLiteral("; hand-made\r\n[Login]\r\nDatabase=orcl\r\nUserName=urv\r\n[Общие]\r\nТипы пользователей=1,4\r\n")));
    const QByteArray before = ReadRaw();
    TIniFile ini(Path());
    {
        // The new file would hold 4 KB; the disk takes the first 1 KB of it and then refuses.
        const FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Set);
        try {
            // A value of 4096 characters makes the new file larger than the 1024-byte cap.
            ini.WriteString(QStringLiteral("Login"), QStringLiteral("Password"), QString(4096, QLatin1Char('f')));
            ADD_FAILURE() << "the write did not fail";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + Path());
        }
    }
    // After the failure the old bytes are still on disk, and reads still see them.
    EXPECT_EQ(ReadRaw(), before);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), QString()), QStringLiteral("1,4"));
    // No part-written temporary file is left beside it, and the next write goes through.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tarvel.INI")});
    // Once the cap's scope ends, the same object writes normally.
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("Password"), QStringLiteral("0a1b"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Login"), QStringLiteral("Password"), QString()), QStringLiteral("0a1b"));
}

TEST_F(IniFileTest, RefusedWriteKeepsKeysWrittenBefore)
{
    TIniFile ini(Path());
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("Database"), QStringLiteral("orcl"));
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("urv"));
    const QByteArray before = ReadRaw();
    // A line break would let the value forge other keys; such a write is refused as a whole.
    const QString message = QStringLiteral("Unable to write to ") + Path();
    // Besides the line break, a key holding '=' and an empty key are refused.
    for (const auto& [key, value] : {std::pair{QStringLiteral("Password"), QStringLiteral("x\r\n[Login]\r\nDatabase=evil")},
                                     std::pair{QStringLiteral("Pass=word"), QStringLiteral("x")},
                                     std::pair{QString(), QStringLiteral("x")}}) {
        try {
            ini.WriteString(QStringLiteral("Login"), key, value);
            ADD_FAILURE() << "the write was made: " << key.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // No refused write touched the file: the two earlier keys remain byte for byte.
    EXPECT_EQ(ReadRaw(), before);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Login"), QStringLiteral("Database"), QString()), QStringLiteral("orcl"));
}

TEST(SettingsFile, LiesBesideTheExecutable)
{
    // The expected path is built from the folder of the running test binary.
    EXPECT_EQ(SettingsFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvel.INI"));
}

} // namespace
