/*
 * Lets the user send a built site to an FTP server, a folder or a mail, and runs that work off the
 * window's thread. A call to run checks the chosen target's fields and passes start a job for the
 * worker and a follow-up for success. The job reports progress through queued calls, and its
 * result travels back in an Outcome, which is handled on the window's thread after end has joined
 * the worker and unlocked the controls. The running flag and the widgets belong to the window's
 * thread; the cancel flag is shared with the worker. A small publisher class at the end plugs the
 * box into the site tab.
 */
#include "site/ui/SitePublishBox.h"

#include "common/SiteSettings.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"
#include "site/publish/SitePublish.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

namespace kl::site {

namespace {

QString t(LocRes key)
{
    return GetUIString(key);
}

// Puts the value in place of each "%s" in the localized text; a text without one comes back
// unchanged.
QString withValue(LocRes key, const QString& value)
{
    return QString(t(key)).replace(QStringLiteral("%s"), value);
}

// The label starts empty: its object name is what localize later looks it up by. Plain text keeps
// file names or server names containing markup characters from being rendered as rich text.
QLabel* caption(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A failed upload the user can put right in the settings or on the server
// (the folder, the login, the server's address or its certificate): no fault
// of the program.
bool isUserFixable(net::FtpFailure failure)
{
    switch (failure) {
    case net::FtpFailure::NotFound:
    case net::FtpFailure::Login:
    case net::FtpFailure::Connect:
    case net::FtpFailure::NoTls:
    case net::FtpFailure::Certificate:
        return true;
    // Everything else, such as a transfer that broke off, goes to the error report with its trace.
    default:
        return false;
    }
}

// How a run ended, carried from the worker to the window's thread.
struct Outcome {
    // A run with neither ok nor cancelled set has failed, and message and trace then say why.
    bool ok = false;
    bool cancelled = false;
    bool upload = false;
    // Stays None unless the job threw an UploadError, so it has a meaning for uploads alone.
    net::FtpFailure failure = net::FtpFailure::None;
    QString item, message, trace;
};

} // namespace

// Builds the controls first, then wires them, and only then fills in texts and stored values,
// because those last steps reach into widgets made earlier.
SitePublishBox::SitePublishBox(QWidget* page) : QGroupBox(page)
{
    setObjectName(QStringLiteral("gbSitePublish"));
    auto* l = new QVBoxLayout(this);
    // One grid for the three targets, so that their editors line up: a
    // target's radio button spans the row, its editors sit indented below.
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(3, 1);
    l->addLayout(grid);
    // Next free grid row, shared by reference with the two helpers below, so the order of their
    // calls is the order on screen. The upload target takes rows 0 to 6, row 7 is a gap, the
    // folder target takes 8 and 9, row 10 is a gap, and the mail target takes 11 and 12.
    int row = 0;
    auto radio = [this, grid, &row](const char* name) {
        auto* r = new QRadioButton(this);
        r->setObjectName(QLatin1String(name));
        // Each target after the first is set off by an empty row 8 pixels high, which uses up a
        // row number of its own.
        if (row > 0)
            grid->setRowMinimumHeight(row++, 8);
        grid->addWidget(r, row++, 0, 1, 4);
        return r;
    };
    // Adds one row with the caption in column 1 and the editor in columns 2 and 3. The trailing
    // stretch keeps the fixed-width editor, and the button beside it if there is one, at the left
    // edge.
    auto field = [this, grid, &row](const char* label, QWidget* editor, int width, QWidget* beside = nullptr) {
        editor->setParent(this);
        editor->setFixedWidth(width);
        grid->addWidget(caption(this, label), row, 1);
        auto* line = new QHBoxLayout;
        line->addWidget(editor);
        if (beside)
            line->addWidget(beside);
        line->addStretch(1);
        grid->addLayout(line, row++, 2, 1, 2);
    };
    auto editor = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        return e;
    };

