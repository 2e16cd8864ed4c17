#pragma once

#include <QString>

// Scrambled passwords as stored in the settings file: each Windows-1251 byte XOR the next
// character of the 12-character build-time key (cycled), written as two lower-case hex digits.
QString XorEncode(const QString& password);
QString XorDecode(const QString& scrambled);
