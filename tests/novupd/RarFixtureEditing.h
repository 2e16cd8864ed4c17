#pragma once

#include <QByteArray>

// A copy of a RAR5 archive whose entry stored under `from` is stored under `to` (same length)
// instead, with the checksum of that entry's header put right, so the archive reads as sound.
// Empty when `from` is not found or its lengths differ.
QByteArray RenameRar5Entry(const QByteArray& archive, const QByteArray& from, const QByteArray& to);