    rbSendFTP = radio("rbSendFTP");
    rbSendFTP->setChecked(true);
    edFTPServer = editor("edFTPServer");
    field("lblFTPServer", edFTPServer, 420);
    edFTPPort = editor("edFTPPort");
    // The validator limits typing only; text set from the settings bypasses it, so run parses the
    // number and checks its range again.
    edFTPPort->setValidator(new QIntValidator(1, 65535, edFTPPort));
    // Only a hint: an empty port is not read as 21 but refused by validate.
    edFTPPort->setPlaceholderText(QStringLiteral("21"));
    field("lblFTPPort", edFTPPort, 90);
    edFTPLogin = editor("edFTPLogin");
    field("lblFTPLogin", edFTPLogin, 420);
    edFTPPassword = editor("edFTPPassword");
    edFTPPassword->setEchoMode(QLineEdit::Password);
    field("lblFTPPassword", edFTPPassword, 420);
    edFTPFolder = editor("edFTPFolder");
    field("lblFTPFolder", edFTPFolder, 420);
    cbFTPAllowPlain = new QCheckBox(this);
    cbFTPAllowPlain->setObjectName(QStringLiteral("cbFTPAllowPlain"));
    grid->addWidget(cbFTPAllowPlain, row++, 2, 1, 2);

    rbSendFolder = radio("rbSendFolder");
    edToFolderSite = editor("edToFolderSite");
    // The path changes through the folder dialog or the stored settings, not by typing.
    edToFolderSite->setReadOnly(true);
    bnToFolderSite = new QToolButton(this);
    bnToFolderSite->setObjectName(QStringLiteral("bnToFolderSite"));
    bnToFolderSite->setIcon(ui::fromTheme({QStringLiteral("folder-open")}));
    field("lblToFolderSite", edToFolderSite, 420, bnToFolderSite);

    rbSendEmail = radio("rbSendEmail");
    edEmailSite = editor("edEmailSite");
    field("lblEmailSite", edEmailSite, 420);

    // Each target's editors are usable only while it is selected.
    auto follow = [this] {
        // A running job locks the editors of the selected target as well, so both conditions must
        // hold for an editor to be usable.
        const bool ftp = rbSendFTP->isChecked(), folder = rbSendFolder->isChecked(), mail = rbSendEmail->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{edFTPServer, edFTPPort, edFTPLogin, edFTPPassword, edFTPFolder,
                                                         cbFTPAllowPlain})
            w->setEnabled(ftp && !running_);
        edToFolderSite->setEnabled(folder && !running_);
        bnToFolderSite->setEnabled(folder && !running_);
        edEmailSite->setEnabled(mail && !running_);
    };
    // Kept as a member because start and end must apply the same rule again whenever running_
    // changes, which no radio button signals.
    follow_ = follow;
    for (QRadioButton* r : {rbSendFTP, rbSendFolder, rbSendEmail})
        connect(r, &QRadioButton::toggled, this, follow);
    follow();

    pbWWWupload = new QProgressBar(this);
    pbWWWupload->setObjectName(QStringLiteral("pbWWWupload"));
    lblStatusUpload = caption(this, "lblStatusUpload");
    bnCancelUpload = new QPushButton(this);
    bnCancelUpload->setObjectName(QStringLiteral("bnCancelUpload"));
    bnCancelUpload->setIcon(ui::fromTheme({QStringLiteral("process-stop")}));
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(pbWWWupload, 1);
    progressRow->addWidget(bnCancelUpload);
    l->addLayout(progressRow);
    l->addWidget(lblStatusUpload);
    pbWWWupload->hide();
    lblStatusUpload->hide();
    bnCancelUpload->hide();

    connect(bnToFolderSite, &QToolButton::clicked, this, [this] { edToFolderSiteClick(); });
    connect(bnCancelUpload, &QPushButton::clicked, this, [this] { cancel(); });
    localize();
    loadSettings();
}

// The job uses this object's cancel flag through a raw pointer, so the worker must have ended
// before the members go. Cancelling first keeps the wait short.
SitePublishBox::~SitePublishBox()
{
    cancel();
    wait();
}

// Does nothing when no worker was started or the last one is already joined. It blocks the calling
// thread, so calls the worker has queued for that thread are handled only after it returns.
void SitePublishBox::wait()
{
    if (worker_.joinable())
        worker_.join();
}

