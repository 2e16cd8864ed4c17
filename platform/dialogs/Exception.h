#pragma once

#include <QString>
#include <stdexcept>

// Base of every error the programs raise themselves; the text is what the standard error box shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// The silent exception: cancels the operation under way without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// What a box says for an error that carries no text of its own.
inline QString UnknownErrorText() { return QStringLiteral("Unknown error: no message was given"); }

// Text of any exception as the standard error box shows it; never empty, so that no box is blank.
inline QString ExceptionText(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    return text.trimmed().isEmpty() ? UnknownErrorText() : text;
}
