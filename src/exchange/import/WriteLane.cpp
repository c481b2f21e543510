/*
 * Runs posted jobs on one thread and carries a failure back to whoever waits. post(), idle() and
 * run() share the queue and its flags under lock_; posted_ wakes the thread and done_ wakes the
 * waiter.
 */
#include "exchange/import/WriteLane.h"

namespace kl::gedcom {

WriteLane::~WriteLane()
{
    // The queue runs empty before stop_ is set, so the thread is idle when it is told to end.
    settle();
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    posted_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WriteLane::post(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(job));
    }
    // Started at the first job: a run that posts none costs no thread.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    posted_.notify_one();
}

std::exception_ptr WriteLane::idle()
{
    std::unique_lock<std::mutex> hold(lock_);
    // A running job has already left the queue, so busy_ must be tested as well.
    done_.wait(hold, [this] { return jobs_.empty() && !busy_; });
    std::exception_ptr failure = failure_;
    // Taking the failure also lets later jobs run again, as run() skips them while it is set.
    failure_ = nullptr;
    return failure;
}

void WriteLane::wait()
{
    if (const std::exception_ptr failure = idle())
        std::rethrow_exception(failure);
}

void WriteLane::settle() noexcept
{
    idle();
}

void WriteLane::run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        posted_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // A job after a failed one would build on what the failed one left out.
        if (failure_) {
            if (jobs_.empty())
                done_.notify_all();
            continue;
        }
        busy_ = true;
        hold.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Frees what the job captured before the lane can report itself idle.
        job = nullptr;
        hold.lock();
        busy_ = false;
        if (failure)
            failure_ = failure;
        if (jobs_.empty())
            done_.notify_all();
    }
}

} // namespace kl::gedcom
