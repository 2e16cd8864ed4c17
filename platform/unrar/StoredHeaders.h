#pragma once

// What a RAR entry's header stores that libarchive does not hand out: the checksums of its data,
// whether a redirection (a link or a copy of another entry) stands in for them, and whether the
// header makes it a folder. libarchive checks the data of compressed entries but hands over those
// of stored entries unchecked, passes over a redirection of a kind it does not know and takes an
// entry's kind from its mode, so the extraction reads the headers from the archive itself.
//
// The header read must be the one libarchive read, not one that only looks like it: the reader
// walks the blocks from where libarchive began to read the entry, as libarchive walks them, and
// takes a file header only where it ends where libarchive left off. Every read is bounded by that
// place, so an entry costs no more than the bytes libarchive read for it.

#include <blake2.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct StoredHeader {
    // The stored path as libarchive takes it: '\' made '/', a RAR 4 Unicode name decoded. UTF-8
    // where NameIsUtf8, otherwise the archive's own 8-bit text, which libarchive takes as it is.
    std::string Name;
    bool NameIsUtf8 = true;
    std::uint64_t UnpackedSize = 0;
    std::int64_t DataAt = 0;  // where the entry's data start in the file
    std::uint64_t DataSize = 0;
    bool Directory = false;  // by the header's own mark, whatever the mode says
    // A RAR 4 symbolic link (by its Unix mode) keeps its target as its data, which libarchive
    // reads together with the header.
    bool LinkTargetAsData = false;
    // A RAR 1.5-4.x file header always holds a CRC32 of the data; a RAR5 one a CRC32, a BLAKE2sp
    // hash, both or neither.
    std::optional<std::uint32_t> Crc32;
    std::optional<std::array<unsigned char, 32>> Blake2sp;
    bool Redirection = false;  // RAR5 only: its data are another file's, or a link's target
};

class StoredHeaders {
public:
    enum class Format { Rar4, Rar5 };

    // Finds where libarchive takes the archive to start in the open file (not owned): at the
    // start of the file, or after the program of a self-extracting archive.
    StoredHeaders(int fd, Format format);

    // The file header of the entry libarchive read in one call that began at `from` and left off
    // at `readTo`: the blocks from `from` on are walked as libarchive walks them, and the file
    // header they come to must end at `readTo` (for a RAR 4 link, with its target) and be sound.
    // Nothing where that is not so.
    std::optional<StoredHeader> FileHeaderRead(std::int64_t from, std::int64_t readTo) const;

    // Whether the entry's data as stored give the checksums its header keeps: for a RAR 4 link,
    // whose target libarchive takes as it is.
    bool StoredDataMatch(const StoredHeader& header) const;

private:
    int FFd;
    Format FFormat;
    std::optional<std::int64_t> FFirstBlock;  // nothing where no start was found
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
    std::optional<std::uint32_t> FCrc32Expected;
    std::optional<std::array<unsigned char, 32>> FBlake2spExpected;
    std::uint32_t FCrc32 = 0;
    blake2sp_state FBlake2sp {};
    std::int64_t FSize = 0;
    bool FInOrder = true;
};
