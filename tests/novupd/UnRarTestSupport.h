#pragma once

#include "UnRar.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// Driving the RAR extraction as the updater does, and what libarchive reads of an archive on its
// own, for the extraction tests.

struct Closer {
    void operator()(RARArchive* archive) const { RARCloseArchive(archive); }
};
using Archive = std::unique_ptr<RARArchive, Closer>;

Archive Open(const QString& fileName, unsigned mode, unsigned& openResult);

// What the folder holds, as "path size" for files, "path/" for folders and "path -> target" for
// links, sorted.
QStringList Contents(const QString& root);

// Extracts entry after entry until one fails, as the updater does: that one's result, or
// ERAR_SUCCESS when no more headers can be read; `extracted` gets the names of the entries
// written.
int ExtractOpened(RARArchive* archive, QStringList& extracted);

// The same for an archive file, which must open: one that does not fails the test and gives the
// open's result.
int ExtractAll(const QString& archiveName, QStringList& extracted);

// What libarchive reads of the entry stored under `name`, without this program's checks.
QByteArray EntryData(const QByteArray& bytes, const char* name);

// What libarchive reads of each entry it reads whole, without this program's checks, and the
// target of each symbolic link.
QSet<QByteArray> AllEntryData(const QByteArray& bytes);
