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

// The Unix entry with the given 0-based index keeps the permissions of its mode but loses the
// file-type bits, with its header's checksum put right: the archive still reads as sound, but
// nothing in it says any more that the entry is a regular file.
QByteArray ClearRar5EntryFileType(const QByteArray& archive, int entry);

// The middle byte of the packed data of the entry with the given 0-based index is inverted; the
// headers stay sound.
QByteArray DamageRar5EntryData(const QByteArray& archive, int entry);

// What a link entry is.
enum class Rar5Link { Symbolic, Hard };

// The entry with the given 0-based index becomes a link to `target` as the RAR tool stores one: a
// symbolic link, or a hard link to another entry's path, with no data of its own. Its header is
// written anew with its size and checksum put right, so the archive still reads as sound. The
// target is under 128 bytes: libarchive takes its length to fill one byte.
QByteArray LinkRar5Entry(const QByteArray& archive, int entry, Rar5Link kind, const QByteArray& target);