// Can be called again after a change of language, since it sets texts only and leaves the users'
// entries alone.
void SitePublishBox::localize()
{
    rbSendFTP->setText(t(sSiteToHosting));
    rbSendFolder->setText(t(sCopyToFoler));
    rbSendEmail->setText(t(sSendToEmail));
    // The captions are not members, so they are found by object name; a name without a label is
    // passed over.
    auto label = [this](const char* name, const QString& text) {
        if (auto* l = findChild<QLabel*>(QLatin1String(name)))
            l->setText(text);
    };
    label("lblFTPServer", t(sFTPServer));
    label("lblFTPPort", t(sPort));
    label("lblFTPLogin", t(sLogin));
    label("lblFTPPassword", t(sPassword));
    label("lblFTPFolder", t(sServerFolder));
    label("lblToFolderSite", t(sFolder));
    label("lblEmailSite", t(sEmailAddress));
    cbFTPAllowPlain->setText(t(sFtpAllowPlain));
    bnToFolderSite->setToolTip(t(sSelectFolder));
    // The shared text may mark a shortcut letter with "&"; without it this button claims no
    // keyboard shortcut.
    bnCancelUpload->setText(t(sCancel).remove(QLatin1Char('&')));
}

// Fills the editors before connecting them. Were they connected first, setting the first field
// would save the still empty others over the stored values. Each call adds another set of
// connections, so it belongs in the constructor alone.
void SitePublishBox::loadSettings()
{
    const SiteSettings& s = siteSettings();
    edFTPServer->setText(s.mFTPServer);
    edFTPPort->setText(s.mFTPPort);
    edFTPLogin->setText(s.mFTPLogin);
    edFTPPassword->setText(s.mFTPPassword);
    edFTPFolder->setText(s.mFTPFolder);
    cbFTPAllowPlain->setChecked(s.mFTPAllowPlain);
    edToFolderSite->setText(QDir::toNativeSeparators(s.mToFolderSite));
    edEmailSite->setText(s.mEmailSite);
    for (QLineEdit* e : {edFTPServer, edFTPPort, edFTPLogin, edFTPPassword, edFTPFolder, edToFolderSite, edEmailSite})
        connect(e, &QLineEdit::textChanged, this, [this] { storeSettings(); });
    connect(cbFTPAllowPlain, &QCheckBox::toggled, this, [this] { storeSettings(); });
    loaded_ = true;
}

// Copies all fields at once, on each edit and again when a run begins. The folder is kept with "/"
// and shown with the platform's separators, so on Windows "C:\site" in the editor is stored as
// "C:/site".
void SitePublishBox::storeSettings()
{
    if (!loaded_)
        return;
    SiteSettings& s = siteSettings();
    s.mFTPServer = edFTPServer->text();
    s.mFTPPort = edFTPPort->text();
    s.mFTPLogin = edFTPLogin->text();
    s.mFTPPassword = edFTPPassword->text();
    s.mFTPFolder = edFTPFolder->text();
    s.mFTPAllowPlain = cbFTPAllowPlain->isChecked();
    s.mToFolderSite = QDir::fromNativeSeparators(edToFolderSite->text());
    s.mEmailSite = edEmailSite->text();
}

void SitePublishBox::edToFolderSiteClick()
{
    const QString chosen = ui::dialogs().folder(window(), t(sSelectFolder), edToFolderSite->text());
    // An empty result means no folder was chosen and leaves the old one in place. Setting the text
    // fires textChanged, which also stores the new folder.
    if (!chosen.isEmpty())
        edToFolderSite->setText(QDir::toNativeSeparators(chosen));
}

// Stops at the first editor that is empty or holds only blanks, tells the user and puts the focus
// there, so the order of the list decides which one is named first.
bool SitePublishBox::validate(std::initializer_list<QLineEdit*> editors)
{
    for (QLineEdit* e : editors)
        if (e->text().trimmed().isEmpty()) {
            ui::messageBox(t(sRequestField), t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error,
                           ui::Button::None, window());
            e->setFocus();
            return false;
        }
    return true;
}

// Gives an empty string when the main database is not open; siteArchivePath then falls back to the
// temporary folder.
QString SitePublishBox::projectsFolder() const
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QString();
    const QString path = dmMain->ADOConnectionM
                             .scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                     {{{}, QStringLiteral("PROJ_PATH")}})
                             .toString();
    return QDir::fromNativeSeparators(path);
}

