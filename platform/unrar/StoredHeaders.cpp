#include "StoredHeaders.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Up to `size` bytes at `at`: how many were read, fewer at the end of the file, -1 on an error.
ssize_t ReadUpTo(int fd, std::int64_t at, unsigned char* to, size_t size)
{
    ssize_t read;
    while ((read = pread(fd, to, size, at)) < 0 && errno == EINTR) {
    }
    return read;
}

bool ReadAt(int fd, std::int64_t at, unsigned char* to, size_t size)
{
    while (size > 0) {
        const ssize_t read = ReadUpTo(fd, at, to, size);
        if (read <= 0)
            return false;
        to += read;
        at += read;
        size -= size_t(read);
    }
    return true;
}

std::optional<Bytes> ReadBytesAt(int fd, std::int64_t at, size_t size)
{
    Bytes bytes(size);
    if (!ReadAt(fd, at, bytes.data(), size))
        return std::nullopt;
    return bytes;
}

std::uint64_t LittleEndian(const unsigned char* bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

std::uint32_t Crc32(const Bytes& bytes, size_t from)
{
    return std::uint32_t(crc32_z(0, bytes.data() + from, bytes.size() - from));
}

// Reads the fields of a header, or of one record in it, one after another, from `at` up to `end`;
// every read fails that would go past `end`.
class Fields {
public:
    Fields(const Bytes& bytes, size_t at, size_t end) : FBytes(bytes), FAt(at), FEnd(std::min(end, bytes.size())) {}

    size_t At() const { return FAt; }
    size_t Left() const { return FAt < FEnd ? FEnd - FAt : 0; }

    // RAR5's variable-length integer: 7 bits a byte, low first, the high bit set on all but the
    // last; libarchive reads at most eight bytes of one.
    bool Number(std::uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 56 && Left() > 0; shift += 7) {
            const unsigned char byte = FBytes[FAt++];
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    bool Fixed(int size, std::uint64_t& value)
    {
        if (Left() < size_t(size))
            return false;
        value = LittleEndian(FBytes.data() + FAt, size);
        FAt += size_t(size);
        return true;
    }

    // `size` bytes, where `to` points to them.
    bool Span(std::uint64_t size, const unsigned char*& to)
    {
        if (Left() < size)
            return false;
        to = FBytes.data() + FAt;
        FAt += size_t(size);
        return true;
    }

private:
    const Bytes& FBytes;
    size_t FAt;
    size_t FEnd;
};

// Block sizes past this are damage, not data: it keeps the sums of positions in range.
constexpr std::uint64_t kLargestSize = std::uint64_t(1) << 62;

// A self-extracting archive starts as a Windows or ELF program. libarchive looks for the archive's
// signature after it at every 16th byte from the start of the file, up to 128 KiB (RAR 4) or
// 512 KiB (RAR5) and whatever its read buffer holds beyond that, and takes the first it meets.
constexpr std::int64_t kSignatureStep = 16;
constexpr std::int64_t kSignatureSearchEnd = 1024 * 1024;
constexpr size_t kSignatureWindow = 65536;  // a multiple of the step

// RAR 1.5-4.x: the signature is a block of its own, the marker. A block header: CRC16 (2), type
// (1), flags (2), header size (2). A file header (and a service header of RAR 3 and later, laid
// out alike) goes on with packed size (4), unpacked size (4), host (1), data CRC32 (4), time (4),
// version (1), method (1), name size (2), attributes (4), [high packed and unpacked sizes (4 + 4)
// with flag 0x100], name. The CRC16 is the low half of the header's CRC32 from the type on.
constexpr unsigned char kRar4Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr size_t kRar4BlockStart = 7;
constexpr std::uint64_t kRar4Marker = 0x72;
constexpr std::uint64_t kRar4MainHeader = 0x73;
constexpr std::uint64_t kRar4FileHeader = 0x74;
// Comment, authenticity, subblock, recovery record and signature blocks; these and the end of the
// archive may have a size added after the header.
constexpr std::uint64_t kRar4FirstOldBlock = 0x75;
constexpr std::uint64_t kRar4LastOldBlock = 0x79;
constexpr std::uint64_t kRar4ServiceHeader = 0x7A;
constexpr std::uint64_t kRar4EndOfArchive = 0x7B;
constexpr std::uint64_t kRar4HasAddedSize = 0x8000;
constexpr std::uint64_t kRar4LargeFile = 0x100;
constexpr std::uint64_t kRar4UnicodeName = 0x200;
constexpr std::uint64_t kRar4WindowBits = 0xE0;  // all set: a folder
constexpr size_t kRar4FileFieldsEnd = 32;        // where the name starts, without the high sizes
constexpr unsigned kRar4FirstUnixHost = 3;       // Unix, macOS and BeOS keep a Unix mode
constexpr unsigned kRar4LastUnixHost = 5;

// RAR5: an 8-byte signature, then blocks: CRC32 (4) of what follows up to the data, header size,
// then the header: type, flags, [extra area size if flags & 1], [data size if flags & 2], the
// fields of its type; the extra area ends the header. Most fields are variable-length integers.
constexpr unsigned char kRar5Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr std::uint64_t kRar5Marker = 0;
constexpr std::uint64_t kRar5MainHeader = 1;
constexpr std::uint64_t kRar5FileHeader = 2;
constexpr std::uint64_t kRar5ServiceHeader = 3;
constexpr std::uint64_t kRar5EncryptionHeader = 4;
constexpr std::uint64_t kRar5EndOfArchive = 5;
constexpr std::uint64_t kRar5HasExtraArea = 1;
constexpr std::uint64_t kRar5HasDataArea = 2;
constexpr std::uint64_t kRar5SkipIfUnknown = 4;
constexpr std::uint64_t kRar5SplitBefore = 8;  // the rest of a file begun in another volume
constexpr std::uint64_t kRar5LargestHeader = 2 * 1024 * 1024;  // with its size field
constexpr size_t kRar5SizeFieldLongest = 8;
// A file header: file flags, unpacked size, attributes, [modification time, 4 bytes, if file
// flags & 2], [data CRC32, 4 bytes, if file flags & 4], compression, host system, name size, name.
constexpr std::uint64_t kRar5FileIsFolder = 1;
constexpr std::uint64_t kRar5FileHasTime = 2;
constexpr std::uint64_t kRar5FileHasCrc = 4;
// Extra area records: size (of what follows it), type, data.
constexpr std::uint64_t kRar5HashRecord = 2;
constexpr std::uint64_t kRar5Blake2sp = 0;
constexpr std::uint64_t kRar5VersionRecord = 4;  // flags, version
constexpr std::uint64_t kRar5RedirectionRecord = 5;

std::optional<std::int64_t> SignatureAt(int fd, const unsigned char* signature, size_t size)
{
    unsigned char start[4] = {};
    const ssize_t read = ReadUpTo(fd, 0, start, sizeof start);
    const bool program = (read >= 2 && start[0] == 'M' && start[1] == 'Z')
        || (read == 4 && std::memcmp(start, "\x7F" "ELF", 4) == 0);
    if (!program)
        return 0;
    Bytes window(kSignatureWindow + size);
    for (std::int64_t at = 0; at < kSignatureSearchEnd; at += std::int64_t(kSignatureWindow)) {
        const ssize_t got = ReadUpTo(fd, at, window.data(), window.size());
        if (got < 0)
            return std::nullopt;
        for (size_t offset = 0; offset < kSignatureWindow && offset + size <= size_t(got); offset += kSignatureStep)
            if (std::memcmp(window.data() + offset, signature, size) == 0)
                return at + std::int64_t(offset);
        if (size_t(got) < window.size())
            return std::nullopt;
    }
    return std::nullopt;
}

// One block of either format as read from the file, none of it past `limit`.
struct Block {
    std::uint64_t Type = 0;
    std::uint64_t Flags = 0;
    Bytes Header;               // RAR 4: from the CRC16 on; RAR5: from the CRC32 on
    size_t Fields = 0;          // where the fields of the header's own type start in it
    std::uint64_t ExtraSize = 0;  // RAR5: the extra area that ends the header
    std::uint64_t DataSize = 0;
    std::int64_t DataAt = 0;    // where the header ends
    std::int64_t Next() const { return DataAt + std::int64_t(DataSize); }
};

// As libarchive reads it: a block of a type it does not know is damage, and the size added to
// the main header is not taken.
std::optional<Block> ReadRar4Block(int fd, std::int64_t at, std::int64_t limit)
{
    unsigned char start[kRar4BlockStart];
    if (limit - at < std::int64_t(sizeof start) || !ReadAt(fd, at, start, sizeof start))
        return std::nullopt;
    Block block;
    block.Type = start[2];
    if (block.Type == kRar4Marker) {
        if (std::memcmp(start, kRar4Signature, sizeof start) != 0)
            return std::nullopt;
        block.DataAt = at + std::int64_t(sizeof start);
        return block;
    }
    block.Flags = LittleEndian(start + 3, 2);
    const std::uint64_t headerSize = LittleEndian(start + 5, 2);
    std::optional<Bytes> header;
    if (headerSize < kRar4BlockStart || std::uint64_t(limit - at) < headerSize
        || !(header = ReadBytesAt(fd, at, size_t(headerSize))))
        return std::nullopt;
    const unsigned char* bytes = header->data();
    const bool large = block.Flags & kRar4LargeFile;
    const bool addedSize = block.Flags & kRar4HasAddedSize;
    if (block.Type == kRar4FileHeader || block.Type == kRar4ServiceHeader) {
        if (headerSize < kRar4FileFieldsEnd + (large ? 8 : 0))
            return std::nullopt;
        block.DataSize = LittleEndian(bytes + kRar4BlockStart, 4) | (large ? LittleEndian(bytes + kRar4FileFieldsEnd, 4) << 32 : 0);
    } else if ((block.Type >= kRar4FirstOldBlock && block.Type <= kRar4LastOldBlock) || block.Type == kRar4EndOfArchive) {
        if (addedSize && headerSize < kRar4BlockStart + 4)
            return std::nullopt;
        block.DataSize = addedSize ? LittleEndian(bytes + kRar4BlockStart, 4) : 0;
    } else if (block.Type != kRar4MainHeader) {
        return std::nullopt;
    }
    if (block.DataSize > kLargestSize)
        return std::nullopt;
    block.Fields = kRar4BlockStart;
    block.Header = std::move(*header);
    block.DataAt = at + std::int64_t(headerSize);
    return block;
}

std::optional<Block> ReadRar5Block(int fd, std::int64_t at, std::int64_t limit)
{
    Bytes start(4 + kRar5SizeFieldLongest);
    const ssize_t read = limit - at > 4 ? ReadUpTo(fd, at, start.data(), start.size()) : -1;
    if (read <= 4)
        return std::nullopt;
    start.resize(size_t(read));
    Fields sizeField(start, 4, start.size());
    std::uint64_t headerSize = 0;
    if (!sizeField.Number(headerSize) || headerSize == 0)
        return std::nullopt;
    const std::uint64_t covered = sizeField.At() - 4 + headerSize;  // what the CRC32 covers
    if (covered > kRar5LargestHeader || std::uint64_t(limit - at) - 4 < covered)
        return std::nullopt;
    std::optional<Bytes> header = ReadBytesAt(fd, at, size_t(4 + covered));
    if (!header)
        return std::nullopt;
    Block block;
    Fields fields(*header, sizeField.At(), header->size());
    if (!fields.Number(block.Type) || !fields.Number(block.Flags)
        || ((block.Flags & kRar5HasExtraArea) && !fields.Number(block.ExtraSize))
        || ((block.Flags & kRar5HasDataArea) && !fields.Number(block.DataSize)) || block.DataSize > kLargestSize)
        return std::nullopt;
    block.Fields = fields.At();
    block.Header = std::move(*header);
    block.DataAt = at + std::int64_t(4 + covered);
    return block;
}

// What the walk does with a block.
enum class Role { Entry, PassedOver, End };

Role Rar4Role(const Block& block)
{
    if (block.Type == kRar4FileHeader)
        return Role::Entry;
    return block.Type == kRar4EndOfArchive ? Role::End : Role::PassedOver;
}

// libarchive passes over the rest of a file begun in another volume and, by its flag, a block it
// does not know; it stops at a marker, an encryption header and the end of the archive.
Role Rar5Role(const Block& block)
{
    switch (block.Type) {
    case kRar5FileHeader:
        return block.Flags & kRar5SplitBefore ? Role::PassedOver : Role::Entry;
    case kRar5MainHeader:
    case kRar5ServiceHeader:
        return Role::PassedOver;
    case kRar5Marker:
    case kRar5EncryptionHeader:
    case kRar5EndOfArchive:
        return Role::End;
    default:
        return block.Flags & kRar5SkipIfUnknown ? Role::PassedOver : Role::End;
    }
}

void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | c >> 6);
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | c >> 12);
        text += char(0x80 | (c >> 6 & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | c >> 18);
        text += char(0x80 | (c >> 12 & 0x3F));
        text += char(0x80 | (c >> 6 & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 up to its first zero, as UTF-8; nothing for a surrogate without its pair.
std::optional<std::string> Utf8FromUtf16(const std::u16string& units)
{
    std::string text;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        char32_t c = units[i];
        if (c >= 0xDC00 && c <= 0xDFFF)
            return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        AppendUtf8(text, c);
    }
    return text;
}

// A RAR 4 Unicode name: after the 8-bit name and a zero, a high byte for the whole name, then
// runs of two-bit codes, four to a byte, high bits first: 0 a character below 256, 1 one in the
// high byte's page, 2 one in full (low byte first), 3 a run of the 8-bit name's characters, with
// a correction and in the high byte's page where the run's length byte has its high bit set.
// Nothing where the codes run past the name.
std::optional<std::u16string> DecodedRar4Name(const unsigned char* name, size_t size, size_t at)
{
    std::u16string units;
    if (at >= size)
        return std::nullopt;
    const char16_t highPage = char16_t(name[at++] << 8);
    unsigned codes = 0;
    int codeBits = 0;
    while (at < size && units.size() < size) {
        if (codeBits == 0) {
            codes = name[at++];
            codeBits = 8;
        }
        codeBits -= 2;
        const unsigned code = codes >> codeBits & 3;
        const size_t needs = code == 2 ? 2 : 1;
        if (size - at < needs)
            return std::nullopt;
        if (code == 0) {
            units += char16_t(name[at++]);
        } else if (code == 1) {
            units += char16_t(highPage | name[at++]);
        } else if (code == 2) {
            units += char16_t(name[at] | name[at + 1] << 8);
            at += 2;
        } else {
            const unsigned length = name[at++];
            unsigned char correction = 0;
            char16_t page = 0;
            if (length & 0x80) {
                if (at >= size)
                    return std::nullopt;
                correction = name[at++];
                page = highPage;
            }
            for (unsigned n = (length & 0x7F) + 2; n > 0 && units.size() < size; --n)
                units += char16_t(page | static_cast<unsigned char>(name[units.size()] + correction));
        }
    }
    return units;
}

// The name as libarchive takes it: up to its first zero, '\' made '/'; with the Unicode flag a
// zero within the field starts the Unicode form, and without one the name is UTF-8.
bool ReadRar4Name(const unsigned char* field, size_t size, bool unicode, StoredHeader& stored)
{
    const size_t plain = size_t(std::find(field, field + size, 0) - field);
    if (unicode && plain < size) {
        std::optional<std::u16string> units = DecodedRar4Name(field, size, plain + 1);
        if (!units)
            return false;
        std::replace(units->begin(), units->end(), u'\\', u'/');
        std::optional<std::string> name = Utf8FromUtf16(*units);
        if (!name)
            return false;
        stored.Name = std::move(*name);
        stored.NameIsUtf8 = true;
        return true;
    }
    stored.Name.assign(reinterpret_cast<const char*>(field), plain);
    std::replace(stored.Name.begin(), stored.Name.end(), '\\', '/');
    stored.NameIsUtf8 = unicode;
    return true;
}

std::optional<StoredHeader> ReadRar4FileHeader(const Block& block)
{
    const Bytes& header = block.Header;
    if ((Crc32(header, 2) & 0xFFFF) != LittleEndian(header.data(), 2))
        return std::nullopt;
    const unsigned char* fields = header.data() + kRar4BlockStart;
    const bool large = block.Flags & kRar4LargeFile;
    StoredHeader stored;
    stored.UnpackedSize = LittleEndian(fields + 4, 4) | (large ? LittleEndian(header.data() + kRar4FileFieldsEnd + 4, 4) << 32 : 0);
    const unsigned host = fields[8];
    stored.Crc32 = std::uint32_t(LittleEndian(fields + 9, 4));
    const size_t nameSize = size_t(LittleEndian(fields + 19, 2));
    const std::uint64_t attributes = LittleEndian(fields + 21, 4);
    const size_t nameAt = kRar4FileFieldsEnd + (large ? 8 : 0);
    if (stored.UnpackedSize > kLargestSize || header.size() - nameAt < nameSize
        || !ReadRar4Name(header.data() + nameAt, nameSize, block.Flags & kRar4UnicodeName, stored))
        return std::nullopt;
    stored.DataAt = block.DataAt;
    stored.DataSize = block.DataSize;
    stored.Directory = (block.Flags & kRar4WindowBits) == kRar4WindowBits;
    stored.LinkTargetAsData = host >= kRar4FirstUnixHost && host <= kRar4LastUnixHost && (attributes & 0170000) == 0120000;
    return stored;
}

// The extra area of a RAR5 file header, from `at` to the header's end. libarchive names a file
// kept in several versions "name;version".
bool ReadRar5ExtraArea(const Bytes& header, size_t at, StoredHeader& stored)
{
    while (at < header.size()) {
        Fields sizeField(header, at, header.size());
        std::uint64_t recordSize = 0, type = 0;
        if (!sizeField.Number(recordSize) || recordSize > sizeField.Left())
            return false;
        at = sizeField.At() + size_t(recordSize);
        Fields record(header, sizeField.At(), at);
        if (!record.Number(type))
            return false;
        if (type == kRar5RedirectionRecord)
            stored.Redirection = true;
        std::uint64_t flags = 0, version = 0;
        if (type == kRar5VersionRecord) {
            if (!record.Number(flags) || !record.Number(version))
                return false;
            stored.Name += ";" + std::to_string(version);
        }
        std::uint64_t hashType = 0;
        if (type == kRar5HashRecord && record.Number(hashType) && hashType == kRar5Blake2sp) {
            const unsigned char* hash = nullptr;
            std::array<unsigned char, 32> copy {};
            if (!record.Span(copy.size(), hash))
                return false;
            std::copy_n(hash, copy.size(), copy.begin());
            stored.Blake2sp = copy;
        }
    }
    return true;
}

// Its fields and its extra area fill the header exactly, as libarchive reads them one after the
// other.
std::optional<StoredHeader> ReadRar5FileHeader(const Block& block)
{
    const Bytes& header = block.Header;
    if (Crc32(header, 4) != LittleEndian(header.data(), 4) || block.ExtraSize > header.size() - block.Fields)
        return std::nullopt;
    const size_t extraAt = header.size() - size_t(block.ExtraSize);
    StoredHeader stored;
    Fields fields(header, block.Fields, extraAt);
    std::uint64_t flags = 0, attributes = 0, crc = 0, time = 0, compression = 0, host = 0, nameSize = 0;
    const unsigned char* name = nullptr;
    if (!fields.Number(flags) || !fields.Number(stored.UnpackedSize) || !fields.Number(attributes)
        || ((flags & kRar5FileHasTime) && !fields.Fixed(4, time)) || ((flags & kRar5FileHasCrc) && !fields.Fixed(4, crc))
        || !fields.Number(compression) || !fields.Number(host) || !fields.Number(nameSize) || !fields.Span(nameSize, name)
        || fields.Left() != 0)
        return std::nullopt;
    // libarchive ends the name at its first zero.
    stored.Name.assign(reinterpret_cast<const char*>(name), std::find(name, name + nameSize, 0) - name);
    if (!ReadRar5ExtraArea(header, extraAt, stored))
        return std::nullopt;
    stored.DataAt = block.DataAt;
    stored.DataSize = block.DataSize;
    stored.Directory = flags & kRar5FileIsFolder;
    if (flags & kRar5FileHasCrc)
        stored.Crc32 = std::uint32_t(crc);
    return stored;
}

} // namespace

StoredHeaders::StoredHeaders(int fd, Format format) : FFd(fd), FFormat(format)
{
    const bool rar5 = format == Format::Rar5;
    const std::optional<std::int64_t> signature = rar5 ? SignatureAt(fd, kRar5Signature, sizeof kRar5Signature)
                                                       : SignatureAt(fd, kRar4Signature, sizeof kRar4Signature);
    // The RAR 1.5-4.x signature is a block of its own, passed over like any other.
    if (signature)
        FFirstBlock = *signature + (rar5 ? std::int64_t(sizeof kRar5Signature) : 0);
}

std::optional<StoredHeader> StoredHeaders::FileHeaderRead(std::int64_t from, std::int64_t readTo) const
{
    if (!FFirstBlock)
        return std::nullopt;
    const bool rar5 = FFormat == Format::Rar5;
    for (std::int64_t at = std::max(from, *FFirstBlock); at < readTo;) {
        const std::optional<Block> block = rar5 ? ReadRar5Block(FFd, at, readTo) : ReadRar4Block(FFd, at, readTo);
        if (!block)
            return std::nullopt;
        switch (rar5 ? Rar5Role(*block) : Rar4Role(*block)) {
        case Role::PassedOver:
            at = block->Next();
            break;
        case Role::End:
            return std::nullopt;
        case Role::Entry: {
            std::optional<StoredHeader> header = rar5 ? ReadRar5FileHeader(*block) : ReadRar4FileHeader(*block);
            const std::int64_t readEnd = header ? header->DataAt + (header->LinkTargetAsData ? std::int64_t(header->DataSize) : 0) : -1;
            return readEnd == readTo ? header : std::nullopt;
        }
        }
    }
    return std::nullopt;
}

bool StoredHeaders::StoredDataMatch(const StoredHeader& header) const
{
    DataCheck check(header);
    Bytes block(65536);
    for (std::uint64_t done = 0; done < header.DataSize;) {
        const size_t size = size_t(std::min<std::uint64_t>(block.size(), header.DataSize - done));
        if (!ReadAt(FFd, header.DataAt + std::int64_t(done), block.data(), size))
            return false;
        check.Add(block.data(), size, std::int64_t(done));
        done += size;
    }
    return check.Matches(std::int64_t(header.DataSize));
}

DataCheck::DataCheck(const StoredHeader& header) : FCrc32Expected(header.Crc32), FBlake2spExpected(header.Blake2sp)
{
    if (FBlake2spExpected)
        blake2sp_init(&FBlake2sp, FBlake2spExpected->size());
}

void DataCheck::Add(const void* block, size_t size, std::int64_t offset)
{
    if (offset != FSize)
        FInOrder = false;
    // zlib takes a null block for a request of the initial value; libarchive hands one over
    // empty now and then.
    if (size == 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (FCrc32Expected)
        FCrc32 = std::uint32_t(crc32_z(FCrc32, bytes, size));
    if (FBlake2spExpected)
        blake2sp_update(&FBlake2sp, bytes, size);
    FSize += std::int64_t(size);
}

bool DataCheck::Matches(std::optional<std::int64_t> declaredSize)
{
    if (!FCrc32Expected && !FBlake2spExpected)
        return true;
    if (!FInOrder || (declaredSize && *declaredSize != FSize))
        return false;
    if (FCrc32Expected && FCrc32 != *FCrc32Expected)
        return false;
    std::array<unsigned char, 32> hash {};
    return !FBlake2spExpected
        || (blake2sp_final(&FBlake2sp, hash.data(), hash.size()) == 0 && hash == *FBlake2spExpected);
}
