/*
 * Builds the site on a worker thread and passes progress and outcome back as queued calls, so the
 * signals are emitted on the thread the runner lives in. The worker opens both databases, hands
 * them to GenerateSite and turns its return or exception into finished, cancelled or failed. The
 * atomic cancel flag is the one member the worker reads directly.
 */
#include "site/ui/SiteBuildRunner.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "site/core/GenerateSite.h"
#include "site/core/SiteFiles.h"

#include <QMetaObject>
#include <QPointer>

namespace kl::site {

SiteBuildRunner::SiteBuildRunner(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<kl::site::SiteResult>("kl::site::SiteResult");
}

// Cancelling before joining lets the build stop early instead of running to its end while the
// destructor blocks.
SiteBuildRunner::~SiteBuildRunner()
{
    cancel();
    wait();
}

void SiteBuildRunner::wait()
{
    if (worker_.joinable())
        worker_.join();
}

bool SiteBuildRunner::start(const SiteOptions& options, const QString& projectFile, const QString& masterFile)
{
    if (running_)
        return false;
    // The last worker may have ended and still be joinable, and assigning to a joinable
    // std::thread ends the program.
    wait();
    running_ = true;
    cancel_ = false;
    QPointer<SiteBuildRunner> self(this);
    auto post = [self](std::function<void(SiteBuildRunner&)> fn) {
        QMetaObject::invokeMethod(
            self.data(), [self, fn] {
                if (self)
                    fn(*self);
            },
            Qt::QueuedConnection);
    };
    worker_ = std::thread([this, options, projectFile, masterFile, post] {
        SiteProgress progress;
        progress.status = [post](const QString& s) { post([s](SiteBuildRunner& r) { Q_EMIT r.status(s); }); };
        progress.step = [post] { post([](SiteBuildRunner& r) { Q_EMIT r.stepped(); }); };
        progress.cancelled = [this] { return cancel_.load(); };
        try {
            db::Connection project, master;
            project.open(projectFile, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep,
                         db::Connection::Threads::OneThread);
            master.open(masterFile, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep,
                        db::Connection::Threads::OneThread);
            const SiteResult result = GenerateSite(project, master, options, progress);
            post([result](SiteBuildRunner& r) {
                // Cleared before the signal, so that a slot may start the next build at once;
                // being set only on the runner's thread, the flag needs no lock.
                r.running_ = false;
                Q_EMIT r.finished(result);
            });
        } catch (const Cancelled&) {
            post([](SiteBuildRunner& r) {
                r.running_ = false;
                Q_EMIT r.cancelled();
            });
        } catch (const std::exception& e) {
            const QString message = messageOf(e), trace = stackTraceOf(e);
            post([message, trace](SiteBuildRunner& r) {
                r.running_ = false;
                Q_EMIT r.failed(message, trace);
            });
        }
    });
    return true;
}

} // namespace kl::site
