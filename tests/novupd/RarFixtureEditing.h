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
