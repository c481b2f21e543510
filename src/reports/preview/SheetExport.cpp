#include "reports/preview/SheetExport.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "reports/preview/OfficeExport.h"
#include "reports/preview/ReportSheet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <exception>

namespace kl {

struct SheetExport::Job {
    std::atomic<bool> cancelled{false};
    std::unique_ptr<QTemporaryDir> folder;
    QString written; // set by the thread when the workbook is whole
    bool failed = false;
};

SheetExport::SheetExport(QObject* parent)
    : QObject(parent)
{
}

SheetExport::~SheetExport()
{
    blockSignals(true);
    end(QStringLiteral("cancelled"));
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void SheetExport::start(const QString& reportFile, const QString& target)
{
    if (!ended_ || thread_)
        return;
    ended_ = false;
    target_ = target;
    auto job = std::make_shared<Job>();
    job_ = job;
    const QString failed =
        formatText(GetUIString(LocRes::sOfficeFileFailed), {QDir::toNativeSeparators(target), QString()}).trimmed();
    try {
        job->folder = std::make_unique<QTemporaryDir>(outputSubFolder(QStringLiteral("office"), false)
                                                      + QStringLiteral("/sheet-XXXXXX"));
    } catch (const std::exception&) {
    }
    if (!job->folder || !job->folder->isValid()) {
        QMetaObject::invokeMethod(this, [this, failed] { end(failed); }, Qt::QueuedConnection);
        return;
    }
    const QString temp = job->folder->filePath(QStringLiteral("report.xlsx"));
    // The thread ends before this object goes (see the destructor), so it
    // may post to it.
    thread_ = QThread::create([this, job, reportFile, temp] {
        try {
            const bool whole = writeReportSheet(reportFile, temp, [this, &job](int percent) {
                QMetaObject::invokeMethod(this, [this, percent] {
                    if (!ended_)
                        Q_EMIT progress(percent);
                }, Qt::QueuedConnection);
                return !job->cancelled.load();
            });
            if (whole)
                job->written = temp;
        } catch (const std::exception&) {
            job->failed = true;
        }
    });
    connect(thread_, &QThread::finished, this, &SheetExport::threadEnded, Qt::QueuedConnection);
    thread_->start();
}

void SheetExport::stopNow()
{
    blockSignals(true);
    cancel();
    if (thread_)
        thread_->wait();
}

void SheetExport::cancel()
{
    end(QStringLiteral("cancelled"));
}

void SheetExport::threadEnded()
{
    std::shared_ptr<Job> job = job_;
    thread_->deleteLater();
    thread_ = nullptr;
    if (ended_ || !job)
        return;
    if (job->failed || job->written.isEmpty()) {
        end(formatText(GetUIString(LocRes::sOfficeFileFailed), {QDir::toNativeSeparators(target_), QString()})
                .trimmed());
        return;
    }
    end(placeWrittenFile(job->written, target_));
}

void SheetExport::end(const QString& error)
{
    if (ended_)
        return;
    ended_ = true;
    // A thread still writing stops at its next look at the flag; its folder
    // goes with the job when the thread lets go of it.
    if (job_)
        job_->cancelled = true;
    job_.reset();
    Q_EMIT finished(target_, error);
}

} // namespace kl
