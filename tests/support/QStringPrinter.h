#pragma once

#include <QString>
#include <ostream>

// Test failures show texts as text (found by GoogleTest through the argument's namespace).
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
