/*
 * Writes one logon section as three separate WriteString calls, each rewriting the file; only the
 * password is scrambled first.
 */
#include "LogonSettings.h"

#include "IniFile.h"
#include "Scrambler.h"

void WriteLogonSection(TIniFile& ini, const QString& section, const QString& database, const QString& user,
                       const QString& password)
{
    ini.WriteString(section, QStringLiteral("Database"), database);
    ini.WriteString(section, QStringLiteral("UserName"), user);
    ini.WriteString(section, QStringLiteral("Password"), XorEncode(password));
}
