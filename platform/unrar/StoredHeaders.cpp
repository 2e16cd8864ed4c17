#include "StoredHeaders.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Both signatures start alike; RAR 1.5-4.x goes on with 0, RAR5 with 1, 0.
constexpr unsigned char kSignatureStart[] = {'R', 'a', 'r', '!', 0x1A, 0x07};
constexpr std::int64_t kRar5SignatureSize = 8;

// Block sizes past this are damage, not data: it keeps the sums of positions in range.
constexpr std::uint64_t kLargestSize = std::uint64_t(1) << 62;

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

// Reads the fields of a header one after another; every read fails past the header's end.
class Fields {
public:
    explicit Fields(const Bytes& bytes, size_t at = 0) : FBytes(bytes), FAt(at) {}

    size_t At() const { return FAt; }

    // RAR5's variable-length integer: 7 bits a byte, low first, the high bit set on all but the last.
    bool Number(std::uint64_t& value)
    {
        value = 0;
        for (int shift = 0; FAt < FBytes.size() && shift < 64; shift += 7) {
            const unsigned char byte = FBytes[FAt++];
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    bool Fixed(int size, std::uint64_t& value)
    {
        if (FBytes.size() - FAt < size_t(size))
            return false;
        value = LittleEndian(FBytes.data() + FAt, size);
        FAt += size_t(size);
        return true;
    }

    bool Skip(std::uint64_t size)
    {
        if (FBytes.size() - FAt < size)
            return false;
        FAt += size_t(size);
        return true;
    }

private:
    const Bytes& FBytes;
    size_t FAt;
};

// RAR 1.5-4.x block header: CRC16 (2), type (1), flags (2), header size (2); with flag 0x8000 a
// 4-byte size of the data after the header. A file header (and a service header of RAR 3 and
// later, laid out alike) always has its packed size there, and the high 4 bytes of it at 32 with
// flag 0x100. The CRC16 is the low half of the header's CRC32 from the type on.
constexpr unsigned kRar4MainHeader = 0x73;
constexpr unsigned kRar4FileHeader = 0x74;
constexpr unsigned kRar4ServiceHeader = 0x7A;
constexpr unsigned kRar4EndOfArchive = 0x7B;
constexpr unsigned kRar4HasDataSize = 0x8000;
constexpr unsigned kRar4LargeFile = 0x100;
constexpr size_t kRar4BlockHeaderSize = 7;
constexpr size_t kRar4FileFieldsSize = 32;  // up to the name, without the high sizes
constexpr size_t kRar4CrcAt = 16;

// RAR5 block: CRC32 (4) of what follows up to the data, header size, then the header: type,
// flags, [extra area size if flags & 1], [data size if flags & 2], the fields of its type; the
// extra area ends the header. Sizes and most fields are variable-length integers.
constexpr std::uint64_t kRar5MainHeader = 1;
constexpr std::uint64_t kRar5FileHeader = 2;
constexpr std::uint64_t kRar5EncryptionHeader = 4;
constexpr std::uint64_t kRar5EndOfArchive = 5;
constexpr std::uint64_t kRar5HasExtraArea = 1;
constexpr std::uint64_t kRar5HasDataArea = 2;
constexpr std::uint64_t kRar5LargestHeader = 2 * 1024 * 1024;  // RAR5's own limit
// A file header: file flags, unpacked size, attributes, [modification time, 4 bytes, if file
// flags & 2], [data CRC32, 4 bytes, if file flags & 4], compression, host system, name size, name.
constexpr std::uint64_t kRar5FileHasTime = 2;
constexpr std::uint64_t kRar5FileHasCrc = 4;
// Extra area records: size (of what follows it), type, data.
constexpr std::uint64_t kRar5HashRecord = 2;
constexpr std::uint64_t kRar5Blake2sp = 0;
constexpr std::uint64_t kRar5RedirectionRecord = 5;

std::uint32_t Crc32(std::uint32_t crc, const Bytes& bytes, size_t from, size_t to)
{
    return std::uint32_t(crc32_z(crc, bytes.data() + from, to - from));
}

// One block of either format as read from the file.
struct Block {
    std::uint64_t Type = 0;
    Bytes Header;        // RAR 1.5-4.x: from the CRC16 on; RAR5: after the header size
    size_t Fields = 0;   // where the fields of the header's own type start in it
    std::uint64_t ExtraSize = 0;  // RAR5: the extra area that ends the header
    std::int64_t Next = 0;        // where the next block starts
    bool Sound = false;           // the header's checksum is right
};

std::optional<Block> ReadRar4Block(int fd, std::int64_t at)
{
    unsigned char start[kRar4BlockHeaderSize];
    if (!ReadAt(fd, at, start, sizeof start))
        return std::nullopt;
    const std::uint64_t headerSize = LittleEndian(start + 5, 2);
    std::optional<Bytes> header;
    if (headerSize < kRar4BlockHeaderSize || !(header = ReadBytesAt(fd, at, size_t(headerSize))))
        return std::nullopt;
    Block block;
    block.Type = start[2];
    block.Fields = kRar4BlockHeaderSize;
    block.Sound = (Crc32(0, *header, 2, header->size()) & 0xFFFF) == LittleEndian(start, 2);
    const unsigned flags = unsigned(LittleEndian(start + 3, 2));
    std::uint64_t dataSize = 0;
    if (block.Type == kRar4FileHeader || block.Type == kRar4ServiceHeader) {
        const bool large = flags & kRar4LargeFile;
        if (headerSize < kRar4FileFieldsSize + (large ? 8 : 0))
            return std::nullopt;
        dataSize = LittleEndian(header->data() + kRar4BlockHeaderSize, 4)
            | (large ? LittleEndian(header->data() + kRar4FileFieldsSize, 4) << 32 : 0);
    } else if (flags & kRar4HasDataSize) {
        if (headerSize < kRar4BlockHeaderSize + 4)
            return std::nullopt;
        dataSize = LittleEndian(header->data() + kRar4BlockHeaderSize, 4);
    }
    if (dataSize > kLargestSize)
        return std::nullopt;
    block.Header = std::move(*header);
    block.Next = at + std::int64_t(headerSize + dataSize);
    return block;
}

std::optional<Block> ReadRar5Block(int fd, std::int64_t at)
{
    // The CRC32 and the header size, which takes at most three bytes under RAR5's limit.
    const std::optional<Bytes> start = ReadBytesAt(fd, at, 4 + 3);
    if (!start)
        return std::nullopt;
    Fields sizeField(*start, 4);
    std::uint64_t headerSize = 0;
    if (!sizeField.Number(headerSize) || headerSize > kRar5LargestHeader)
        return std::nullopt;
    const std::int64_t headerAt = at + std::int64_t(sizeField.At());
    std::optional<Bytes> header = ReadBytesAt(fd, headerAt, size_t(headerSize));
    if (!header)
        return std::nullopt;
    Block block;
    Fields fields(*header);
    std::uint64_t flags = 0, dataSize = 0;
    if (!fields.Number(block.Type) || !fields.Number(flags)
        || ((flags & kRar5HasExtraArea) && !fields.Number(block.ExtraSize))
        || ((flags & kRar5HasDataArea) && !fields.Number(dataSize)) || dataSize > kLargestSize)
        return std::nullopt;
    block.Fields = fields.At();
    block.Sound = Crc32(Crc32(0, *start, 4, sizeField.At()), *header, 0, header->size()) == LittleEndian(start->data(), 4);
    block.Header = std::move(*header);
    block.Next = headerAt + std::int64_t(headerSize + dataSize);
    return block;
}

// Whether the archive starts at `at` with this signature: the main header right after it is sound.
// A self-extracting archive's program may hold the signature's bytes too.
bool ArchiveStartsAt(int fd, std::int64_t at, bool rar5)
{
    const std::optional<Block> main = rar5 ? ReadRar5Block(fd, at + kRar5SignatureSize)
                                           : ReadRar4Block(fd, at + std::int64_t(kRar4BlockHeaderSize));
    return main && main->Sound && main->Type == (rar5 ? kRar5MainHeader : kRar4MainHeader);
}

// The place of the first signature that starts an archive, read a window at a time; the windows
// overlap by a signature's length, so that one lying across two is found. `rar5` tells the
// format.
std::optional<std::int64_t> FindSignature(int fd, bool& rar5)
{
    constexpr size_t kWindow = 65536;
    constexpr size_t kLongest = kRar5SignatureSize;
    Bytes window(kWindow);
    for (std::int64_t at = 0;; at += std::int64_t(kWindow - kLongest)) {
        const ssize_t read = ReadUpTo(fd, at, window.data(), kWindow);
        if (read < ssize_t(kLongest))
            return std::nullopt;
        const auto end = window.begin() + read;
        for (auto found = window.begin();
             (found = std::search(found, end, std::begin(kSignatureStart), std::end(kSignatureStart))) != end; ++found) {
            const size_t next = size_t(found - window.begin()) + sizeof kSignatureStart;
            if (next + 2 > size_t(read))
                break;
            const std::int64_t place = at + (found - window.begin());
            rar5 = window[next] == 1 && window[next + 1] == 0;
            if ((rar5 || window[next] == 0) && ArchiveStartsAt(fd, place, rar5))
                return place;
        }
        if (size_t(read) < kWindow)
            return std::nullopt;
    }
}

// The extra area of a RAR5 file header, the `size` bytes that end it.
bool ReadRar5ExtraArea(const Bytes& header, std::uint64_t size, StoredHeader& stored)
{
    if (size > header.size())
        return false;
    for (size_t at = header.size() - size_t(size); at < header.size();) {
        Fields record(header, at);
        std::uint64_t recordSize = 0, type = 0;
        if (!record.Number(recordSize) || recordSize > header.size() - record.At())
            return false;
        at = record.At() + size_t(recordSize);
        if (!record.Number(type) || record.At() > at)
            return false;
        if (type == kRar5RedirectionRecord)
            stored.Redirection = true;
        std::uint64_t hashType = 0;
        if (type == kRar5HashRecord && record.Number(hashType) && hashType == kRar5Blake2sp) {
            std::array<unsigned char, 32> hash {};
            if (at - record.At() < hash.size())
                return false;
            std::copy_n(header.begin() + std::ptrdiff_t(record.At()), hash.size(), hash.begin());
            stored.Blake2sp = hash;
        }
    }
    return true;
}

std::optional<StoredHeader> ReadRar5FileHeader(const Block& block)
{
    StoredHeader stored;
    Fields fields(block.Header, block.Fields);
    std::uint64_t flags = 0, unpacked = 0, attributes = 0, crc = 0, time = 0, compression = 0, host = 0, name = 0;
    if (!fields.Number(flags) || !fields.Number(unpacked) || !fields.Number(attributes)
        || ((flags & kRar5FileHasTime) && !fields.Fixed(4, time)) || ((flags & kRar5FileHasCrc) && !fields.Fixed(4, crc))
        || !fields.Number(compression) || !fields.Number(host) || !fields.Number(name) || !fields.Skip(name)
        || fields.At() + block.ExtraSize > block.Header.size()
        || !ReadRar5ExtraArea(block.Header, block.ExtraSize, stored))
        return std::nullopt;
    if (flags & kRar5FileHasCrc)
        stored.Crc32 = std::uint32_t(crc);
    return stored;
}

} // namespace

StoredHeaders::StoredHeaders(int fd) : FFd(fd)
{
    bool rar5 = false;
    const std::optional<std::int64_t> signature = FindSignature(fd, rar5);
    if (!signature)
        return;
    // The RAR 1.5-4.x signature is a block of its own, passed over like any other.
    FFormat = rar5 ? Format::Rar5 : Format::Rar4;
    FFirstBlock = *signature + (rar5 ? kRar5SignatureSize : 0);
}

std::optional<StoredHeader> StoredHeaders::FileHeaderFrom(std::int64_t position) const
{
    const bool rar5 = FFormat == Format::Rar5;
    if (FFormat == Format::Unknown)
        return std::nullopt;
    for (std::int64_t at = std::max(position, FFirstBlock);;) {
        const std::optional<Block> block = rar5 ? ReadRar5Block(FFd, at) : ReadRar4Block(FFd, at);
        if (!block)
            return std::nullopt;
        if (rar5 ? block->Type == kRar5EncryptionHeader || block->Type == kRar5EndOfArchive
                 : block->Type == kRar4EndOfArchive)
            return std::nullopt;
        if (rar5 && block->Type == kRar5FileHeader)
            return ReadRar5FileHeader(*block);
        if (!rar5 && block->Type == kRar4FileHeader)
            return StoredHeader{std::uint32_t(LittleEndian(block->Header.data() + kRar4CrcAt, 4)), std::nullopt, false};
        at = block->Next;
    }
}

DataCheck::DataCheck(const StoredHeader& header) : FHeader(header)
{
    if (FHeader.Blake2sp)
        blake2sp_init(&FBlake2sp, FHeader.Blake2sp->size());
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
    if (FHeader.Crc32)
        FCrc32 = crc32_z(FCrc32, bytes, size);
    if (FHeader.Blake2sp)
        blake2sp_update(&FBlake2sp, bytes, size);
    FSize += std::int64_t(size);
}

bool DataCheck::Matches(std::optional<std::int64_t> declaredSize)
{
    if (!FHeader.Crc32 && !FHeader.Blake2sp)
        return true;
    if (!FInOrder || (declaredSize && *declaredSize != FSize))
        return false;
    if (FHeader.Crc32 && FCrc32 != *FHeader.Crc32)
        return false;
    std::array<unsigned char, 32> hash {};
    return !FHeader.Blake2sp
        || (blake2sp_final(&FBlake2sp, hash.data(), hash.size()) == 0 && hash == *FHeader.Blake2sp);
}
