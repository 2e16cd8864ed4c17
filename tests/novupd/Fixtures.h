#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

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
