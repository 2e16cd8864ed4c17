/*
 * Runs the project's CMake configure step in a child process, once for each malformed scramble
 * key, and checks that every run exits with a code other than zero and prints the matching
 * SCRAMBLE_KEY complaint. Each case gets a fresh temporary build directory, so no cached value
 * carries over from an earlier case.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct BadKey {
    const char* name;
    QString key;
    QString message;
};

// A wrong key must stop the configure step with a message that names the fault.
TEST(ScrambleKeyConfigure, BadKeyFailsWithAClearMessage)
{
    const std::vector<BadKey> cases = {
        {"eleven characters", QStringLiteral("Tv7#kq2Lz9!"), QStringLiteral("must be exactly 12 characters long (it has 11)")},
        {"thirteen characters", QStringLiteral("Tv7#kq2Lz9!wq"), QStringLiteral("must be exactly 12 characters long (it has 13)")},
        {"non-ASCII character", QStringLiteral("Tv7#kq2Lz9!é"), QStringLiteral("must hold printable ASCII characters only")},
        {"control character", QStringLiteral("Tv7#kq\t2Lz9!"), QStringLiteral("must hold printable ASCII characters only")},
    };
    for (const BadKey& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir build;
        ASSERT_TRUE(build.isValid());
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        // Testing is switched off so only the configure step itself runs; stdout and stderr are
        // merged above, so the message is found whichever stream CMake writes it to.
        cmake.start(QStringLiteral(TARVEL_CMAKE_COMMAND),
                    {QStringLiteral("-S"), QStringLiteral(TARVEL_SOURCE_DIR), QStringLiteral("-B"), build.path(),
                     QStringLiteral("-DBUILD_TESTING=OFF"), QStringLiteral("-DSCRAMBLE_KEY=") + c.key});
        // A configure run that hangs fails here after two minutes.
        ASSERT_TRUE(cmake.waitForFinished(120000));
        const QString output = QString::fromUtf8(cmake.readAll());
        EXPECT_NE(cmake.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("SCRAMBLE_KEY ") + c.message)) << output.toStdString();
    }
}

} // namespace
