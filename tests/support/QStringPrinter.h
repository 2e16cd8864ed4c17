#pragma once

#include <QDateTime>
#include <QString>
#include <ostream>

// Test failures show texts as text (found by GoogleTest through the argument's namespace).
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Dates with their spec, so that a wall-clock value and a local one that differ show why.
inline void PrintTo(const QDateTime& value, std::ostream* out)
{
    *out << value.date().toString(Qt::ISODate).toStdString() << ' ' << value.time().toString(Qt::ISODateWithMs).toStdString()
         << (value.timeSpec() == Qt::UTC ? " (wall clock)" : " (local)") << (value.isValid() ? "" : " invalid");
}
