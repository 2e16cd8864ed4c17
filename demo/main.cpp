// Prepares the sample setting of the run command: writes Tarvel.INI with both logons and, when
// asked, creates the access-control tables and fills them with generated sample data.
#include "AccessControlTables.h"
#include "IniFile.h"
#include "OracleSession.h"
#include "SampleData.h"
#include "LogonSettings.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// One logon as given on the command line. An empty Database means the option was not given.
struct Logon {
    QString Database, UserName, Password;
};

void WriteLogon(TIniFile& ini, const QString& section, const Logon& logon)
{
    WriteLogonSection(ini, section, logon.Database, logon.UserName, logon.Password);
}

int Usage()
{
    QTextStream(stderr) << "usage: tarvel-sample --ini FILE --vardo DATABASE USER PASSWORD "
                           "--urv DATABASE USER PASSWORD [--load-sample]\n";
    // Exit code 2 marks bad arguments, as opposed to 1 for a failure while running.
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString iniPath;
    Logon vardo, urv;
    bool loadSample = false;
    for (int i = 0; i < args.size(); ++i) {
        // Takes the next argument as the path. "--ini" given last fails this test and ends in
        // Usage.
        if (args[i] == QLatin1String("--ini") && i + 1 < args.size()) {
            iniPath = args[++i];
        } else if ((args[i] == QLatin1String("--vardo") || args[i] == QLatin1String("--urv")) && i + 3 < args.size()) {
            // Both options take database, user and password in that order. A repeated option
            // replaces the earlier one, and fewer than three remaining values end in Usage.
            Logon& logon = args[i] == QLatin1String("--vardo") ? vardo : urv;
            logon = {args[i + 1], args[i + 2], args[i + 3]};
            // Skips the three values; the loop's ++i then moves past the last of them.
            i += 3;
        } else if (args[i] == QLatin1String("--load-sample")) {
            loadSample = true;
        } else {
            return Usage();
        }
    }
    // Both logons are required even without --load-sample, because both sections are always
    // written.
    if (iniPath.isEmpty() || vardo.Database.isEmpty() || urv.Database.isEmpty())
        return Usage();

    try {
        TIniFile ini(iniPath);
        // Section "LoginV" receives the --vardo logon and "Login" the --urv logon.
        WriteLogon(ini, QStringLiteral("LoginV"), vardo);
        WriteLogon(ini, QStringLiteral("Login"), urv);
        if (loadSample) {
            // Only the --vardo database gets the tables and the sample data. The logon must
            // succeed before the tables can be created.
            TOracleSession session;
            session.LogonDatabase = vardo.Database;
            session.LogonUsername = vardo.UserName;
            session.LogonPassword = vardo.Password;
            session.LogOn();
            CreateAccessControlTables(session);
            LoadSampleData(session);
            QTextStream(stdout) << "Sample access-control data loaded.\n";
        }
    } catch (const std::exception& e) {
        // Any std::exception from the settings file, the logon, the table creation or the loading
        // ends the run with its text and exit code 1.
        QTextStream(stderr) << "tarvel-sample: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}
