#pragma once

#include <QString>

class TIniFile;

// Writes one logon section whole, as the connection dialog does: Database, UserName, and the
// password scrambled.
void WriteLogonSection(TIniFile& ini, const QString& section, const QString& database, const QString& user,
                       const QString& password);
