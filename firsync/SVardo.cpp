#include "SVardo.h"

#include "CParam.h"
#include "Dialogs.h"
#include "Help.h"
#include "IniFile.h"
#include "MDm.h"
#include "Param.h"
#include "Scrambler.h"
#include "TypeList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QVBoxLayout>

TFSVardo* FSVardo = nullptr;
QString IniPath;
std::unique_ptr<TIniFile> IniFile;
QString TypeList;

TFSVardo::TFSVardo(QWidget* parent) : QWidget(parent)
{
    osVardo = new TOracleSession(this);
    osURV = new TOracleSession(this);
    CreateControls();
    QUvol = new TOracleDataSet(this, osVardo);
    QUvol->SQL << QStringLiteral("select CLI_KIND, KIND_OPIS from CLITYPES") << QStringLiteral("order by CLI_KIND");
    CreateScriptComponents();
    CreateTransferComponents();
    CreateDiagnosticsComponents();
    Guarded([this] { FormCreate(); });
}

TFSVardo::~TFSVardo() = default;

namespace {

// What differs between the logons of the two sessions.
struct LogonTexts {
    QString DefaultUser;
    QString DialogError;  // shown in the connection dialog
    QString FinalError;   // shown when the retry fails too
};

LogonTexts LogonTextsOf(const QString& section)
{
    if (section == QLatin1String("LoginV"))
        return {QStringLiteral("vardo"),
                QStringLiteral("Нет соединения с БД \"Вардо\"!  Укажите параметры подключения:"),
                QStringLiteral("Нет соединения с БД \"Вардо\"!")};
    return {QStringLiteral("urv"),
            QStringLiteral("Нет соединения с БД \"УРВ\"!  Укажите параметры подключения:"),
            QStringLiteral("Нет соединения с БД \"УРВ\"!")};
}

// Logs the session on with the given values; false (never an exception) when it fails.
bool TryLogOn(TOracleSession& session, const QString& database, const QString& user, const QString& password)
{
    session.LogonDatabase = database;
    session.LogonUsername = user;
    session.LogonPassword = password;
    try {
        session.LogOn();
        return true;
    } catch (const std::exception&) {
        return false;  // whatever the reason, the user is asked for the parameters
    }
}

void SetBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

template <class Handler>
void ConnectClick(QPushButton* button, Handler handler)
{
    QObject::connect(button, &QPushButton::clicked, button, [handler] { Guarded(handler); });
}

QPushButton* NewButton(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    return button;
}

QLabel* NewLabel(QWidget* parent, const QString& caption, const QPoint& position)
{
    auto* label = new QLabel(caption, parent);
    SetBold(label, false);
    label->move(position);
    label->adjustSize();
    return label;
}

// Qt draws a bar whose range is 0 to 0 as a "busy" animation; this one stays empty, as a bar of a
// step with nothing to do should.
class TProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    // Qt formats the percentage through the locale at every step, to see whether the bar needs a
    // repaint; a bar that shows no text has nothing to format. The phases step it once per row.
    QString text() const override { return isTextVisible() ? QProgressBar::text() : QString(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (maximum() != minimum()) {
            QProgressBar::paintEvent(event);
            return;
        }
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        option.maximum = option.minimum + 1;
        option.progress = option.minimum;
        QStylePainter painter(this);
        painter.drawControl(QStyle::CE_ProgressBar, option);
    }
};

QLabel* NewFieldLabel(QWidget* parent, const QString& caption, const QPoint& position, int fieldLeft)
{
    QLabel* label = NewLabel(parent, caption, position);
    FitLabelBeforeField(*label, 4, fieldLeft);
    return label;
}

} // namespace

