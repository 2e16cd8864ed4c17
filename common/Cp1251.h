#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the code page of the settings file, of the scrambled passwords' bytes and of the
// error report: the one place where text crosses into it and back. A character that the code page
// cannot hold is written as "?"; every byte reads back as a character, so bytes round-trip.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

// The first character of the text that the code page cannot hold (a character beyond the basic
// plane counts as one), or an empty text when it holds them all: such a text would not survive a
// trip through the settings file.
QString CharacterOutsideCp1251(const QString& text);
