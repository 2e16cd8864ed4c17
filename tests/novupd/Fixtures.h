#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The shared RAR archives: TARVEL_SHARED_FIXTURES (set by the test command) or, when the test
// program is run on its own, the shared folder beside the source tree.
inline QString RarFixture(const QString& name)
{
    QString root = qEnvironmentVariable("TARVEL_SHARED_FIXTURES");
    if (root.isEmpty())
        root = QStringLiteral(TARVEL_SOURCE_DIR "/../shared/fixtures");
    return QDir(root).filePath(QStringLiteral("rar/") + name);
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
