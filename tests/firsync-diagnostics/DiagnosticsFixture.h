#pragma once

#include "SVardo.h"
#include "TestDatabase.h"

#include <QString>
#include <memory>
#include <optional>

// One CLITAB row. A missing number or code is stored as NULL.
struct CardHolder {
    std::optional<QString> Number;
    QString Surname;
    std::optional<qint64> Code;
    QString NumKd;
    int Kind = 1;
    QString FirstName = QStringLiteral("Иван");
    QString Patronymic = QStringLiteral("Петрович");
    QString Department = QStringLiteral("Склад");
};

// The main window started on a fresh access-control database with its tables (and an empty
// time-accounting database), as the program starts from Tarvel.INI next to the executable.
class DiagnosticsWindow {
public:
    DiagnosticsWindow();
    ~DiagnosticsWindow();

    TFSVardo& Window() { return *FWindow; }
    TOracleSession& Vardo() { return *FWindow->osVardo; }
    const TestDatabase& VardoDatabase() const { return FVardo; }

    void Execute(const QString& sql);
    void Insert(const CardHolder& holder);
    void ClearCards() { Execute(QStringLiteral("delete from CLITAB")); }

private:
    TestDatabase FVardo{QStringLiteral("vardo")};
    TestDatabase FUrv{QStringLiteral("urv")};
    std::unique_ptr<TFSVardo> FWindow;
    int FNextN = 1;
};
