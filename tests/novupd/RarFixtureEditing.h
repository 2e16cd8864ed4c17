#pragma once

#include <QByteArray>

// Edits of a sound RAR5 archive for the cases no real archive shows. Each returns the edited copy,
// or an empty array when the archive does not hold what the edit needs.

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
