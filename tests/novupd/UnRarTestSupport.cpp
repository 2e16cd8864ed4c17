/*
 * Test helpers that unpack RAR archives through the RAROpenArchiveEx/RARReadHeader/RARProcessFile
 * calls, list what a folder then holds, and read the same archive bytes separately with
 * libarchive. Open hands out an Archive that closes itself, and ExtractAll feeds it to
 * ExtractOpened. EntryData and AllEntryData give libarchive's reading of an archive, for comparing
 * with what the extraction wrote.
 */
#include "UnRarTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace {

using Reader = std::unique_ptr<archive, int (*)(archive*)>;

// libarchive's RAR readers on the bytes; nothing where they do not open them.
Reader OpenedInMemory(const QByteArray& bytes)
{
    // The reader takes both RAR 4 and RAR 5; on a failed open it is reset to null, so callers'
    // loops end before reading any header.
    Reader in(archive_read_new(), archive_read_free);
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
    if (archive_read_open_memory(in.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        in.reset();
    return in;
}

// The current entry's data, or nothing where libarchive cannot read them all.
std::optional<QByteArray> WholeData(archive* in, archive_entry* entry)
{
    // The buffer is sized from the header's size, so a short read, as from damaged data, gives
    // nullopt instead of a partial buffer.
    QByteArray data(archive_entry_size(entry), '\0');
    const la_ssize_t read = archive_read_data(in, data.data(), size_t(data.size()));
    return read == data.size() ? std::optional(data) : std::nullopt;
}

} // namespace

Archive Open(const QString& fileName, unsigned mode, unsigned& openResult)
{
    const QByteArray name = QFile::encodeName(fileName);
    RAROpenArchiveDataEx data;
    // `name` holds the encoded bytes this pointer refers to, so it must outlive the
    // RAROpenArchiveEx call.
    data.ArcName = name.constData();
    data.OpenMode = mode;
    // Where RAROpenArchiveEx leaves OpenResult unset, the caller gets 99 rather than stray memory.
    data.OpenResult = 99;
    Archive archive(RAROpenArchiveEx(&data));
    openResult = data.OpenResult;
    return archive;
}

QStringList Contents(const QString& root)
{
    QStringList result;
    const QDir base(root);
    const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // A std::function lets the lambda call itself. A folder's line comes right before its
    // contents, e.g. "a/" then "a/b 3".
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        for (const QFileInfo& info : QDir(folder).entryInfoList(filter, QDir::Name)) {
            const QString path = base.relativeFilePath(info.filePath());
            // Links are checked before folders, so a link to a folder is listed, not walked. Only
            // the target's last part is kept, e.g. "/tmp/x/out.txt" gives "out.txt".
            if (info.isSymLink()) {
                result << path + " -> " + info.symLinkTarget().section('/', -1);
            } else if (info.isDir()) {
                result << path + "/";
                walk(info.filePath());
            } else {
                result << path + " " + QString::number(info.size());
            }
        }
    };
    walk(root);
    return result;
}

int ExtractOpened(RARArchive* archive, QStringList& extracted)
{
    RARHeaderData header;
    // Any header result other than success ends the loop, a broken header as much as the archive's
    // end, and then gives ERAR_SUCCESS.
    while (RARReadHeader(archive, &header) == ERAR_SUCCESS) {
        const int result = RARProcessFile(archive, RAR_EXTRACT);
        if (result != ERAR_SUCCESS)
            return result;
        extracted << QString::fromUtf8(header.FileName);
    }
    return ERAR_SUCCESS;
}

int ExtractAll(const QString& archiveName, QStringList& extracted)
{
    unsigned openResult = 0;
    Archive archive = Open(archiveName, RAR_OM_EXTRACT, openResult);
    if (!archive) {
        // ADD_FAILURE marks the test failed but lets it go on.
        ADD_FAILURE() << "cannot open " << archiveName.toStdString() << ": " << openResult;
        return int(openResult);
    }
    return ExtractOpened(archive.get(), extracted);
}

QByteArray EntryData(const QByteArray& bytes, const char* name)
{
    const Reader in = OpenedInMemory(bytes);
    archive_entry* entry = nullptr;
    // A missing entry, an unopened archive and an entry read short all give an empty array.
    while (in && archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
        const char* pathname = archive_entry_pathname(entry);
        if (pathname && std::strcmp(pathname, name) == 0)
            return WholeData(in.get(), entry).value_or(QByteArray());
    }
    return {};
}

QSet<QByteArray> AllEntryData(const QByteArray& bytes)
{
    QSet<QByteArray> all;
    const Reader in = OpenedInMemory(bytes);
    archive_entry* entry = nullptr;
    while (in && archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
        // Identical data of several entries count once in the set.
        if (const std::optional<QByteArray> data = WholeData(in.get(), entry))
            all << *data;
        // A RAR 4 link keeps its target as its data.
        if (const char* target = archive_entry_symlink(entry))
            all << QByteArray(target);
    }
    return all;
}
