/*
 * Loads a reproducible sample into the access-control tables: the user types, the requested number
 * of card records built by MakeCardHolders, and the requested number of log events, then commits
 * once. The records and the events each draw from a Generator started at the same fixed seed, so
 * every run on any machine inserts the same rows. A block of ten records carries planted faults
 * for the diagnostics to find.
 */
#include "SampleData.h"

#include "OracleQuery.h"
#include "OracleSession.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

namespace {

const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");

struct UserType {
    int Kind;
    const char* Description;
    const char* Indication;
};

const UserType kUserTypes[] = {
    {1, "Сотрудник", "0"},
    {2, "Посетитель", "1"},
    {3, "Гость", "1"},
    {4, "Уволенный", "0"},
    {5, "Подрядчик", "1"},
};

const char* const kSurnames[] = {"Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев",
    "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов",
    "Егоров", "Павлов", "Козлов", "Степанов"};
const char* const kFirstNames[] = {"Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Максим", "Евгений",
    "Иван", "Михаил", "Николай", "Павел", "Олег", "Юрий", "Виктор", "Игорь"};
const char* const kPatronymics[] = {"Александрович", "Сергеевич", "Дмитриевич", "Андреевич", "Иванович",
    "Петрович", "Николаевич", "Владимирович", "Викторович", "Михайлович"};
const char* const kDepartments[] = {"Бухгалтерия", "Отдел кадров", "Цех №1", "Цех №2", "Склад", "Охрана",
    "ИТ-отдел", "Администрация", "Транспортный участок", "Лаборатория"};
const char* const kJobs[] = {"Бухгалтер", "Инженер", "Слесарь", "Кладовщик", "Охранник", "Программист",
    "Директор", "Водитель", "Лаборант", "Менеджер"};

// Element count of a built-in array, taken from its type at compile time.
template <class T, int N>
constexpr int Count(T (&)[N]) { return N; }

// A small linear congruential generator: the sample must be the same on every machine.
class Generator {
public:
    // Advances the 64-bit state with unsigned wrap-around and keeps bits 33 to 63 before reducing
    // modulo bound, which must be positive; the result lies in [0, bound).
    int Next(int bound)
    {
        FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((FState >> 33) % static_cast<quint64>(bound));
    }

private:
    // The fixed seed; each Generator starts from it, so two generators yield the same sequence.
    quint64 FState = 20040101;
};

// One CLITAB row; a free or lost card record keeps only N, Code, Hex and Surname, with Number and
// the other names left empty.
struct CardHolder {
    int N = 0;
    qint64 Code = 0;
    QString Number;
    QString Hex;
    QString Surname, FirstName, Patronymic;
    int Kind = 1;
    QString Department, Job;
};

int KindFor(Generator& random)
{
    // Cumulative thresholds over 0 to 99: kind 1 takes 70 rolls, kind 2 eight, kind 3 five, kind 4
    // ten and kind 5 the last seven.
    const int roll = random.Next(100);
    if (roll < 70) return 1;
    if (roll < 78) return 2;
    if (roll < 83) return 3;
    if (roll < 93) return 4;
    return 5;
}

QVector<CardHolder> MakeCardHolders(int count)
{
    Generator random;
    QVector<CardHolder> holders;
    for (int i = 1; i <= count; ++i) {
        CardHolder h;
        h.N = i;
        // Codes step by 37 from a million: record 1 gets 1000037, hex F4265.
        h.Code = 1000000 + 37LL * i;
        h.Hex = QString::number(h.Code, 16).toUpper();
        // Multiples of 41 become free cards and other multiples of 59 lost ones; 41 wins when both
        // divide, and such a record draws no random numbers, so it does not shift the names of
        // later records.
        if (i % 41 == 0 || i % 59 == 0) {
            // A card record that holds nobody.
            h.Surname = i % 41 == 0 ? kFreeCard : kLostCard;
            h.Kind = 1;
            holders.append(h);
            continue;
        }
        h.Number = QString::number(1000 + i);
        h.Surname = QString::fromUtf8(kSurnames[random.Next(Count(kSurnames))]);
        h.FirstName = QString::fromUtf8(kFirstNames[random.Next(Count(kFirstNames))]);
        h.Patronymic = QString::fromUtf8(kPatronymics[random.Next(Count(kPatronymics))]);
        h.Kind = KindFor(random);
        h.Department = QString::fromUtf8(kDepartments[random.Next(Count(kDepartments))]);
        h.Job = QString::fromUtf8(kJobs[random.Next(Count(kJobs))]);
        holders.append(h);
    }
    // Faults for the diagnostics to find, all on people of type 1.
    if (holders.size() >= 40) {
        // Indices 10 to 19 are records 11 to 20, all people because none is a multiple of 41 or
        // 59; they are forced to kind 1 after generation, and the guard of 40 keeps every index
        // used here in range.
        for (int i = 10; i < 20; ++i)
            holders[i].Kind = 1;
        holders[10].Number = QStringLiteral("0") + holders[11].Number;  // 01012 and 1012: one number
        holders[13].Number = holders[12].Number;                        // the same number twice
        holders[15].Number.clear();                                     // no personnel number
        holders[16].Number = QStringLiteral("12А");                      // not an integer
        holders[17].Number = QStringLiteral("7-15");                     // not an integer
        holders[19].Code = holders[18].Code;                            // one card on two records
        holders[19].Hex = holders[18].Hex;
    }
    return holders;
}

// Sets the text before declaring variables; each query here is prepared once and then executed per
// row with new values.
void Prepare(TOracleQuery& query, const QStringList& sql, const QVector<QPair<QString, TVariableType>>& variables)
{
    query.SQL = sql;
    for (const auto& v : variables)
        query.DeclareVariable(v.first, v.second);
}

} // namespace

