#pragma once

// RAR extraction over libarchive with the four operations the updater uses: open an archive,
// read the next entry's header, extract (or skip) that entry, close. Only RAR (1.5 to 4.x) and
// RAR5 archives are read; anything else is "not a RAR archive". Comments are not read.
//
// Extraction writes below the current folder under the entry's stored path. An absolute path, a
// path with "..", writing through a symbolic link, a link (symbolic or hard) whose target is
// absolute or leads outside the current folder, a link that names no target or one that is not
// text, and a redirection that is neither (a copy of another entry, a junction) are refused, and
// such an entry fails like any other entry that cannot be extracted. A link is judged as it will
// stand on disk: at its stored path without empty and "." names (where it is made), and a hard
// link to a symbolic link as that symbolic link at the hard link's place; a RAR 4 link's target
// must give the CRC32 its header keeps. An entry is a folder only where its header marks one;
// every entry that is neither a folder nor a link is a regular file, whatever its mode says, and
// takes its place only when all its data were read and gave the checksums its header keeps (a
// CRC32, in RAR5 also or instead a BLAKE2sp hash), so a damaged one leaves what stood there
// before. An entry whose header keeps neither is taken as read. The header checked is the one
// libarchive read for the entry; an entry for which the two cannot be matched is damaged.

// Result codes.
enum : int {
    ERAR_SUCCESS = 0,
    ERAR_END_ARCHIVE = 10,  // no more entries
    ERAR_NO_MEMORY = 11,
    ERAR_BAD_DATA = 12,     // a broken header or broken entry data
    ERAR_BAD_ARCHIVE = 13,  // not a RAR archive
    ERAR_EOPEN = 15,        // the archive file cannot be opened
    ERAR_UNKNOWN = 21,      // anything else, for instance an entry that cannot be written
};

// Open modes.
enum : unsigned { RAR_OM_LIST = 0, RAR_OM_EXTRACT = 1 };

// What to do with the current entry.
enum : int { RAR_SKIP = 0, RAR_EXTRACT = 2 };

// What the open is given and what it gives back.
struct RAROpenArchiveDataEx {
    const char* ArcName = nullptr;  // the archive's file name (local 8-bit)
    unsigned OpenMode = RAR_OM_LIST;
    unsigned OpenResult = ERAR_SUCCESS;  // set by the open
};

// The current entry, filled by RARReadHeader.
struct RARHeaderData {
    char FileName[1024] = {};  // stored path, '/' separated, cut to fit and zero-terminated
    long long UnpSize = 0;
};

struct RARArchive;
using RARHandle = RARArchive*;

// A handle and OpenResult 0 when the archive is open; otherwise nullptr and OpenResult
// ERAR_EOPEN, ERAR_BAD_ARCHIVE, ERAR_NO_MEMORY or ERAR_UNKNOWN, with nothing to close.
RARHandle RAROpenArchiveEx(RAROpenArchiveDataEx* data);

// ERAR_SUCCESS with the next entry's header, ERAR_END_ARCHIVE after the last entry,
// ERAR_BAD_DATA for a broken header.
int RARReadHeader(RARHandle archive, RARHeaderData* header);

// RAR_EXTRACT writes the current entry under its stored path below the current folder (an
// archive opened with RAR_OM_EXTRACT only); RAR_SKIP passes over it. Each entry is processed once.
// ERAR_SUCCESS, ERAR_BAD_DATA for broken entry data, ERAR_UNKNOWN when the entry cannot be written,
// would land outside the current folder or is a link leading outside it.
int RARProcessFile(RARHandle archive, int operation);

// Closes the archive and frees the handle. ERAR_SUCCESS.
int RARCloseArchive(RARHandle archive);