void TFSVardo::CreateControls()
{
    setWindowTitle(QStringLiteral("Начальный запуск УРВ для версии 2.6 (первая синхронизация)"));
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setBold(true);
    setFont(font);
    resize(556, 343);

    BSkript = NewButton(this, QStringLiteral("Выполнить скрипт"), {20, 16, 235, 25});
    BBTp = NewButton(this, QStringLiteral("Настройка типов пользователей"), {20, 52, 235, 25});
    BDiagnoz = NewButton(this, QStringLiteral("Диагностика БД"), {20, 88, 235, 25});
    Button1 = NewButton(this, QStringLiteral("Инструкция"), {455, 16, 83, 25});
    SetBold(Button1, false);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);  // lowered outer, raised inner bevel
    Panel1->setGeometry(8, 136, 531, 121);
    Label1 = NewFieldLabel(Panel1, QStringLiteral("Укажите дату для ввода событий (прием на работу, выдача карты):"), {36, 20}, 388);
    DE1 = new QDateEdit(Panel1);
    DE1->setGeometry(388, 16, 121, 21);
    DE1->setCalendarPopup(true);
    DE1->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    Label2 = NewFieldLabel(Panel1, QStringLiteral("Укажите тип пользователя для уволенных:"), {159, 48}, 388);
    ComboTip = new QComboBox(Panel1);
    ComboTip->setGeometry(388, 44, 121, 21);
    ComboTip->setMaxVisibleItems(10);
    BBSverka = NewButton(Panel1, QStringLiteral("Перенести данные из ВАРДО"), {12, 82, 235, 25});

    // The status area runs along the bottom edge whatever the window's size.
    Panel2 = new QFrame(this);
    Panel2->setFrameStyle(QFrame::NoFrame);
    Panel2->setFixedHeight(41);
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addStretch();
    windowLayout->addWidget(Panel2);
    L = new QLabel(Panel2);
    SetBold(L, false);
    L->setGeometry(8, 4, 530, 16);
    PBar1 = new TProgressBar(Panel2);
    PBar1->setFixedHeight(18);
    PBar1->setTextVisible(false);
    PBar1->setRange(0, 100);
    PBar1->setValue(0);
    auto* statusLayout = new QVBoxLayout(Panel2);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addStretch();
    statusLayout->addWidget(PBar1);

    const QList<QWidget*> tabOrder = {BSkript, BBTp, BDiagnoz, Button1, DE1, ComboTip, BBSverka};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    ConnectClick(BSkript, [this] { BSkriptClick(); });
    ConnectClick(BBTp, [this] { BBTpClick(); });
    ConnectClick(BDiagnoz, [this] { BDiagnozClick(); });
    ConnectClick(Button1, [this] { Button1Click(); });
    ConnectClick(BBSverka, [this] { BBSverkaClick(); });

    CenterOnScreen(*this);
}

// The start-up. A session that cannot be logged on marks the start as failed and stops here;
// any other error leaves this handler to the caller's guard and the window opens as it is.
void TFSVardo::FormCreate()
{
    IniPath = SettingsFilePath();
    IniFile = std::make_unique<TIniFile>(IniPath);
    if (!LogOnSession(osVardo, QStringLiteral("LoginV")) || !LogOnSession(osURV, QStringLiteral("Login"))) {
        FStartFailed = true;
        return;
    }
    DE1->setDate(QDate(2004, 1, 1));
    const QString storedTypes = IniFile->ReadString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), QString());
    TypeList = storedTypes.isEmpty() || !IsAcceptedTypeList(storedTypes) ? QStringLiteral("1,4") : storedTypes;
    FDismissedKind = IniFile->ReadInteger(QStringLiteral("Params"), QStringLiteral("Выбыл"), 4);
    QUvol->Open();
    FillDismissedChoice();
}

// ComboTip lists QUvol's rows in their order and shows the dismissed type when there is one.
void TFSVardo::FillDismissedChoice()
{
    ComboTip->clear();
    for (QUvol->First(); !QUvol->Eof(); QUvol->Next())
        ComboTip->addItem(QUvol->FieldByName(QStringLiteral("KIND_OPIS")).AsString(),
                          QUvol->FieldByName(QStringLiteral("CLI_KIND")).AsInteger());
    ComboTip->setCurrentIndex(QUvol->Locate(QStringLiteral("CLI_KIND"), FDismissedKind) ? QUvol->RecNo() : -1);
}

