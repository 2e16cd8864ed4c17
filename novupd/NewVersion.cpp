#include "NewVersion.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "InetClient.h"
#include "MDm.h"
#include "UnRar.h"
#include "Wait.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

TFNewVersion* FNewVersion = nullptr;

namespace {

const char* const kArchiveName = "NewExe.zip";
constexpr qint64 kBlockSize = 1024;

struct ArchiveCloser {
    void operator()(RARArchive* archive) const { RARCloseArchive(archive); }
};

[[noreturn]] void RaiseFileError(const QString& fileName, const QString& error)
{
    throw EInOutError(fileName + QStringLiteral(": ") + error);
}

// The body while it arrives: a file of its own beside the archive's name, which takes that name
// only once the whole body is in. It is made anew (O_EXCL) under a name nobody else uses, so
// nothing standing at the archive's name is ever opened or written through: a hard link to another
// file (an earlier archive may leave one), a symbolic link, a pipe that would block for good. The
// rename replaces that name; until then, and when the download fails, it stays as it was.
class DownloadFile {
public:
    explicit DownloadFile(const QString& fileName) : FFileName(fileName)
    {
        const int fd = CreateUnique();
        if (fd < 0)
            RaiseFileError(FFileName, qt_error_string(errno));
        // Unbuffered, so the file holds what has been received at every moment.
        if (!FFile.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(FPartName.constData());
            RaiseFileError(FFileName, FFile.errorString());
        }
    }

    ~DownloadFile()
    {
        if (FPlaced)
            return;
        FFile.close();
        ::unlink(FPartName.constData());
    }

    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    void Write(const char* data, qint64 size)
    {
        if (FFile.write(data, size) != size)
            RaiseFileError(FFileName, FFile.errorString());
    }

    // Closes the file and gives it the archive's name.
    void Place()
    {
        FFile.close();
        if (FFile.error() != QFileDevice::NoError)
            RaiseFileError(FFileName, FFile.errorString());
        if (::rename(FPartName.constData(), QFile::encodeName(FFileName).constData()) != 0)
            RaiseFileError(FFileName, qt_error_string(errno));
        FPlaced = true;
    }

private:
    // A name already taken, by a leftover or anyone else, is passed over for another.
    int CreateUnique()
    {
        constexpr int kAttempts = 16;
        int fd = -1;
        for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
            FPartName = QFile::encodeName(FFileName) + ".part-"
                + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            fd = ::open(FPartName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        return fd;
    }

    QString FFileName;
    QByteArray FPartName;
    QFile FFile;
    bool FPlaced = false;
};

} // namespace

TFNewVersion::TFNewVersion(QWidget* parent) : QWidget(parent)
{
    CreateControls();
    Guarded([this] { FormCreate(); });
}

TFNewVersion::~TFNewVersion() = default;

void TFNewVersion::CreateControls()
{
    setWindowTitle(QStringLiteral("Обновление программы \"Тарвел\""));
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setBold(true);
    setFont(font);
    resize(494, 136);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 10, 470, 49);

    Label7 = new QLabel(QStringLiteral("Путь к папке обновлений:"), this);
    Label7->move(22, 28);
    FitLabelBeforeField(*Label7, 12, 184);

    DENew = new QLineEdit(this);
    DENew->setGeometry(184, 24, 281, 21);

    BBRenew = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Выполнить"), this);
    BBRenew->setGeometry(8, 72, 105, 25);

    BBClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выход"), this);
    BBClose->setGeometry(128, 72, 97, 25);

    // Tab order: "Выполнить" first, so it holds the focus at start, then "Выход", then the field.
    setTabOrder(BBRenew, BBClose);
    setTabOrder(BBClose, DENew);
    BBRenew->setFocus();

    connect(BBRenew, &QPushButton::clicked, this, [this] { Guarded([this] { BBRenewClick(); }); });
    connect(BBClose, &QPushButton::clicked, this, [this] { Guarded([this] { BBCloseClick(); }); });
}