// Checks the input on the window's thread and starts the job for the selected target. True means
// only that a job was started; how it ended is told later by the finished signal. False means that
// one is already running, a field was refused or the user backed out.
bool SitePublishBox::run(const QString& siteFolder)
{
    if (running_)
        return false;
    storeSettings();
    if (rbSendFTP->isChecked()) {
        if (!validate({edFTPServer, edFTPPort, edFTPLogin, edFTPPassword, edFTPFolder}))
            return false;
        bool number = false;
        const int port = edFTPPort->text().trimmed().toInt(&number);
        // Text such as "21a" fails the conversion, while "70000" converts and is caught by the
        // range.
        if (!number || port < 1 || port > 65535) {
            ui::messageBox(t(sFtpBadPort), t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error,
                           ui::Button::None, window());
            edFTPPort->setFocus();
            return false;
        }
        UploadOptions o;
        o.ftp.host = edFTPServer->text().trimmed();
        o.ftp.port = port;
        o.ftp.user = edFTPLogin->text().trimmed();
        // Not trimmed, unlike the host and login, because blanks at either end may be part of the
        // password.
        o.ftp.password = edFTPPassword->text();
        o.ftp.allowPlain = cbFTPAllowPlain->isChecked();
        o.ftp.caFile = ftpCaFile;
        o.remoteFolder = edFTPFolder->text();
        // The login folder and the server's root are never emptied; any other
        // remote folder only when the user says so.
        const QString remote = normaliseRemoteFolder(o.remoteFolder);
        // The test needs the normalised form: "/www/.." looks like a subfolder as typed but
        // resolves to "/", the root, so the question is skipped and clearFirst stays false.
        if (!isRemoteTop(remote)) {
            const ui::Button b = ui::messageBox(withValue(sFtpClearAsk, remote), t(sConfirmation),
                                                ui::Button::Yes | ui::Button::No | ui::Button::Cancel,
                                                ui::Icon::Question, ui::Button::No, window());
            // Yes empties the folder first and No uploads over what is there. Cancel gives up the
            // whole run before anything has started.
            if (b != ui::Button::Yes && b != ui::Button::No)
                return false;
            o.clearFirst = b == ui::Button::Yes;
        }
        // The options and folder are captured by value since the worker goes on after run has
        // returned. Capturing this holds because the destructor joins the worker.
        start(t(sConnectToFTP), 0, [o, siteFolder, this] {
            PublishProgress p;
            p.cancel = &cancel_;
            QPointer<SitePublishBox> self(this);
            // Called on the worker, which must not touch widgets, so the update is queued to the
            // window's thread and checks there that the box still exists.
            p.step = [self](int done, int total, const QString& item) {
                QMetaObject::invokeMethod(self.data(), [self, done, total, item] {
                    if (!self)
                        return;
                    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty site
                    // still gets a maximum of 1.
                    self->pbWWWupload->setRange(0, qMax(1, total));
                    self->pbWWWupload->setValue(done);
                    // A step without a name moves the bar and leaves the last status text
                    // standing.
                    if (!item.isEmpty())
                        self->lblStatusUpload->setText(withValue(sFtpSending, item));
                }, Qt::QueuedConnection);
            };
            uploadSite(siteFolder, o, p);
        }, [this] {
            ui::messageBox(t(sPostDone), t(sInfo), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Information,
                           ui::Button::None, window());
        });
        return true;
    }
    if (rbSendFolder->isChecked()) {
        if (!validate({edToFolderSite}))
            return false;
        const QString target = QDir::fromNativeSeparators(edToFolderSite->text().trimmed());
        // Tested before the start so that the user gets a plain message; the error copySite throws
        // for the same case would end up in the error report.
        if (isInsideFolder(siteFolder, target)) {
            ui::messageBox(t(sSiteCopyInside), t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error,
                           ui::Button::None, window());
            return false;
        }
        start(t(sCopyFiles), 0, [siteFolder, target, this] {
            PublishProgress p;
            p.cancel = &cancel_;
            QPointer<SitePublishBox> self(this);
            p.step = [self](int done, int total, const QString&) {
                QMetaObject::invokeMethod(self.data(), [self, done, total] {
                    if (self) {
                        self->pbWWWupload->setRange(0, qMax(1, total));
                        self->pbWWWupload->setValue(done);
                    }
                }, Qt::QueuedConnection);
            };
            copySite(siteFolder, target, p);
        }, [this, target] {
            // Runs on the window's thread after a complete copy. With the question switched off in
            // the settings, the run ends without a word.
            SiteSettings& s = siteSettings();
            if (!s.ConfirmAfterSiteExport3)
                return;
            ui::Task task;
            task.caption = t(sConfirmation);
            task.title = t(sCopyDone);
            task.text = t(sSiteOpenAsk);
            task.buttons = ui::Button::Yes | ui::Button::No;
            task.icon = ui::Icon::Information;
            task.verificationText = t(sNoAsk);
            task.footerText = t(sGraphExportDone3);
            bool checked = false;
            const ui::Button answer = ui::taskDialog(task, window(), &checked);
            // Ticking the box switches the question off for later runs, whichever button was
            // pressed.
            s.ConfirmAfterSiteExport3 = !checked;
            if (answer == ui::Button::Yes)
                shell::openUrl(QUrl::fromLocalFile(target + QStringLiteral("/index.html")));
        });
        return true;
    }
    if (rbSendEmail->isChecked()) {
        if (!validate({edEmailSite}))
            return false;
        // Worked out here rather than in the job: the path comes from the main database
        // connection, which stays on this thread, and both the job and the mail need the same
        // name.
        const QString archive = siteArchivePath(projectsFolder(), clock());
        const QString address = edEmailSite->text();
        start(t(sCopyFiles), 1000, [siteFolder, archive, this] {
            PublishProgress p;
            p.cancel = &cancel_;
            QPointer<SitePublishBox> self(this);
            p.step = [self](int done, int, const QString&) {
                // The range stays at the 0 to 1000 passed to start; only the value moves.
                QMetaObject::invokeMethod(self.data(), [self, done] {
                    if (self)
                        self->pbWWWupload->setValue(done);
                }, Qt::QueuedConnection);
            };
            archiveSite(siteFolder, archive, p);
        }, [this, archive, address] {
            const QString link = siteMailLink(address, siteSettings().mSiteName, archive, SiteMailTexts::current());
            // The link is already percent-encoded, so it is parsed as encoded text and not escaped
            // a second time. If no program takes it, the user is warned and the finished archive
            // stays where it is.
            if (!shell::openUrl(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode)))
                ui::messageBox(t(sSendEmailWarn), t(sError), static_cast<ui::Buttons>(ui::Button::Ok),
                               ui::Icon::Warning, ui::Button::None, window());
        });
        return true;
    }
    return false;
}