// Logs one session on from its settings section; on failure asks once for the parameters and
// tries once more. False when the session stays unconnected (the box, if any, is shown).
bool TFSVardo::LogOnSession(TOracleSession* session, const QString& section)
{
    const LogonTexts texts = LogonTextsOf(section);
    session->SetConnected(false);
    const QString database = IniFile->ReadString(section, QStringLiteral("Database"), QString());
    const QString user = IniFile->ReadString(section, QStringLiteral("UserName"), texts.DefaultUser);
    const QString password = XorDecode(IniFile->ReadString(section, QStringLiteral("Password"), QString()));
    if (TryLogOn(*session, database, user, password))
        return true;

    std::unique_ptr<TFCParam> dialog(FCParam = new TFCParam(this));
    dialog->FLoginSection = section;
    dialog->EBase->setText(database);
    dialog->EUser->setText(user);
    dialog->EPass->setText(password);
    dialog->LError->setText(texts.DialogError);
    const int result = dialog->exec();
    dialog.reset();
    FCParam = nullptr;
    if (result != mrOk)
        return false;

    const QString newDatabase = IniFile->ReadString(section, QStringLiteral("Database"), QString());
    const QString newUser = IniFile->ReadString(section, QStringLiteral("UserName"), QString());
    const QString newPassword = XorDecode(IniFile->ReadString(section, QStringLiteral("Password"), QString()));
    if (TryLogOn(*session, newDatabase, newUser, newPassword))
        return true;
    MessageDlg(texts.FinalError, mtError, mbOK);
    return false;
}

namespace {

// True while the session can still reach its database: a connection the server has ended (or one
// logged off after it was lost) fails the smallest statement.
bool ConnectionAlive(TOracleSession* session)
{
    if (!session->Connected())
        return false;
    TOracleQuery probe(nullptr, session);
    probe.SQL << QStringLiteral("select 1 from DUAL");
    try {
        probe.Execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QStringList TFSVardo::LostConnectionTexts()
{
    QStringList texts;
    if (!ConnectionAlive(osVardo))
        texts << LogonTextsOf(QStringLiteral("LoginV")).FinalError;
    if (!ConnectionAlive(osURV))
        texts << LogonTextsOf(QStringLiteral("Login")).FinalError;
    return texts;
}

void TFSVardo::BBTpClick()
{
    if (!QUvol->Active())
        QUvol->Open();  // the start-up could not read the user types; a chooser without them would lose the list
    std::unique_ptr<TFParam> chooser(FParam = new TFParam(this));
    for (QUvol->First(); !QUvol->Eof(); QUvol->Next()) {
        const QString code = QUvol->FieldByName(QStringLiteral("CLI_KIND")).AsString();
        chooser->AddRow(QUvol->FieldByName(QStringLiteral("KIND_OPIS")).AsString(), code, MainDM->InList(TypeList, code));
    }
    chooser->exec();
    chooser.reset();
    FParam = nullptr;
}

void TFSVardo::Button1Click()
{
    if (!FHelp)
        FHelp = new TFHelp;
    FHelp->show();
    FHelp->raise();
    FHelp->activateWindow();
}

void TFSVardo::BBCloseClick() { close(); }

QString TFSVardo::XorDecode(const QString& scrambled) const { return ::XorDecode(scrambled); }

void TFSVardo::PhaseBegin(const QString& text)
{
    L->setText(text);
    Panel2->repaint();
}

void TFSVardo::PhaseMaximum(const std::function<int()>& count)
{
    try {
        const int maximum = count();
        if (maximum < 0)  // the bar refuses a negative maximum and keeps the one it has
            return;
        // Qt forgets a position above the new maximum, and the next step would land on 0: the
        // position is kept within the maximum instead, so the phase still ends on a full bar.
        if (PBar1->value() > maximum)
            PBar1->setValue(maximum);
        PBar1->setMaximum(maximum);
    } catch (...) {
        // The maximum only drives the bar: a failure to compute it must not stop the work.
    }
}

void TFSVardo::PhaseStep()
{
    PhaseSteps(1);
}

void TFSVardo::PhaseSteps(int count)
{
    if (count > 0 && PBar1->value() < PBar1->maximum())
        PBar1->setValue(int(qMin(qint64(PBar1->value()) + count, qint64(PBar1->maximum()))));
}

void TFSVardo::PhaseEnd()
{
    L->clear();
    PBar1->setValue(0);
    Panel2->repaint();
}
