#include "RarFixtureEditing.h"

namespace {

quint32 Crc32(const char* data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

quint32 LittleEndian32(const char* data)
{
    return quint32(quint8(data[0])) | quint32(quint8(data[1])) << 8 | quint32(quint8(data[2])) << 16
        | quint32(quint8(data[3])) << 24;
}

// A RAR5 header: CRC32 (4 bytes, little endian) of what follows it, the header's size as a
// variable-length integer (7 bits a byte, low first), then that many bytes. Returns the number of
// bytes the CRC covers, or 0 when no header of that form starts at `at`.
qsizetype CoveredLength(const QByteArray& archive, qsizetype at)
{
    quint64 size = 0;
    qsizetype p = at + 4;
    for (int shift = 0; p < archive.size() && shift < 64; shift += 7) {
        const quint8 byte = quint8(archive[p++]);
        size |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return p + qsizetype(size) <= archive.size() ? p - (at + 4) + qsizetype(size) : 0;
    }
    return 0;
}

} // namespace

QByteArray RenameRar5Entry(const QByteArray& archive, const QByteArray& from, const QByteArray& to)
{
    const qsizetype name = archive.indexOf(from);
    if (name < 0 || from.size() != to.size())
        return {};
    // The entry's header is the one that holds the name and whose stored CRC matches its bytes.
    for (qsizetype at = 8; at + 4 < name; ++at) {
        const qsizetype covered = CoveredLength(archive, at);
        if (covered == 0 || at + 4 + covered < name + from.size()
            || Crc32(archive.constData() + at + 4, covered) != LittleEndian32(archive.constData() + at))
            continue;
        QByteArray changed = archive;
        changed.replace(name, to.size(), to);
        const quint32 crc = Crc32(changed.constData() + at + 4, covered);
        for (int i = 0; i < 4; ++i)
            changed[at + i] = char(crc >> (8 * i));
        return changed;
    }
    return {};
}
