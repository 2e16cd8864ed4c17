#include "RarFixtureEditing.h"

#include <QList>

#include <optional>

namespace {

// RAR5 layout: an 8-byte signature, then blocks. A block is a CRC32 (4 bytes, little endian) of
// the header that follows it, the header's size as a variable-length integer (7 bits a byte, low
// first), then the header: type, flags, [extra area size if flags & 1], [data size if flags & 2],
// ...; the data area (of that size) follows the header.
constexpr qsizetype kSignatureSize = 8;
constexpr quint64 kFileHeader = 2;
constexpr quint64 kHasExtraArea = 1;
constexpr quint64 kHasDataArea = 2;

// A file header's own fields: file flags, unpacked size, attributes, [modification time, 4 bytes,
// if file flags & 2], [data CRC32, 4 bytes, if file flags & 4], compression info, host OS, ...
// For an archive made on Unix the attributes are the file's mode. The compression info keeps the
// method in bits 7 to 9 (0: stored).
constexpr quint64 kFileIsFolder = 1;
constexpr quint64 kFileHasTime = 2;
constexpr quint64 kFileHasCrc = 4;
constexpr quint64 kHostUnix = 1;
constexpr quint64 kFileTypeBits = 0170000;
constexpr quint64 kMethodBits = 7 << 7;

// The extra area after the name holds records: the record's size (of what follows it), its type,
// its data. A link is a redirection record: link type, flags, target length, target.
constexpr quint64 kRedirectionRecord = 5;
// A hash record: hash type (0: BLAKE2sp), the hash.
constexpr quint64 kHashRecord = 2;
constexpr quint64 kBlake2sp = 0;

struct Block {
    qsizetype At = 0;       // where its CRC starts
    qsizetype Covered = 0;  // bytes the CRC covers: the size field and the header
    qsizetype Size = 0;     // the whole block, data area included
    quint64 Type = 0;
    qsizetype Fields = 0;   // where the fields of the header's own type start

    qsizetype DataAt() const { return At + 4 + Covered; }
    qsizetype DataSize() const { return At + Size - DataAt(); }
};

bool ReadNumber(const QByteArray& bytes, qsizetype& at, quint64& value)
{
    value = 0;
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const quint8 byte = quint8(bytes[at++]);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

QList<Block> Blocks(const QByteArray& archive)
{
    QList<Block> blocks;
    for (qsizetype at = kSignatureSize; at + 4 < archive.size();) {
        Block block;
        block.At = at;
        qsizetype p = at + 4;
        quint64 size = 0, flags = 0, extra = 0, data = 0;
        if (!ReadNumber(archive, p, size))
            return {};
        const qsizetype headerEnd = p + qsizetype(size);
        if (!ReadNumber(archive, p, block.Type) || !ReadNumber(archive, p, flags)
            || ((flags & 1) && !ReadNumber(archive, p, extra)) || ((flags & 2) && !ReadNumber(archive, p, data))
            || headerEnd > archive.size())
            return {};
        block.Fields = p;
        block.Covered = headerEnd - (at + 4);
        block.Size = headerEnd + qsizetype(data) - at;
        blocks << block;
        at += block.Size;
    }
    return blocks;
}

QByteArray Number(quint64 value)
{
    QByteArray bytes;
    do {
        bytes += char((value & 0x7F) | (value > 0x7F ? 0x80 : 0));
        value >>= 7;
    } while (value);
    return bytes;
}

quint32 Crc32(const char* data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void StoreCrc(QByteArray& archive, const Block& block, quint32 crc)
{
    for (int i = 0; i < 4; ++i)
        archive[block.At + i] = char(crc >> (8 * i));
}

void FixCrc(QByteArray& archive, const Block& block)
{
    StoreCrc(archive, block, Crc32(archive.constData() + block.At + 4, block.Covered));
}

QList<Block> EntryBlocks(const QByteArray& archive)
{
    QList<Block> entries;
    for (const Block& block : Blocks(archive))
        if (block.Type == kFileHeader)
            entries << block;
    return entries;
}


// A file header taken apart, to be written anew with some fields changed.
struct FileHeader {
    quint64 Type = 0;
    quint64 Flags = 0;
    quint64 DataSize = 0;
    quint64 FileFlags = 0;
    quint64 Unpacked = 0;
    quint64 Attributes = 0;
    QByteArray Time;  // 4 bytes, or none
    QByteArray Crc;   // 4 bytes, or none
    quint64 Compression = 0;
    quint64 Host = 0;
    QByteArray Name;
    QByteArray Extra;  // the extra area's records
};

std::optional<FileHeader> ReadFileHeader(const QByteArray& archive, const Block& block)
{
    FileHeader header;
    qsizetype p = block.At + 4;
    quint64 size = 0, extra = 0, nameSize = 0;
    if (!ReadNumber(archive, p, size) || !ReadNumber(archive, p, header.Type) || !ReadNumber(archive, p, header.Flags)
        || ((header.Flags & kHasExtraArea) && !ReadNumber(archive, p, extra))
        || ((header.Flags & kHasDataArea) && !ReadNumber(archive, p, header.DataSize))
        || !ReadNumber(archive, p, header.FileFlags) || !ReadNumber(archive, p, header.Unpacked)
        || !ReadNumber(archive, p, header.Attributes))
        return std::nullopt;
    header.Time = archive.mid(p, header.FileFlags & kFileHasTime ? 4 : 0);
    p += header.Time.size();
    header.Crc = archive.mid(p, header.FileFlags & kFileHasCrc ? 4 : 0);
    p += header.Crc.size();
    if (!ReadNumber(archive, p, header.Compression) || !ReadNumber(archive, p, header.Host)
        || !ReadNumber(archive, p, nameSize))
        return std::nullopt;
    const qsizetype headerEnd = block.At + 4 + block.Covered;
    if (p + qsizetype(nameSize) + qsizetype(extra) != headerEnd)
        return std::nullopt;
    header.Name = archive.mid(p, qsizetype(nameSize));
    header.Extra = archive.mid(headerEnd - qsizetype(extra), qsizetype(extra));
    return header;
}

// The archive with the block's header written anew from `header`, its size and checksum put
// right; its data area follows it when `keepData`, otherwise the block has none.
QByteArray WithFileHeader(const QByteArray& archive, const Block& block, const FileHeader& header, bool keepData)
{
    const quint64 dataSize = keepData ? header.DataSize : 0;
    const QByteArray fields = Number(header.Type) + Number(header.Flags | kHasExtraArea | kHasDataArea)
        + Number(quint64(header.Extra.size())) + Number(dataSize) + Number(header.FileFlags) + Number(header.Unpacked)
        + Number(header.Attributes) + header.Time + header.Crc + Number(header.Compression) + Number(header.Host)
        + Number(quint64(header.Name.size())) + header.Name + header.Extra;
    const QByteArray covered = Number(quint64(fields.size())) + fields;
    QByteArray edited = archive.left(block.At) + QByteArray(4, '\0') + covered
        + (keepData ? archive.mid(block.DataAt(), block.DataSize()) : QByteArray()) + archive.mid(block.At + block.Size);
    Block written = block;
    written.Covered = covered.size();
    FixCrc(edited, written);
    return edited;
}

// The archive with the file header of the given 0-based entry changed by `edit`, which returns
// false where the entry does not hold what it needs; empty then.
template <typename Edit>
QByteArray EditFileHeader(const QByteArray& archive, int entry, bool keepData, Edit edit)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size())
        return {};
    std::optional<FileHeader> header = ReadFileHeader(archive, entries[entry]);
    if (!header || !edit(*header))
        return {};
    return WithFileHeader(archive, entries[entry], *header, keepData);
}

QByteArray Record(quint64 type, const QByteArray& data)
{
    const QByteArray record = Number(type) + data;
    return Number(quint64(record.size())) + record;
}

} // namespace