// Locks the controls, shows the progress row and runs the job on a new worker. The job may throw
// to report failure; succeeded is called on the window's thread, and only if the job returned
// normally. The caller must have made sure that nothing is running.
void SitePublishBox::start(const QString& status, int maximum, std::function<void()> job,
                           std::function<void()> succeeded)
{
    // An ended worker that was never joined would make the assignment to worker_ below end the
    // program.
    wait();
    running_ = true;
    cancel_ = false;
    // Target and host are noted now, so that the closing message speaks of the run as it was
    // started, even if the fields have changed by then.
    const bool upload = rbSendFTP->isChecked();
    const QString host = edFTPServer->text().trimmed();
    pbWWWupload->setRange(0, qMax(1, maximum));
    pbWWWupload->setValue(0);
    lblStatusUpload->setText(status);
    pbWWWupload->show();
    lblStatusUpload->show();
    bnCancelUpload->show();
    bnCancelUpload->setEnabled(true);
    // The button belongs to the page around the box and may not have been found there.
    if (bnUploadOnSite)
        bnUploadOnSite->setEnabled(false);
    for (QRadioButton* r : {rbSendFTP, rbSendFolder, rbSendEmail})
        r->setEnabled(false);
    // Must come after running_ is set, since that is what makes it disable the editors.
    follow_();

    QPointer<SitePublishBox> self(this);
    // Called on the worker as its last act; the inner function is queued and does the rest on the
    // window's thread.
    auto done = [self, upload, host, succeeded](Outcome o) {
        QMetaObject::invokeMethod(self.data(), [self, o, upload, host, succeeded] {
            if (!self)
                return;
            // Comes before any message, so the box is unlocked and the worker joined by the time a
            // dialog opens its own event loop.
            self->end();
            if (o.ok) {
                succeeded();
            } else if (o.cancelled) {
                // A cancelled copy or archive ends silently; only a cancelled upload is confirmed.
                if (upload)
                    ui::messageBox(t(sFtpCancelled), t(sInfo), static_cast<ui::Buttons>(ui::Button::Ok),
                                   ui::Icon::Information, ui::Button::None, self->window());
            } else if (upload) {
                // A folder, login or server the user can put right is a plain
                // warning wholly in the user's language; a transfer that broke
                // off is reported with the server's own reason (never the
                // password) and its trace.
                const QString text = uploadFailureText(UploadError(o.failure, o.item, o.message), host);
                if (isUserFixable(o.failure))
                    ui::messageBox(text, t(sWarning), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Warning,
                                   ui::Button::None, self->window());
                else
                    ShowTrace(o.message.isEmpty() ? text : text + QStringLiteral("\n\n") + o.message, o.trace);
            } else {
                ShowTrace(o.message, o.trace);
            }
            // Sent after the messages above have been closed, for failed and cancelled runs too,
            // which both give false.
            Q_EMIT self->finished(o.ok);
        }, Qt::QueuedConnection);
    };
    // An exception leaving a thread function ends the program, so failures are turned into an
    // Outcome here. The narrower handlers stand first because the first one that matches is taken.
    worker_ = std::thread([job = std::move(job), done] {
        Outcome o;
        try {
            job();
            o.ok = true;
        } catch (const UploadError& e) {
            // An upload reports Cancel as an UploadError of this kind, whereas copying and packing
            // throw PublishCancelled; both end up in the same flag.
            o.cancelled = e.failure == net::FtpFailure::Cancelled;
            o.failure = e.failure;
            o.item = e.item;
            o.message = e.message();
            o.trace = e.stackTrace();
        } catch (const PublishCancelled&) {
            o.cancelled = true;
        } catch (const std::exception& e) {
            o.message = messageOf(e);
            o.trace = stackTraceOf(e);
        }
        done(o);
    });
}

