#pragma once

#include "Exception.h"
#include "InetClient.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TIniFile;

// The archive file cannot be created, written or closed; the text says which file and why.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The update window, the program's main window. Its creation logs the time-accounting session on
// and shows the update address from TARV_PARAMS; "Выполнить" downloads that address into
// NewExe.zip in the current folder and unpacks it there.
class TFNewVersion : public QWidget {
    Q_OBJECT
public:
    explicit TFNewVersion(QWidget* parent = nullptr);
    ~TFNewVersion() override;

    // True when the logon failed at creation: the program ends with exit code 10 and the
    // window is never shown.
    bool StartFailed() const { return FStartFailed; }

    QLabel* Label7;
    QPushButton* BBRenew;
    QPushButton* BBClose;
    QFrame* Bevel1;
    QLineEdit* DENew;

    // The limits the download keeps: a server that stops sending, sends a trickle or never stops
    // fails it instead of holding the window.
    InetLimits DownloadLimits;

    void FormCreate();
    void BBRenewClick();
    void BBCloseClick();

    // Saves the body of the address's response into the file: True when the status was 200 or
    // 302 and the whole body is in the file. Raises EInOutError when the file cannot be written.
    // The body goes into a new file beside it that takes the file's name only once the whole body
    // is in: whatever stood at that name (a link, a pipe) is replaced, never written through, and
    // stays as it was when the download fails.
    bool GetInetFile(const QString& address, const QString& fileName);
    // Unpacks the RAR archive below the current folder, reporting each entry by a message box.
    void ExtractArchive(const QString& archiveName);
    void OutOpenArchiveError(unsigned openResult, const QString& archiveName);

signals:
    // Emitted with each flash of the window, that is before each read of the download.
    void Flashed();

private:
    void CreateControls();
    void Flash();

    std::unique_ptr<TIniFile> FIni;
    bool FStartFailed = false;
};

extern TFNewVersion* FNewVersion;
