#include "RarFixtureEditing.h"

#include <QList>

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
constexpr quint64 kUnixSymbolicLink = 1;
constexpr quint64 kHardLink = 4;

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

// Writes the value into the `length` bytes at `at` as a variable-length integer, padded with
// continuation bytes where it needs fewer, so that nothing after it moves. The value must fit.
void WriteNumber(QByteArray& bytes, qsizetype at, qsizetype length, quint64 value)
{
    for (qsizetype i = 0; i < length; ++i, value >>= 7)
        bytes[at + i] = char((value & 0x7F) | (i + 1 < length ? 0x80 : 0));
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

QByteArray ClearRar5EntryFileType(const QByteArray& archive, int entry)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size())
        return {};
    const Block& block = entries[entry];
    qsizetype p = block.Fields;
    quint64 flags = 0, size = 0, mode = 0, compression = 0, host = 0;
    if (!ReadNumber(archive, p, flags) || !ReadNumber(archive, p, size))
        return {};
    const qsizetype modeAt = p;
    if (!ReadNumber(archive, p, mode))
        return {};
    const qsizetype modeLength = p - modeAt;
    p += (flags & kFileHasTime ? 4 : 0) + (flags & kFileHasCrc ? 4 : 0);
    if (!ReadNumber(archive, p, compression) || !ReadNumber(archive, p, host) || host != kHostUnix
        || !(mode & kFileTypeBits))
        return {};
    QByteArray changed = archive;
    // Fewer bits than before: the value fits where the old one was.
    WriteNumber(changed, modeAt, modeLength, mode & ~kFileTypeBits);
    FixCrc(changed, block);
    return changed;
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

QByteArray LinkRar5Entry(const QByteArray& archive, int entry, Rar5Link kind, const QByteArray& target)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size() || target.isEmpty() || target.size() > 127)
        return {};
    const Block& block = entries[entry];
    qsizetype p = block.At + 4;
    quint64 size = 0, type = 0, flags = 0, extra = 0, data = 0;
    if (!ReadNumber(archive, p, size) || !ReadNumber(archive, p, type) || !ReadNumber(archive, p, flags)
        || ((flags & kHasExtraArea) && !ReadNumber(archive, p, extra))
        || ((flags & kHasDataArea) && !ReadNumber(archive, p, data)))
        return {};
    quint64 fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameSize = 0;
    if (!ReadNumber(archive, p, fileFlags) || !ReadNumber(archive, p, unpacked) || !ReadNumber(archive, p, attributes))
        return {};
    const QByteArray time = archive.mid(p, fileFlags & kFileHasTime ? 4 : 0);
    p += time.size() + (fileFlags & kFileHasCrc ? 4 : 0);
    if (!ReadNumber(archive, p, compression) || !ReadNumber(archive, p, host) || !ReadNumber(archive, p, nameSize))
        return {};
    const qsizetype headerEnd = block.At + 4 + block.Covered;
    if (p + qsizetype(nameSize) + qsizetype(extra) != headerEnd)
        return {};
    const QByteArray name = archive.mid(p, qsizetype(nameSize));

    const QByteArray redirection = Number(kind == Rar5Link::Symbolic ? kUnixSymbolicLink : kHardLink) + Number(0)
        + Number(quint64(target.size())) + target;
    const QByteArray record = Number(kRedirectionRecord) + redirection;
    const QByteArray extraArea = archive.mid(headerEnd - qsizetype(extra), qsizetype(extra))
        + Number(quint64(record.size())) + record;
    // No data, so neither a data checksum nor a compression method.
    const QByteArray header = Number(type) + Number(flags | kHasExtraArea | kHasDataArea)
        + Number(quint64(extraArea.size())) + Number(0) + Number(fileFlags & ~(kFileIsFolder | kFileHasCrc))
        + Number(0) + Number(attributes) + time + Number(compression & ~kMethodBits) + Number(host)
        + Number(nameSize) + name + extraArea;
    const QByteArray covered = Number(quint64(header.size())) + header;
    QByteArray linked = archive.left(block.At) + QByteArray(4, '\0') + covered + archive.mid(block.At + block.Size);
    Block link = block;
    link.Covered = covered.size();
    FixCrc(linked, link);
    return linked;
}
