#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// The RAR archives the tests read, kept in the project beside these tests. A missing one fails
// the test that asks for it, naming the file.
inline QString RarFixture(const QString& name)
{
    const QString path = QStringLiteral(TARVEL_RAR_FIXTURES "/") + name;
    EXPECT_TRUE(QFileInfo::exists(path)) << "missing test archive " << path.toStdString();
    return path;
}

// Makes a fresh temporary folder the current folder for the life of the object: the updater
// downloads and unpacks into the current folder.
class CurrentFolder {
public:
    CurrentFolder() : FOld(QDir::currentPath()) { QDir::setCurrent(FDir.path()); }
    ~CurrentFolder() { QDir::setCurrent(FOld); }
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    QString FOld;
};

inline QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// How many names the file has (itself and its hard links); 0 when there is none.
inline int LinkCount(const QString& name)
{
    struct stat info {};
    return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? int(info.st_nlink) : 0;
}