// Undoes what start did to the controls. The join is short because the worker has already queued
// its outcome, and running_ must be false before follow_ is called or the editors would stay
// locked.
void SitePublishBox::end()
{
    wait();
    running_ = false;
    pbWWWupload->hide();
    lblStatusUpload->hide();
    bnCancelUpload->hide();
    if (bnUploadOnSite)
        bnUploadOnSite->setEnabled(true);
    for (QRadioButton* r : {rbSendFTP, rbSendFolder, rbSendEmail})
        r->setEnabled(true);
    follow_();
}

// ---------------------------------------------------------------- the tab's publisher

namespace {

// Connects the site tab's publisher interface to one SitePublishBox. The box is made in
// buildControls, and the other calls do nothing before that or once the box is gone.
class BoxPublisher : public SitePublisher {
public:
    void buildControls(QWidget* page) override
    {
        box = new SitePublishBox(page);
        // Looked up by name among the page's children, so the button must exist before this call;
        // otherwise the pointer is null and the button is not locked during a run.
        box->bnUploadOnSite = page->findChild<QPushButton*>(QStringLiteral("bnUploadOnSite"));
        // Below the site folder row, above the tab's "Publish" button.
        if (auto* l = qobject_cast<QBoxLayout*>(page->layout()))
            l->insertWidget(qMin(1, l->count()), box);
    }
    void upload(QWidget*, const QString& siteFolder) override
    {
        if (box)
            box->run(siteFolder);
    }
    // Nothing to do, as the box keeps no site folder and gets it anew with each upload.
    void siteChanged(const QString&) override {}
    // Blocks until the worker has ended. The outcome it queued is handled later, when the window's
    // thread returns to its event loop.
    void stop() override
    {
        if (box) {
            box->cancel();
            box->wait();
        }
    }
    void localize() override
    {
        if (box)
            box->localize();
    }

    // The page owns the box as its parent widget and may delete it first; the pointer then turns
    // null instead of dangling.
    QPointer<SitePublishBox> box;
};

} // namespace

// Registers a factory rather than an object, so each request gets a publisher with a box of its
// own. It must run before the tab asks for its publisher.
void installSitePublisher()
{
    setSitePublisherFactory([] { return std::make_unique<BoxPublisher>(); });
}

} // namespace kl::site
