#include "SVardo.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "Scrambler.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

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

void TFSVardo::CreateControls()
{
    // TODO(startup): the window's layout.
    BSkript = new QPushButton(this);
    BBTp = new QPushButton(this);
    BDiagnoz = new QPushButton(this);
    Button1 = new QPushButton(this);
    Panel1 = new QFrame(this);
    Label1 = new QLabel(Panel1);
    DE1 = new QDateEdit(Panel1);
    Label2 = new QLabel(Panel1);
    ComboTip = new QComboBox(Panel1);
    BBSverka = new QPushButton(Panel1);
    Panel2 = new QFrame(this);
    L = new QLabel(Panel2);
    PBar1 = new QProgressBar(Panel2);
    PBar1->setRange(0, 100);
    PBar1->setValue(0);
}

void TFSVardo::FormCreate() {}

bool TFSVardo::LogOnSession(TOracleSession*, const QString&) { return false; }

void TFSVardo::BBTpClick() {}

void TFSVardo::Button1Click() {}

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
        if (maximum >= 0)  // the bar refuses a negative maximum and keeps the one it has
            PBar1->setMaximum(maximum);
    } catch (...) {
        // The maximum only drives the bar: a failure to compute it must not stop the work.
    }
}

void TFSVardo::PhaseStep()
{
    if (PBar1->value() < PBar1->maximum())
        PBar1->setValue(PBar1->value() + 1);
}

void TFSVardo::PhaseEnd()
{
    L->clear();
    PBar1->setValue(0);
    Panel2->repaint();
}
