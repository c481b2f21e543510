#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kl::gedcom {

// A thread that runs jobs one after another in the order they were posted,
// so that the statements of one batch of rows run while the import makes
// the next batch's. Whoever posts keeps the rule that nothing else uses what
// a job uses (the connection) until wait() or settle() returned.
class WriteLane {
public:
    WriteLane() = default;
    ~WriteLane();
    WriteLane(const WriteLane&) = delete;
    WriteLane& operator=(const WriteLane&) = delete;

    void post(std::function<void()> job);
    // Returns once every posted job ran. After a job threw, the later ones
    // are skipped and the failure is thrown here, once.
    void wait();
    // The same, keeping a failure to itself: for ways out that already carry one.
    void settle() noexcept;

private:
    void run();
    // Until no job is queued or running; the failure, taken.
    std::exception_ptr idle();

    std::mutex lock_;
    std::condition_variable posted_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace kl::gedcom
