#pragma once

#include <QByteArray>
#include <QList>

// Edits of a sound RAR archive for the cases no real archive shows. Each returns the edited copy,
// or an empty array when the archive does not hold what the edit needs. Unless they say otherwise,
// they take a RAR5 archive and name an entry by its 0-based index.

// The entry stored under `from` is stored under `to` (same length) instead, with its header's
// checksum put right, so the archive still reads as sound.
QByteArray RenameRar5Entry(const QByteArray& archive, const QByteArray& from, const QByteArray& to);

// The archive without any entries: signature, main header and end of archive only.
QByteArray StripRar5Entries(const QByteArray& archive);

// The header of the entry with the given 0-based index gets a wrong checksum.
QByteArray BreakRar5EntryHeader(const QByteArray& archive, int entry);

// The Unix entry with the given 0-based index keeps the permissions of its mode but gets the
// file-type bits of `fileType` (0170000 and below: 0 for none, 0120000 for a symbolic link), with
// its header's checksum put right: the archive still reads as sound.
QByteArray SetRar5EntryFileType(const QByteArray& archive, int entry, quint64 fileType);

// The entry with the given 0-based index keeps its CRC32 of the data only when `crc32`, and gets
// a BLAKE2sp hash of them when one (32 bytes) is given, with its header's checksum put right.
QByteArray SetRar5EntryChecksums(const QByteArray& archive, int entry, bool crc32, const QByteArray& blake2sp);

// The entry's header keeps the CRC32 of the data it holds as they are stored, with its header's
// checksum put right: damaged stored data then pass for sound ones.
QByteArray MatchRar5EntryCrcToData(const QByteArray& archive, int entry);

// The entry's header marks it a folder, whatever its mode says, with its header's checksum put
// right.
QByteArray MarkRar5EntryFolder(const QByteArray& archive, int entry);

// The entry's extra area is `extra`, taken as it is, with its header's size and checksum put right.
QByteArray SetRar5EntryExtraArea(const QByteArray& archive, int entry, const QByteArray& extra);

// Before the entry, a block of a type RAR5 does not define, marked to be skipped where unknown,
// whose body is the block of the same entry in `nested` (header and data), with its checksum put
// right.
QByteArray NestRar5EntryInUnknownBlock(const QByteArray& archive, int entry, const QByteArray& nested);

// Before the entry, a service block named `name` (such as "RR", a recovery record, or "CMT", a
// comment) with `data` stored in its data area.
QByteArray InsertRar5ServiceBlock(const QByteArray& archive, int entry, const QByteArray& name, const QByteArray& data);

// RAR 1.5-4.x archives, their entries named by their stored path ('\' on Windows).

// The entry's attributes (its mode where the archive was made on Unix) are `attributes`, with its
// header's checksum put right.
QByteArray SetRar4EntryAttributes(const QByteArray& archive, const QByteArray& name, quint32 attributes);

// The lowest bit of the first byte of the entry's data, as stored, is changed; the headers stay
// sound.
QByteArray DamageRar4EntryData(const QByteArray& archive, const QByteArray& name);

// As MatchRar5EntryCrcToData, for a RAR 4 entry.
QByteArray MatchRar4EntryCrcToData(const QByteArray& archive, const QByteArray& name);

// The main header gets flag 0x8000 and an added size of `size` bytes after it, which the format
// gives other blocks only; its checksum put right.
QByteArray AddRar4MainHeaderSize(const QByteArray& archive, quint32 size);

// Before the entry, a service block (RAR 3 and later) named `name` with `data` stored after it.
QByteArray InsertRar4ServiceBlock(const QByteArray& archive, const QByteArray& before, const QByteArray& name,
                                  const QByteArray& data);

// Stored (uncompressed) data, in an archive of either format: the lowest bit of the first byte of
// `data` is changed where `data` is found, once and only once, in the archive. The headers stay
// sound.
QByteArray DamageStoredData(const QByteArray& archive, const QByteArray& data);

// The middle byte of the packed data of the entry with the given 0-based index is inverted; the
// headers stay sound.
QByteArray DamageRar5EntryData(const QByteArray& archive, int entry);

// What a redirection record makes of an entry: its type in the record.
enum class Rar5Link : quint64 { Symbolic = 1, Junction = 3, Hard = 4, FileCopy = 5, Unknown = 9 };

// The entry with the given 0-based index becomes a link to `target` as the RAR tool stores one: a
// symbolic link, a hard link to another entry's path or another kind of redirection, with no data
// of its own. Its header is written anew with its size and checksum put right, so the archive
// still reads as sound. The target is under 128 bytes: libarchive takes its length to fill one
// byte.
QByteArray LinkRar5Entry(const QByteArray& archive, int entry, Rar5Link kind, const QByteArray& target);

// Whether every file header of the archive keeps a checksum of its data: a RAR 4 one always does,
// a RAR5 one may keep neither a CRC32 nor a BLAKE2sp hash.
bool KeepsEveryChecksum(const QByteArray& archive);

// The block headers of an archive of either format, from the signature on (which counts as a
// header of RAR 4): where each starts and how long it is, its checksum included.
struct BlockHeader {
    qsizetype At = 0;
    qsizetype Size = 0;
    bool Rar5 = false;
};
QList<BlockHeader> BlockHeaders(const QByteArray& archive);

// The byte at `at`, within `header`, set to `value`, and the header's checksum put right over
// the header as its size field now gives it, as far as the archive goes.
QByteArray SetHeaderByte(const QByteArray& archive, const BlockHeader& header, qsizetype at, char value);
