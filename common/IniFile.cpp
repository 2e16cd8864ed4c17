#include "IniFile.h"

#include "Cp1251.h"
#include "Exception.h"
#include "IntegerText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace {

constexpr int kMaxValueLength = 2047;

// One line of the file as it is on disk. Lines we do not change are written back byte for byte,
// so comments, odd spacing and even bytes the code page does not define survive a write.
struct RawLine {
    QByteArray text;  // without its line break
    QByteArray end;   // "\r\n", "\n" or empty for a last line without a break
};

using Lines = std::vector<RawLine>;

Lines SplitLines(const QByteArray& contents)
{
    Lines lines;
    qsizetype start = 0;
    while (start < contents.size()) {
        const qsizetype newline = contents.indexOf('\n', start);
        if (newline < 0) {
            lines.push_back({contents.mid(start), QByteArray()});
            break;
        }
        const bool crlf = newline > start && contents.at(newline - 1) == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines.push_back({contents.mid(start, textEnd - start), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        start = newline + 1;
    }
    return lines;
}

QByteArray JoinLines(const Lines& lines)
{
    QByteArray contents;
    for (const RawLine& line : lines)
        contents += line.text + line.end;
    return contents;
}

// New lines follow the file's own breaks; a new file gets the Windows ones.
QByteArray LineBreakOf(const Lines& lines)
{
    for (const RawLine& line : lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

std::optional<QString> SectionNameOf(const RawLine& line)
{
    const QString text = FromCp1251(line.text).trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    return text.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

std::optional<QString> KeyNameOf(const RawLine& line)
{
    const qsizetype equals = line.text.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return FromCp1251(line.text.left(equals)).trimmed();
}

bool SameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Where one section lies: its header line and the line after its last line.
struct SectionRange {
    size_t header;
    size_t end;
};

std::optional<SectionRange> FindSection(const Lines& lines, const QString& section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionNameOf(lines[i]);
        if (!name || !SameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionNameOf(lines[end]))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const Lines& lines, const SectionRange& range, const QString& key)
{
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const std::optional<QString> name = KeyNameOf(lines[i]);
        if (name && SameName(*name, key))
            return i;
    }
    return std::nullopt;
}

QString StoredValue(const RawLine& line)
{
    QString value = FromCp1251(line.text.mid(line.text.indexOf('=') + 1)).trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

// A name or value that would split into several lines, or be taken for a section header or
// another key, cannot be stored faithfully; such a write is refused rather than made wrong.
bool CanBeStored(const QString& section, const QString& key, const QString& value)
{
    const auto hasLineBreak = [](const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    if (section.contains(QLatin1Char(']')) || key.trimmed().isEmpty())
        return false;
    return !key.contains(QLatin1Char('=')) && !key.trimmed().startsWith(QLatin1Char('['));
}

void StoreValue(Lines& lines, const QString& section, const QString& key, const QString& value)
{
    const QByteArray lineBreak = LineBreakOf(lines);
    const QByteArray keyLine = ToCp1251(key) + '=' + ToCp1251(value);
    if (!lines.empty() && lines.back().end.isEmpty())
        lines.back().end = lineBreak;

    const std::optional<SectionRange> range = FindSection(lines, section);
    if (!range) {
        lines.push_back({'[' + ToCp1251(section) + ']', lineBreak});
        lines.push_back({keyLine, lineBreak});
        return;
    }
    if (const std::optional<size_t> found = FindKey(lines, *range, key)) {
        // Only the value changes; the key keeps its spelling and spacing in the file.
        RawLine& line = lines[*found];
        line.text = line.text.left(line.text.indexOf('=') + 1) + ToCp1251(value);
        return;
    }
    // A new key goes after the section's last non-blank line, so blank separators stay in place.
    size_t insertAt = range->end;
    while (insertAt > range->header + 1 && lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    lines.insert(lines.begin() + insertAt, RawLine{keyLine, lineBreak});
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    const Lines lines = SplitLines(file.readAll());
    const std::optional<SectionRange> range = FindSection(lines, section);
    if (!range)
        return defaultValue;
    const std::optional<size_t> found = FindKey(lines, *range, key);
    return found ? StoredValue(lines[*found]) : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return ReadInt32(ReadString(section, key, QString())).value_or(defaultValue);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString fullPath = QFileInfo(FFileName).absoluteFilePath();
    const Exception failure(QStringLiteral("Unable to write to ") + fullPath);
    if (!CanBeStored(section, key, value))
        throw failure;

    // A file that exists but cannot be read must not be replaced by one holding only this key.
    Lines lines;
    QFile current(FFileName);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            throw failure;
        lines = SplitLines(current.readAll());
        current.close();
    }
    StoreValue(lines, section, key, value);

    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw failure;
    // The flush comes first: commit() would put a file in place whose buffered bytes reached the
    // disk only in part (a full disk, a file-size limit), and the earlier file would be lost.
    const QByteArray contents = JoinLines(lines);
    if (file.write(contents) != contents.size() || !file.flush() || !file.commit())
        throw failure;
}

QString SettingsFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvel.INI");
}