void TFNewVersion::FormCreate()
{
    FIni = std::make_unique<TIniFile>(SettingsFilePath());
    TOracleSession* session = MainDM->osURV;
    session->SetConnected(false);
    session->LogonDatabase = FIni->ReadString(QStringLiteral("Login"), QStringLiteral("Database"), QString());
    session->LogonUsername = FIni->ReadString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("urv"));
    session->LogonPassword =
        MainDM->XorDecode(FIni->ReadString(QStringLiteral("Login"), QStringLiteral("Password"), QString()));
    try {
        session->LogOn();
    } catch (...) {
        MessageDlg(QStringLiteral("Нет соединения с БД \"УРВ\"!"), mtError, mbOK);
        FStartFailed = true;
        return;
    }

    TOracleDataSet* params = MainDM->QParam;
    params->Open();
    QString address = params->Eof() ? QString() : params->FieldByName(QStringLiteral("NEWVERSIONPASS")).AsString();
    if (!address.startsWith(QLatin1String("http")))
        address.prepend(QLatin1String("http://"));
    DENew->setText(address);
    params->Close();
}

void TFNewVersion::BBRenewClick()
{
    BBRenew->setEnabled(false);
    // The wait window goes and the button comes back on every path, an exception's included.
    const auto restore = qScopeGuard([this] {
        delete FWait;
        FWait = nullptr;
        BBRenew->setEnabled(true);
    });
    const QString address = DENew->text();
    FWait = new TFWait(this);
    FWait->setWindowTitle(QStringLiteral("Ждите! Идет обновление ..."));
    FWait->show();
    FWait->repaint();

    if (!GetInetFile(address, QLatin1String(kArchiveName))) {
        MessageDlg(QStringLiteral("Не удалось обновить файл!"), mtError, mbOK);
        return;
    }
    MessageDlg(QStringLiteral("Обновление получено."), mtInformation, mbOK);
    ExtractArchive(QLatin1String(kArchiveName));
}

void TFNewVersion::BBCloseClick()
{
    close();
}

void TFNewVersion::Flash()
{
    QApplication::alert(this);
    emit Flashed();
}

bool TFNewVersion::GetInetFile(const QString& address, const QString& fileName)
{
    const auto session =
        InetSession::Open(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), DownloadLimits);
    if (!session)
        return false;
    const auto request = session->OpenUrl(address);
    if (!request)
        return false;
    QString status;
    if (!request->QueryStatusCode(status))
        return false;
    // No redirect is followed: a 302's own body is what gets saved.
    if (status != QLatin1String("200") && status != QLatin1String("302"))
        return false;

    DownloadFile file(fileName);
    char block[kBlockSize];
    qint64 count = 0;
    do {
        Flash();
        if (!request->Read(block, kBlockSize, count))
            return false;
        file.Write(block, count);
    } while (count > 0);
    file.Place();
    return true;
}

void TFNewVersion::ExtractArchive(const QString& archiveName)
{
    const QByteArray name = QFile::encodeName(archiveName);
    RAROpenArchiveDataEx open;
    open.ArcName = name.constData();
    open.OpenMode = RAR_OM_EXTRACT;
    const std::unique_ptr<RARArchive, ArchiveCloser> archive(RAROpenArchiveEx(&open));
    if (open.OpenResult != ERAR_SUCCESS) {
        OutOpenArchiveError(open.OpenResult, archiveName);
        return;
    }
    RARHeaderData header;
    int headerResult;
    while ((headerResult = RARReadHeader(archive.get(), &header)) == ERAR_SUCCESS) {
        // A failed entry ends the extraction without a word; the entries after it stay packed.
        if (RARProcessFile(archive.get(), RAR_EXTRACT) != ERAR_SUCCESS)
            break;
        MessageDlg(QStringLiteral("Файл разархивирован."), mtInformation, mbOK);
    }
    if (headerResult == ERAR_BAD_DATA)
        ShowMessage(QStringLiteral("File header broken"));
}

void TFNewVersion::OutOpenArchiveError(unsigned openResult, const QString& archiveName)
{
    switch (openResult) {
    case ERAR_NO_MEMORY: ShowMessage(QStringLiteral("Не достаточно памяти!")); break;
    case ERAR_BAD_DATA: ShowMessage(archiveName + QStringLiteral(": archive header broken!")); break;
    case ERAR_BAD_ARCHIVE: ShowMessage(archiveName + QStringLiteral(" не является RAR-архивом!")); break;
    case ERAR_EOPEN: ShowMessage(QStringLiteral("Не возможно открыть ") + archiveName); break;
    case ERAR_UNKNOWN: ShowMessage(QStringLiteral("Неизвестная ошибка!")); break;
    default: break;
    }
}
