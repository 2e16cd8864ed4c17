#pragma once

#include <QString>

// The user-type list: empty, or integer codes (an optional minus and digits) separated by single
// commas, blanks allowed around a code. Only such a text may ever enter a statement.
bool IsAcceptedTypeList(const QString& list);

// The list as the selections use it: "CLI_KIND in (<list>)", or "CLI_KIND > 0" when it is empty.
// Raises Exception for a list that is not accepted, so nothing else can reach a statement's text.
QString TypeListCondition(const QString& list);