QByteArray RenameRar5Entry(const QByteArray& archive, const QByteArray& from, const QByteArray& to)
{
    if (from.size() != to.size())
        return {};
    for (const Block& entry : EntryBlocks(archive)) {
        const qsizetype name = archive.indexOf(from, entry.At + 4);
        if (name < 0 || name + from.size() > entry.At + 4 + entry.Covered)
            continue;
        QByteArray changed = archive;
        changed.replace(name, to.size(), to);
        FixCrc(changed, entry);
        return changed;
    }
    return {};
}

QByteArray StripRar5Entries(const QByteArray& archive)
{
    const QList<Block> blocks = Blocks(archive);
    if (blocks.isEmpty())
        return {};
    QByteArray stripped = archive.left(kSignatureSize);
    for (const Block& block : blocks)
        if (block.Type != kFileHeader)
            stripped += archive.mid(block.At, block.Size);
    return stripped;
}

QByteArray BreakRar5EntryHeader(const QByteArray& archive, int entry)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size())
        return {};
    QByteArray broken = archive;
    const Block& block = entries[entry];
    StoreCrc(broken, block, ~Crc32(broken.constData() + block.At + 4, block.Covered));
    return broken;
}

QByteArray DamageRar5EntryData(const QByteArray& archive, int entry)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size() || entries[entry].DataSize() == 0)
        return {};
    QByteArray damaged = archive;
    const qsizetype middle = entries[entry].DataAt() + entries[entry].DataSize() / 2;
    damaged[middle] = char(~damaged[middle]);
    return damaged;
}

QByteArray SetRar5EntryFileType(const QByteArray& archive, int entry, quint64 fileType)
{
    return EditFileHeader(archive, entry, true, [&](FileHeader& header) {
        if (header.Host != kHostUnix || !(header.Attributes & kFileTypeBits))
            return false;
        header.Attributes = (header.Attributes & ~kFileTypeBits) | (fileType & kFileTypeBits);
        return true;
    });
}

QByteArray SetRar5EntryChecksums(const QByteArray& archive, int entry, bool crc32, const QByteArray& blake2sp)
{
    return EditFileHeader(archive, entry, true, [&](FileHeader& header) {
        if (header.Crc.isEmpty() || !(blake2sp.isEmpty() || blake2sp.size() == 32))
            return false;
        if (!crc32) {
            header.FileFlags &= ~kFileHasCrc;
            header.Crc.clear();
        }
        if (!blake2sp.isEmpty())
            header.Extra += Record(kHashRecord, Number(kBlake2sp) + blake2sp);
        return true;
    });
}

QByteArray LinkRar5Entry(const QByteArray& archive, int entry, Rar5Link kind, const QByteArray& target)
{
    if (target.size() > 127)
        return {};
    return EditFileHeader(archive, entry, false, [&](FileHeader& header) {
        // No data, so neither a data checksum nor a compression method.
        header.FileFlags &= ~(kFileIsFolder | kFileHasCrc);
        header.Crc.clear();
        header.Unpacked = 0;
        header.Compression &= ~kMethodBits;
        header.Extra += Record(kRedirectionRecord, Number(quint64(kind)) + Number(0) + Number(quint64(target.size())) + target);
        return true;
    });
}

QByteArray DamageStoredData(const QByteArray& archive, const QByteArray& data)
{
    const qsizetype at = archive.indexOf(data);
    if (data.isEmpty() || at < 0 || archive.indexOf(data, at + 1) >= 0)
        return {};
    QByteArray damaged = archive;
    damaged[at] = char(damaged[at] ^ 1);
    return damaged;
}
