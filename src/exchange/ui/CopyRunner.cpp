#include "exchange/ui/CopyRunner.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "mainwindow/MainHooks.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QProgressBar>
#include <QThread>

namespace kl {

CopyRunner::CopyRunner(QProgressBar* bar, QLabel* caption, QObject* parent) : QObject(parent), bar_(bar), caption_(caption) {}

CopyRunner::~CopyRunner()
{
    if (thread_) {
        cancel_ = true;
        thread_->wait();
        delete thread_;
    }
}

void CopyRunner::start(copy::JobOptions o, std::function<void(const copy::JobResult&)> done)
{
    cancel_ = false;
    done_ = std::move(done);
    o.cancel = &cancel_;
    o.progress = [this](int position, int maximum, const QString& caption) {
        QMetaObject::invokeMethod(
            this,
            [this, position, maximum, caption] {
                if (!thread_)
                    return;
                bar_->setRange(0, std::max(1, maximum));
                bar_->setValue(std::min(position, std::max(1, maximum)));
                if (!caption.isEmpty())
                    caption_->setText(caption);
            },
            Qt::QueuedConnection);
    };
    bar_->setRange(0, 0);
    bar_->setValue(0);
    thread_ = QThread::create([this, o] {
        auto result = std::make_shared<copy::JobResult>(copy::runCopyJob(o));
        QMetaObject::invokeMethod(this, [this, result] { finished(result); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void CopyRunner::finished(const std::shared_ptr<copy::JobResult>& result)
{
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    if (result->ok) {
        bar_->setRange(0, 1);
        bar_->setValue(1);
    }
    if (done_)
        done_(*result);
}

void CopyRunner::waitForRun()
{
    while (thread_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool CopyDialog::running() const
{
    return runner_ && runner_->running();
}

void CopyDialog::waitForRun()
{
    if (runner_)
        runner_->waitForRun();
}

void CopyDialog::endFailedRun(const copy::JobResult& r, const QString& failedText)
{
    if (closeWhenDone_) {
        done(QDialog::Rejected);
        return;
    }
    if (r.cancelled)
        return;
    ShowTrace(r.error, r.stackTrace);
    ui::messageBox(failedText, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None,
                   this);
}

void CopyDialog::stopOrClose()
{
    if (running()) {
        runner_->cancel();
        return;
    }
    done(QDialog::Rejected);
}

void CopyDialog::reject()
{
    stopOrClose();
}

void CopyDialog::closeEvent(QCloseEvent* event)
{
    if (running()) {
        event->ignore();
        closeWhenDone_ = true;
        runner_->cancel();
        return;
    }
    QDialog::closeEvent(event);
}

bool CopyDialog::validate(std::initializer_list<QWidget*> fields)
{
    return validateRequired(errors_, fields);
}

QString copyProjectsFolder(db::Connection* master)
{
    if (master && master->isOpen()) {
        const QString p = master->scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                         {{{}, QStringLiteral("PROJ_PATH")}})
                              .toString()
                              .trimmed();
        if (!p.isEmpty())
            return QDir::fromNativeSeparators(p);
    }
    return dataDir();
}

QString copyBaseName(const QString& file)
{
    const QFileInfo fi(file);
    QString name = fi.fileName();
    if (!fi.suffix().isEmpty())
        name.remove(QLatin1Char('.') + fi.suffix());
    return name;
}

bool showCopyOutcome(QWidget* parent, const QString& caption, const QString& title, const QString& success,
                     const QString& incomplete, const QList<copy::Problem>& problems, const QString& verification)
{
    ui::Task task;
    task.caption = caption;
    task.title = title;
    task.text = problems.isEmpty() ? success : incomplete;
    task.icon = problems.isEmpty() ? ui::Icon::Information : ui::Icon::Warning;
    task.cancellable = true;
    if (!problems.isEmpty()) {
        task.expandCaption = GetUIString(sCopyProblemList);
        QStringList lines{GetUIString(sTableName) + QLatin1Char('\t') + GetUIString(sRecordKey) + QLatin1Char('\t')
                          + GetUIString(sReason)};
        lines << copy::problemText(problems);
        task.expandedText = lines.join(QLatin1Char('\n'));
    }
    task.verificationText = verification;
    bool checked = false;
    ui::taskDialog(task, parent, &checked);
    return checked;
}

QWidget* fieldWithButton(QLineEdit* edit, QToolButton* button)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(button);
    button->setText(QStringLiteral("…"));
    return box;
}

bool validateRequired(QHash<const QWidget*, QString>& errors, std::initializer_list<QWidget*> fields)
{
    bool ok = true;
    for (QWidget* w : fields) {
        bool empty = false;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            empty = e->text().trimmed().isEmpty();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            empty = c->currentIndex() < 0;
        const QString error = empty ? GetUIString(sRequestField) : QString();
        errors.insert(w, error);
        w->setToolTip(error);
        w->setProperty("invalid", empty);
        ok = ok && !empty;
    }
    return ok;
}

bool acceptProjectFile(QWidget* parent, const QString& file)
{
    const QString why = copy::refuseProjectFile(file);
    if (why.isEmpty())
        return true;
    ui::messageBox(why, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, parent);
    return false;
}

void installCopyMergeDialogs()
{
    mainHooks().showCopyProject = [](QWidget* parent) {
        const CopyOutcome o = ShowCopyProject(parent);
        return MainHooks::CopyOutcome{o.projectId, o.projectId > 0, o.open};
    };
    mainHooks().showMergeProject = [](QWidget* parent) {
        const MergeOutcome o = ShowMergeProject(parent);
        return MainHooks::CopyOutcome{o.projectId, o.created, o.open};
    };
}

} // namespace kl
