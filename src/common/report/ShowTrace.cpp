#include "common/report/ShowTrace.h"

#include "common/report/TfmTrace.h"
#include "platform/core/Error.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcTrace, "kl.report")

namespace kl {

void ShowTrace(const QString& message, const QString& stackTrace, MailSender sender) noexcept
{
    try {
        qCWarning(lcTrace).noquote() << "Error:" << message;
        // Without widgets, or away from the main thread, the log is all there is.
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread()) {
            qCWarning(lcTrace).noquote() << stackTrace;
            return;
        }
        TfmTrace dialog;
        dialog.setMessage(message);
        dialog.setTrace(stackTrace);
        ui::execModal(dialog);
        dialog.finish(sender);
    } catch (...) {
        // The report of a failure must not fail in turn; the log has the message.
    }
}

void ShowTrace(const std::exception& e, MailSender sender) noexcept
{
    QString message;
    QString trace;
    try {
        message = messageOf(e);
        const auto* err = dynamic_cast<const Error*>(&e);
        trace = err ? err->stackTrace() : currentStackTrace(1);
    } catch (...) {
    }
    ShowTrace(message, trace, sender);
}

} // namespace kl
