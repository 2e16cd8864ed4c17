#include "MDm.h"
#include "NewVersion.h"

#include <QApplication>
#include <memory>

// Exit code of a start that could not reach the database.
static constexpr int kNoDatabaseExitCode = 10;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const auto dataModule = std::make_unique<TMainDM>();
    MainDM = dataModule.get();
    const auto window = std::make_unique<TFNewVersion>();
    FNewVersion = window.get();
    if (FNewVersion->StartFailed())
        return kNoDatabaseExitCode;
    FNewVersion->show();
    return app.exec();
}
