// Phases 1 to 3: user types, departments and jobs.

#include "TransferFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own TransferWorld.
class ReferenceLists : public ::testing::Test {
protected:
    TransferWorld World;
};

// The transfer runs twice, so the result also shows that a repeated transfer changes nothing
// further.
TEST_F(ReferenceLists, UserTypesAreInsertedAndUpdatedOnlyWhenTheirTextDiffers)
{
    World.AddUserType(World.Vardo(), 1, QStringLiteral("Сотрудник"));
    World.AddUserType(World.Vardo(), 2, QStringLiteral("Гость"));
    World.AddUserType(World.Vardo(), 3, QStringLiteral("Охрана"));
    World.AddUserType(World.Vardo(), 4, QStringLiteral("Уволенные"));
    World.AddUserType(World.Urv(), 1, QStringLiteral("сотрудник"));  // differs in letter case: updated
    World.AddUserType(World.Urv(), 2, QStringLiteral("Гость  "));    // differs in trailing blanks: kept
    World.AddUserType(World.Urv(), 9, QStringLiteral("Только УРВ"));  // nothing is deleted

    World.RunTransfer();
    World.RunTransfer();

    // The appended '#' makes trailing blanks visible. Type 2 keeps its two blanks, so a difference
    // only in trailing blanks does not count as a change, while type 1's case difference does.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select CLI_KIND, KIND_OPIS || '#' from CLITYPES order by CLI_KIND")),
              (QStringList{"1|Сотрудник#", "2|Гость  #", "3|Охрана#", "4|Уволенные#", "9|Только УРВ#"}));
    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
}

// TypeList is the text written into the global TypeList before the run. Departments holds the
// expected NAIM_K|NAIM_D rows in NAIM_K order.
struct DepartmentCase {
    const char* Name;
    const char* TypeList;
    QStringList Departments;
};

// A case shows as its name in the test list and in failures.
void PrintTo(const DepartmentCase& c, std::ostream* out) { *out << c.Name; }

class DepartmentsByTypeList : public ReferenceLists, public ::testing::WithParamInterface<DepartmentCase> {};

// Five card records have kinds 1, 2, 4, 0 and -1, each with its own department and job named after
// its kind.
TEST_P(DepartmentsByTypeList, DepartmentsFollowTheListJobsComeFromEveryType)
{
    const int kinds[] = {1, 2, 4, 0, -1};
    for (int i = 0; i < 5; ++i)
        World.AddCardRecord({i + 1, QString::number(100 + i), QStringLiteral("N%1").arg(i), QStringLiteral("Фамилия"), kinds[i],
                             QStringLiteral("Цех %1").arg(kinds[i]), QStringLiteral("Должность %1").arg(kinds[i])});
    // The global TypeList is read by the transfer, so it must be set before RunTransfer.
    TypeList = QString::fromUtf8(GetParam().TypeList);

    World.RunTransfer();

    // With "1,4", only kinds 1 and 4 give departments. The empty list gives kinds 1, 2 and 4 but
    // still not 0 or -1.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NAIM_K, NAIM_D from DEPARTM order by NAIM_K")),
              GetParam().Departments);
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NAIM_K from JOBS order by NAIM_K")),
              (QStringList{"Должность -1", "Должность 0", "Должность 1", "Должность 2", "Должность 4"}));
    // One sequence gives both kinds of code.
    EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select count(*) from (select CODE from DEPARTM union "
                                                               "select CODE from JOBS) c")),
              QString::number(GetParam().Departments.size() + 5));
}

// The last argument names each instance after its case, for example
// Lists/DepartmentsByTypeList/Empty.
INSTANTIATE_TEST_SUITE_P(
    Lists, DepartmentsByTypeList,
    ::testing::Values(DepartmentCase{"OneAndFour", "1,4", {"Цех 1|Цех 1", "Цех 4|Цех 4"}},
                      DepartmentCase{"Empty", "", {"Цех 1|Цех 1", "Цех 2|Цех 2", "Цех 4|Цех 4"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ReferenceLists, NamesAreKeyedByTheirFirst64CharactersExactly)
{
    // The access-control department column is widened here, so that a name of 70 characters fits.
    ExecSql(World.Vardo(), QStringLiteral("alter table CLITAB alter column DEPAR type varchar(100)"));
    // Sixty-four copies of one letter plus a six-character tail make 70 characters. NAIM_K keeps
    // just the 64 copies, while NAIM_D keeps the whole name.
    const QString longName = QString(64, QChar(0x0414)) + QStringLiteral("хвост!");
    const QString names[] = {QStringLiteral("Склад"), QStringLiteral("Склад  "), QStringLiteral("Офис"),
                             QStringLiteral("офис"), longName};
    for (int i = 0; i < 5; ++i)
        World.AddCardRecord({i + 1, QString::number(100 + i), QStringLiteral("N%1").arg(i), QStringLiteral("Фамилия"), 1,
                             names[i], QStringLiteral("Инженер")});
    // Existing row 900 is matched by the exact name Офис and keeps its old NAIM_D. The lower-case
    // офис becomes a row of its own.
    ExecSql(World.Urv(), QStringLiteral("insert into DEPARTM (CODE, NAIM_K, NAIM_D) values (900, 'Офис', 'Старое имя')"));
    ExecSql(World.Urv(), QStringLiteral("insert into JOBS (CODE, NAIM_K, NAIM_D) values (901, 'Инженер', 'Инженер')"));

    World.RunTransfer();
    // This snapshot after the first run is compared with the table after the second run.
    const QStringList afterFirst = SqlRows(World.Urv(), QStringLiteral("select CODE, NAIM_K || '#', NAIM_D || '#' from DEPARTM order by CODE"));
    World.RunTransfer();

    QStringList keys;
    for (const QString& row : SqlRows(World.Urv(), QStringLiteral("select NAIM_K || '#', NAIM_D || '#' from DEPARTM order by NAIM_D, CODE")))
        keys << row;
    // Склад and Склад with blanks each give their own row, and both read back as Склад in both
    // columns.
    EXPECT_EQ(keys, (QStringList{QString(64, QChar(0x0414)) + QStringLiteral("#|") + longName + QStringLiteral("#"),
                                 "Склад#|Склад#", "Склад#|Склад#", "Офис#|Старое имя#", "офис#|офис#"}));
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select CODE, NAIM_K || '#', NAIM_D || '#' from DEPARTM order by CODE")),
              afterFirst);  // the second run inserted nothing
    // Existing job 901 already carries the name Инженер, so no job is added.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select CODE from JOBS")), QStringList{"901"});
}

} // namespace