void LoadSampleData(TOracleSession& vardo, const SampleSize& size)
{
    TOracleQuery insType(nullptr, &vardo);
    Prepare(insType,
        {QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (:pkind, :popis, :pind)")},
        {{QStringLiteral("pkind"), otInteger}, {QStringLiteral("popis"), otString}, {QStringLiteral("pind"), otString}});
    for (const UserType& t : kUserTypes) {
        insType.SetVariable(QStringLiteral("pkind"), t.Kind);
        insType.SetVariable(QStringLiteral("popis"), QString::fromUtf8(t.Description));
        insType.SetVariable(QStringLiteral("pind"), QString::fromUtf8(t.Indication));
        insType.Execute();
    }

    TOracleQuery insHolder(nullptr, &vardo);
    Prepare(insHolder,
        {QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR, JOB)"),
         QStringLiteral("values (:pn, :pcode, :pnumber, :phex, :pf, :ps, :pm, :pkind, :pdep, :pjob)")},
        {{QStringLiteral("pn"), otInteger}, {QStringLiteral("pcode"), otInteger}, {QStringLiteral("pnumber"), otString},
         {QStringLiteral("phex"), otString}, {QStringLiteral("pf"), otString}, {QStringLiteral("ps"), otString},
         {QStringLiteral("pm"), otString}, {QStringLiteral("pkind"), otInteger}, {QStringLiteral("pdep"), otString},
         {QStringLiteral("pjob"), otString}});
    // The events below pick their card holders from these records.
    const QVector<CardHolder> holders = MakeCardHolders(size.CardHolders);
    for (const CardHolder& h : holders) {
        insHolder.SetVariable(QStringLiteral("pn"), h.N);
        insHolder.SetVariable(QStringLiteral("pcode"), h.Code);
        insHolder.SetVariable(QStringLiteral("pnumber"), h.Number);
        insHolder.SetVariable(QStringLiteral("phex"), h.Hex);
        insHolder.SetVariable(QStringLiteral("pf"), h.Surname);
        insHolder.SetVariable(QStringLiteral("ps"), h.FirstName);
        insHolder.SetVariable(QStringLiteral("pm"), h.Patronymic);
        insHolder.SetVariable(QStringLiteral("pkind"), h.Kind);
        insHolder.SetVariable(QStringLiteral("pdep"), h.Department);
        insHolder.SetVariable(QStringLiteral("pjob"), h.Job);
        insHolder.Execute();
    }

    TOracleQuery insEvent(nullptr, &vardo);
    Prepare(insEvent,
        {QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) values (:pn, :pdt, :pev, :pobj, :pcli)")},
        {{QStringLiteral("pn"), otInteger}, {QStringLiteral("pdt"), otDate}, {QStringLiteral("pev"), otInteger},
         {QStringLiteral("pobj"), otInteger}, {QStringLiteral("pcli"), otInteger}});
    // Repeats weight the draw: 7 and 8 each appear three times in ten entries.
    static const int kEventKinds[] = {7, 8, 7, 8, 1, 2, 3, 7, 8, 5};
    // A fresh generator, so the event sequence does not depend on how many card records were made.
    Generator random;
    const QDateTime start(QDate(2026, 11, 2), QTime(7, 0));
    for (int n = 1; n <= size.LogEvents; ++n) {
        insEvent.SetVariable(QStringLiteral("pn"), n);
        // One event a minute plus under 50 seconds of jitter, so the times rise strictly with n.
        insEvent.SetVariable(QStringLiteral("pdt"), start.addSecs(60LL * n + random.Next(50)));
        insEvent.SetVariable(QStringLiteral("pev"), kEventKinds[random.Next(Count(kEventKinds))]);
        // Object numbers run from 1 to 4.
        insEvent.SetVariable(QStringLiteral("pobj"), 1 + random.Next(4));
        // The empty check avoids Next(0), a modulo by zero; the chosen holder may be a free or
        // lost card record.
        insEvent.SetVariable(QStringLiteral("pcli"), holders.isEmpty() ? 0 : holders[random.Next(holders.size())].N);
        insEvent.Execute();
    }
    // Rows are committed together once every insert has run.
    vardo.Commit();
}
