#pragma once

#include <QString>

// The settings file Tarvel.INI, read and written one value at a time by the rules of Windows
// profile files: section and key names match without regard to case (Cyrillic included); a value
// read loses surrounding blanks and one pair of enclosing quotes and is cut to 2047 characters;
// a missing file, section or key gives the default. The file is Windows-1251 on disk.
// Nothing is cached: every read sees the file as it is now, every write reaches the disk at once.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);  // reads nothing

    QString FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    // Creates the file, section or key as needed and keeps every other line as it was. The file
    // is replaced through a temporary file in the same folder, so it is never left half written.
    // Raises Exception("Unable to write to " + full path) when it cannot be written, and likewise
    // refuses a value or name that would not stay on its own line (a line break, a "=" in the key,
    // a "]" in the section, an empty key); the file is then left as it was.
    void WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString FFileName;
};

// The settings file's full path: the folder of the running executable followed by "Tarvel.INI".
QString SettingsFilePath();
