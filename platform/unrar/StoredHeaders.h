#pragma once

// What a RAR entry's header stores that libarchive does not hand out: the checksums of its data
// and whether a redirection (a link or a copy of another entry) stands in for them. libarchive
// checks the data of compressed entries but hands over those of stored entries unchecked, and
// passes over a redirection of a kind it does not know, so the extraction reads both from the
// archive's headers itself.

#include <blake2.h>

#include <array>
#include <cstdint>
#include <optional>

// A RAR 1.5-4.x file header always holds a CRC32 of the data; a RAR5 one a CRC32, a BLAKE2sp
// hash, both or neither.
struct StoredHeader {
    std::optional<std::uint32_t> Crc32;
    std::optional<std::array<unsigned char, 32>> Blake2sp;
    bool Redirection = false;  // RAR5 only: its data are another file's, or a link's target
};

class StoredHeaders {
public:
    // Finds the archive's signature in the open file (not owned): at its start, or after the
    // program of a self-extracting archive.
    explicit StoredHeaders(int fd);

    // The first file header at or after `position`, the start of a header or any place before
    // the first one; nothing where none can be read from there.
    std::optional<StoredHeader> FileHeaderFrom(std::int64_t position) const;

private:
    enum class Format { Unknown, Rar4, Rar5 };

    int FFd;
    Format FFormat = Format::Unknown;
    std::int64_t FFirstBlock = 0;
};

// The checksums of an entry's data as they reach the disk, block after block, compared at the end
// with those its header stores.
class DataCheck {
public:
    explicit DataCheck(const StoredHeader& header);

    // A block written at `offset` of the file.
    void Add(const void* block, size_t size, std::int64_t offset);

    // Whether the data give the header's checksums. They are checked only where the header has
    // some, and must then have come in order, without gaps, to the size the entry declares (the
    // disk writer cuts or pads to it). Called once, after the last block.
    bool Matches(std::optional<std::int64_t> declaredSize);

private:
    StoredHeader FHeader;
    std::uint32_t FCrc32 = 0;
    blake2sp_state FBlake2sp {};
    std::int64_t FSize = 0;
    bool FInOrder = true;
};
