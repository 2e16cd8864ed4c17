#include "RarFixtureEditing.h"

#include <QList>

#include <optional>

namespace {

// RAR5 layout: an 8-byte signature (after the program of a self-extracting archive), then blocks.
// A block is a CRC32 (4 bytes, little endian) of the header that follows it, the header's size as
// a variable-length integer (7 bits a byte, low first), then the header: type, flags, [extra area
// size if flags & 1], [data size if flags & 2], ...; the data area (of that size) follows the
// header.
const QByteArray kSignature("Rar!\x1a\x07\x01\x00", 8);
constexpr quint64 kFileHeader = 2;
constexpr quint64 kServiceHeader = 3;
constexpr quint64 kUnknownHeader = 0x40;
constexpr quint64 kHasExtraArea = 1;
constexpr quint64 kHasDataArea = 2;
constexpr quint64 kSkipIfUnknown = 4;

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

// The blocks that can be read, up to the first that cannot (in a damaged archive).
QList<Block> Blocks(const QByteArray& archive)
{
    QList<Block> blocks;
    const qsizetype signature = archive.indexOf(kSignature);
    if (signature < 0)
        return {};
    for (qsizetype at = signature + kSignature.size(); at + 4 < archive.size();) {
        Block block;
        block.At = at;
        qsizetype p = at + 4;
        quint64 size = 0, flags = 0, extra = 0, data = 0;
        if (!ReadNumber(archive, p, size) || size > quint64(archive.size() - p))
            break;
        const qsizetype headerEnd = p + qsizetype(size);
        if (!ReadNumber(archive, p, block.Type) || !ReadNumber(archive, p, flags)
            || ((flags & 1) && !ReadNumber(archive, p, extra)) || ((flags & 2) && !ReadNumber(archive, p, data))
            || data > quint64(archive.size() - headerEnd))
            break;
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

QByteArray LittleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

quint32 ReadLittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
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
    archive.replace(block.At, 4, LittleEndian32(crc));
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
    quint64 size = 0, extra = 0, dataSize = 0, nameSize = 0;
    if (!ReadNumber(archive, p, size) || !ReadNumber(archive, p, header.Type) || !ReadNumber(archive, p, header.Flags)
        || ((header.Flags & kHasExtraArea) && !ReadNumber(archive, p, extra))
        || ((header.Flags & kHasDataArea) && !ReadNumber(archive, p, dataSize))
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

// A whole block: its checksum, the size of `fields` and `fields`, the header.
QByteArray BlockOf(const QByteArray& fields)
{
    const QByteArray covered = Number(quint64(fields.size())) + fields;
    return LittleEndian32(Crc32(covered.constData(), covered.size())) + covered;
}

// A file or service block written from `header`, with `data` after it.
QByteArray BlockOf(const FileHeader& header, const QByteArray& data)
{
    return BlockOf(Number(header.Type) + Number(header.Flags | kHasExtraArea | kHasDataArea)
                   + Number(quint64(header.Extra.size())) + Number(quint64(data.size())) + Number(header.FileFlags)
                   + Number(header.Unpacked) + Number(header.Attributes) + header.Time + header.Crc
                   + Number(header.Compression) + Number(header.Host) + Number(quint64(header.Name.size())) + header.Name
                   + header.Extra)
        + data;
}

// The archive with the block's header written anew from `header`, its size and checksum put
// right; its data area follows it when `keepData`, otherwise the block has none.
QByteArray WithFileHeader(const QByteArray& archive, const Block& block, const FileHeader& header, bool keepData)
{
    const QByteArray data = keepData ? archive.mid(block.DataAt(), block.DataSize()) : QByteArray();
    return archive.left(block.At) + BlockOf(header, data) + archive.mid(block.At + block.Size);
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

// RAR 1.5-4.x layout: the 7-byte signature is a block of its own. A block header: CRC16 (2, the
// low half of the CRC32 of the rest of the header), type (1), flags (2), header size (2). A file
// or service header goes on with packed size (4), unpacked size (4), host (1), data CRC32 (4),
// time (4), version (1), method (1), name size (2), attributes (4), [high sizes (8) with flag
// 0x100], name; its packed data follow it. Other blocks with flag 0x8000 have a 4-byte size of
// the data after them at 7.
const QByteArray kRar4Signature("Rar!\x1a\x07\x00", 7);
constexpr quint8 kRar4MainHeader = 0x73;
constexpr quint8 kRar4FileHeader = 0x74;
constexpr quint8 kRar4ServiceHeader = 0x7A;
constexpr quint8 kRar4EndOfArchive = 0x7B;
constexpr quint32 kRar4HasAddedSize = 0x8000;
constexpr quint32 kRar4LargeFile = 0x100;
constexpr qsizetype kRar4CrcAt = 16;
constexpr qsizetype kRar4AttributesAt = 28;
constexpr qsizetype kRar4NameAt = 32;
constexpr quint8 kHostWindows = 2;
constexpr quint8 kStored = 0x30;

struct Rar4Block {
    qsizetype At = 0;
    qsizetype HeaderSize = 0;
    qsizetype DataSize = 0;
    quint8 Type = 0;
    quint32 Flags = 0;
    QByteArray Name;  // file and service blocks

    qsizetype DataAt() const { return At + HeaderSize; }
};

// The blocks that can be read, up to the first that cannot (in a damaged archive).
QList<Rar4Block> Rar4Blocks(const QByteArray& archive)
{
    QList<Rar4Block> blocks;
    const qsizetype signature = archive.indexOf(kRar4Signature);
    if (signature < 0)
        return {};
    for (qsizetype at = signature + kRar4Signature.size(); at + 7 <= archive.size();) {
        Rar4Block block;
        block.At = at;
        block.Type = quint8(archive[at + 2]);
        block.Flags = ReadLittleEndian(archive, at + 3, 2);
        block.HeaderSize = ReadLittleEndian(archive, at + 5, 2);
        const bool file = block.Type == kRar4FileHeader || block.Type == kRar4ServiceHeader;
        const bool addedSize = block.Type != kRar4MainHeader && (block.Flags & kRar4HasAddedSize);
        if (block.HeaderSize < (file ? kRar4NameAt : addedSize ? 11 : 7) || at + block.HeaderSize > archive.size())
            break;
        if (file) {
            const qsizetype nameAt = kRar4NameAt + (block.Flags & kRar4LargeFile ? 8 : 0);
            block.DataSize = ReadLittleEndian(archive, at + 7, 4);
            block.Name = archive.mid(at + nameAt, ReadLittleEndian(archive, at + 26, 2));
        } else if (addedSize) {
            block.DataSize = ReadLittleEndian(archive, at + 7, 4);
        }
        if (block.DataSize > archive.size() - block.DataAt())
            break;
        blocks << block;
        if (block.Type == kRar4EndOfArchive)
            break;
        at = block.DataAt() + block.DataSize;
    }
    return blocks;
}

void FixRar4Crc(QByteArray& archive, qsizetype at, qsizetype headerSize)
{
    const quint32 crc = Crc32(archive.constData() + at + 2, headerSize - 2);
    archive[at] = char(crc);
    archive[at + 1] = char(crc >> 8);
}

std::optional<Rar4Block> Rar4Entry(const QByteArray& archive, const QByteArray& name)
{
    for (const Rar4Block& block : Rar4Blocks(archive))
        if (block.Type == kRar4FileHeader && block.Name == name)
            return block;
    return std::nullopt;
}

// The archive with `bytes` at `offset` of the named entry's header, its checksum put right.
QByteArray SetRar4HeaderBytes(const QByteArray& archive, const QByteArray& name, qsizetype offset, const QByteArray& bytes)
{
    const std::optional<Rar4Block> entry = Rar4Entry(archive, name);
    if (!entry)
        return {};
    QByteArray edited = archive;
    edited.replace(entry->At + offset, bytes.size(), bytes);
    FixRar4Crc(edited, entry->At, entry->HeaderSize);
    return edited;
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
    QByteArray stripped = archive.left(archive.indexOf(kSignature) + kSignature.size());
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

QByteArray MatchRar5EntryCrcToData(const QByteArray& archive, int entry)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size())
        return {};
    const quint32 crc = Crc32(archive.constData() + entries[entry].DataAt(), entries[entry].DataSize());
    return EditFileHeader(archive, entry, true, [&](FileHeader& header) {
        if (header.Crc.isEmpty())
            return false;
        header.Crc = LittleEndian32(crc);
        return true;
    });
}

QByteArray MarkRar5EntryFolder(const QByteArray& archive, int entry)
{
    return EditFileHeader(archive, entry, true, [](FileHeader& header) {
        header.FileFlags |= kFileIsFolder;
        return true;
    });
}

QByteArray SetRar5EntryExtraArea(const QByteArray& archive, int entry, const QByteArray& extra)
{
    return EditFileHeader(archive, entry, true, [&](FileHeader& header) {
        header.Extra = extra;
        return true;
    });
}

QByteArray NestRar5EntryInUnknownBlock(const QByteArray& archive, int entry, const QByteArray& nested)
{
    const QList<Block> entries = EntryBlocks(archive);
    const QList<Block> nestedEntries = EntryBlocks(nested);
    if (entry < 0 || entry >= entries.size() || entry >= nestedEntries.size())
        return {};
    const QByteArray body = nested.mid(nestedEntries[entry].At, nestedEntries[entry].Size);
    const QByteArray unknown = BlockOf(Number(kUnknownHeader) + Number(kSkipIfUnknown) + body);
    return archive.left(entries[entry].At) + unknown + archive.mid(entries[entry].At);
}

QByteArray InsertRar5ServiceBlock(const QByteArray& archive, int entry, const QByteArray& name, const QByteArray& data)
{
    const QList<Block> entries = EntryBlocks(archive);
    if (entry < 0 || entry >= entries.size())
        return {};
    FileHeader service;
    service.Type = kServiceHeader;
    service.FileFlags = kFileHasCrc;
    service.Unpacked = quint64(data.size());
    service.Crc = LittleEndian32(Crc32(data.constData(), data.size()));
    service.Name = name;
    return archive.left(entries[entry].At) + BlockOf(service, data) + archive.mid(entries[entry].At);
}

QByteArray SetRar4EntryAttributes(const QByteArray& archive, const QByteArray& name, quint32 attributes)
{
    return SetRar4HeaderBytes(archive, name, kRar4AttributesAt, LittleEndian32(attributes));
}

QByteArray DamageRar4EntryData(const QByteArray& archive, const QByteArray& name)
{
    const std::optional<Rar4Block> entry = Rar4Entry(archive, name);
    if (!entry || entry->DataSize == 0)
        return {};
    QByteArray damaged = archive;
    damaged[entry->DataAt()] = char(damaged[entry->DataAt()] ^ 1);
    return damaged;
}

QByteArray MatchRar4EntryCrcToData(const QByteArray& archive, const QByteArray& name)
{
    const std::optional<Rar4Block> entry = Rar4Entry(archive, name);
    if (!entry)
        return {};
    const quint32 crc = Crc32(archive.constData() + entry->DataAt(), entry->DataSize);
    return SetRar4HeaderBytes(archive, name, kRar4CrcAt, LittleEndian32(crc));
}

QByteArray AddRar4MainHeaderSize(const QByteArray& archive, quint32 size)
{
    for (const Rar4Block& block : Rar4Blocks(archive)) {
        if (block.Type != kRar4MainHeader)
            continue;
        const qsizetype headerSize = block.HeaderSize + 4;
        QByteArray edited = archive;
        edited.insert(block.At + 7, LittleEndian32(size));
        edited.replace(block.At + 3, 4, LittleEndian32(quint32(block.Flags | kRar4HasAddedSize) | quint32(headerSize) << 16));
        FixRar4Crc(edited, block.At, headerSize);
        return edited;
    }
    return {};
}

QByteArray InsertRar4ServiceBlock(const QByteArray& archive, const QByteArray& before, const QByteArray& name,
                                  const QByteArray& data)
{
    const std::optional<Rar4Block> entry = Rar4Entry(archive, before);
    if (!entry)
        return {};
    const qsizetype headerSize = kRar4NameAt + name.size();
    QByteArray service = QByteArray(2, '\0') + char(kRar4ServiceHeader)
        + LittleEndian32(kRar4HasAddedSize | quint32(headerSize) << 16)
        + LittleEndian32(quint32(data.size())) + LittleEndian32(quint32(data.size())) + char(kHostWindows)
        + LittleEndian32(Crc32(data.constData(), data.size())) + LittleEndian32(0) + char(29) + char(kStored)
        + LittleEndian32(quint32(name.size())).left(2) + LittleEndian32(0) + name;
    FixRar4Crc(service, 0, headerSize);
    return archive.left(entry->At) + service + data + archive.mid(entry->At);
}

bool KeepsEveryChecksum(const QByteArray& archive)
{
    for (const Block& block : EntryBlocks(archive)) {
        const std::optional<FileHeader> header = ReadFileHeader(archive, block);
        const QByteArray hashRecord = Number(kHashRecord) + Number(kBlake2sp);
        if (header && header->Crc.isEmpty() && !header->Extra.contains(hashRecord))
            return false;
    }
    return true;
}

QList<BlockHeader> BlockHeaders(const QByteArray& archive)
{
    QList<BlockHeader> headers;
    const qsizetype rar5 = archive.indexOf(kSignature);
    const qsizetype rar4 = archive.indexOf(kRar4Signature);
    if (rar5 >= 0 && (rar4 < 0 || rar5 < rar4)) {
        for (const Block& block : Blocks(archive))
            headers << BlockHeader{block.At, 4 + block.Covered, true};
        return headers;
    }
    if (rar4 < 0)
        return {};
    headers << BlockHeader{rar4, kRar4Signature.size(), false};
    for (const Rar4Block& block : Rar4Blocks(archive))
        headers << BlockHeader{block.At, block.HeaderSize, false};
    return headers;
}

QByteArray SetHeaderByte(const QByteArray& archive, const BlockHeader& header, qsizetype at, char value)
{
    QByteArray edited = archive;
    edited[at] = value;
    if (header.Rar5) {
        qsizetype p = header.At + 4;
        quint64 size = 0;
        if (ReadNumber(edited, p, size) && size <= quint64(edited.size() - p)) {
            const qsizetype covered = p + qsizetype(size) - (header.At + 4);
            StoreCrc(edited, Block{header.At, covered}, Crc32(edited.constData() + header.At + 4, covered));
        }
        return edited;
    }
    // The signature has no checksum.
    const bool signature = archive.mid(header.At, kRar4Signature.size()) == kRar4Signature;
    const qsizetype headerSize = ReadLittleEndian(edited, header.At + 5, 2);
    if (!signature && headerSize >= 7 && header.At + headerSize <= edited.size())
        FixRar4Crc(edited, header.At, headerSize);
    return edited;
}
