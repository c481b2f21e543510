#pragma once

#include "site/core/SiteOptions.h"

#include <QObject>

#include <atomic>
#include <thread>

namespace kl::site {

// Runs GenerateSite on a worker thread with connections of its own; progress
// and the outcome arrive as queued signals on the thread that started it.
class SiteBuildRunner : public QObject {
    Q_OBJECT
public:
    explicit SiteBuildRunner(QObject* parent = nullptr);
    ~SiteBuildRunner() override;

    // Starts a build of the project file with the master file; false while one runs.
    bool start(const SiteOptions& options, const QString& projectFile, const QString& masterFile);
    bool running() const { return running_; }
    // Asks the build to stop at the next page.
    void cancel() { cancel_ = true; }
    // Blocks until the worker has ended (its signals are then queued).
    void wait();

Q_SIGNALS:
    void status(const QString& text);
    void stepped();
    void finished(const kl::site::SiteResult& result);
    void failed(const QString& message, const QString& stackTrace);
    void cancelled();

private:
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};

} // namespace kl::site
