#pragma once

#include "site/ui/SitePublisher.h"

#include <QDateTime>
#include <QGroupBox>

#include <atomic>
#include <functional>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kl::site {

// The publishing controls of the site tab: upload by FTP over TLS, copy to a
// folder, or an archive with a prepared mail. The work runs on a worker thread
// with progress and Cancel; its outcome arrives on the window's thread.
class SitePublishBox : public QGroupBox {
    Q_OBJECT
public:
    explicit SitePublishBox(QWidget* page);
    ~SitePublishBox() override;

    QRadioButton* rbSendFTP;
    QLineEdit* edFTPServer;
    QLineEdit* edFTPPort;
    QLineEdit* edFTPLogin;
    QLineEdit* edFTPPassword;
    QLineEdit* edFTPFolder;
    QCheckBox* cbFTPAllowPlain;
    QRadioButton* rbSendFolder;
    QLineEdit* edToFolderSite;
    QToolButton* bnToFolderSite;
    QRadioButton* rbSendEmail;
    QLineEdit* edEmailSite;
    QProgressBar* pbWWWupload;
    QLabel* lblStatusUpload;
    QPushButton* bnCancelUpload;
    // The tab's "Publish" button, disabled while a run works.
    QPushButton* bnUploadOnSite = nullptr;

    // Runs the selected target on the site in `siteFolder`; false when nothing started.
    bool run(const QString& siteFolder);
    bool running() const { return running_; }
    void cancel() { cancel_ = true; }
    // Blocks until the worker has ended (its outcome is then queued).
    void wait();
    void localize();

    // Tests: the clock of the archive's name and the CA bundle of the FTP server.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    QString ftpCaFile;

Q_SIGNALS:
    // After each run's outcome was shown.
    void finished(bool ok);

private:
    bool validate(std::initializer_list<QLineEdit*> editors);
    void start(const QString& status, int maximum, std::function<void()> job,
               std::function<void()> succeeded);
    void end();
    void edToFolderSiteClick();
    void loadSettings();
    void storeSettings();
    QString projectsFolder() const;

    // Enables the editors of the selected target (none while a run works).
    std::function<void()> follow_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    bool loaded_ = false;
};

// Installs the publisher factory of the site tab.
void installSitePublisher();

} // namespace kl::site
