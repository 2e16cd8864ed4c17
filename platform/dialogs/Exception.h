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

// Text of any exception as the standard error box shows it.
inline QString ExceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }
