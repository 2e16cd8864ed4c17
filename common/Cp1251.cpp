#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

constexpr const char* kCodePage = "windows-1251";

// Qt finds the code page through ICU; a Qt built without it cannot run these programs at all.
template <typename Converter>
Converter Cp1251Converter()
{
    // Stateless: a lone surrogate at the end of the text is an error, not input held back.
    Converter converter(kCodePage, QStringConverter::Flag::Stateless);
    if (!converter.isValid())
        qFatal("This Qt build has no Windows-1251 converter");
    return converter;
}

// The code point that begins at the position: a surrogate pair is one, a lone surrogate too.
QStringView CodePointAt(const QString& text, qsizetype i)
{
    const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()
                              && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return QStringView(text).mid(i, length);
}

// The code point's byte, or nothing when the code page has no such character.
std::optional<QByteArray> EncodeCodePoint(QStringView point)
{
    QStringEncoder encoder = Cp1251Converter<QStringEncoder>();
    const QByteArray bytes = encoder(point);
    return encoder.hasError() ? std::nullopt : std::optional<QByteArray>(bytes);
}

// The converter substitutes its own control character for what it cannot map; we want "?"
// instead, so a failed run is redone one code point at a time.
QByteArray EncodeEachCodePoint(const QString& text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QStringView point = CodePointAt(text, i);
        result += EncodeCodePoint(point).value_or(QByteArray("?"));
        i += point.size();
    }
    return result;
}

} // namespace

QByteArray ToCp1251(const QString& text)
{
    QStringEncoder encoder = Cp1251Converter<QStringEncoder>();
    const QByteArray bytes = encoder(text);
    return encoder.hasError() ? EncodeEachCodePoint(text) : bytes;
}

QString FromCp1251(const QByteArray& bytes)
{
    QStringDecoder decoder = Cp1251Converter<QStringDecoder>();
    return decoder(bytes);
}

QString CharacterOutsideCp1251(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const QStringView point = CodePointAt(text, i);
        if (!EncodeCodePoint(point))
            return point.toString();
        i += point.size();
    }
    return QString();
}
