#include "Help.h"
#include "MDm.h"
#include "ProcessSettings.h"
#include "SVardo.h"

#include <QApplication>

// Exit code of a start that could not reach a database (or whose connection dialog was cancelled).
static constexpr int kNoDatabaseExitCode = 10;

int main(int argc, char* argv[])
{
    ApplyProcessSettings();
    QApplication app(argc, argv);
    FSVardo = new TFSVardo;
    if (FSVardo->StartFailed()) {
        delete FSVardo;
        return kNoDatabaseExitCode;
    }
    MainDM = new TMainDM(FSVardo, FSVardo);
    FHelp = new TFHelp;
    FSVardo->show();
    const int result = app.exec();
    delete FHelp;
    delete FSVardo;  // logs both sessions off, which commits what is pending
    return result;
}
