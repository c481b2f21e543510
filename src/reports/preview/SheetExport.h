#pragma once

#include "platform/core/CloseRequest.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace kl {

// A report written as an Excel workbook by the program itself (no
// LibreOffice), off the window's thread. The workbook is made in the run's
// own folder and put at the target only when it is whole and the export was
// not cancelled, so a cancel or a kill leaves nothing at the target.
class SheetExport : public QObject {
    Q_OBJECT
public:
    explicit SheetExport(QObject* parent = nullptr);
    // Cancels and waits for the writing thread.
    ~SheetExport() override;

    // Starts writing `target` from `reportFile`; finished() follows, also on
    // a failure, with an error in the interface's language.
    void start(const QString& reportFile, const QString& target);
    // Ends the export at once: finished() with "cancelled", nothing written.
    void cancel();

Q_SIGNALS:
    // The share of the report read, 0 to 100, now and then.
    void progress(int percent);
    // `error` is empty when the file was written; "cancelled" after cancel().
    void finished(const QString& target, const QString& error);

private:
    void threadEnded();
    void stopNow();
    void end(const QString& error);

    struct Job;
    std::shared_ptr<Job> job_;
    QThread* thread_ = nullptr;
    QString target_;
    bool ended_ = true;
    // A close from outside ends the export and waits for its thread.
    AtCloseRequest atClose_{[this] { stopNow(); }};
};

} // namespace kl
