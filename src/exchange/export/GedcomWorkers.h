#pragma once

#include <functional>

namespace kl::db {
class Connection;
}

namespace kl::exchange::gedcomout {

// The work of one thread: runs one task after another, from state of its
// own made on the thread's connection.
using GedcomTaskRunner = std::function<void(int task)>;
using MakeGedcomTaskRunner = std::function<GedcomTaskRunner(db::Connection& connection)>;

// Runs tasks 0 .. count - 1: with `threads` 1 one after another on the
// calling thread through `calling`; else on worker threads (0: one per
// processor, at most 8), each with its own read-only connection to the
// same file, taking tasks in order. `between` is called on the calling
// thread after each task ends (and at least every 50 ms), never while it
// runs another call of `between`; it takes what the tasks gave in their order.
// A failure of a task or of `between` stops every worker and is thrown
// once all have ended.
void runGedcomTasks(db::Connection& calling, int threads, int count, const MakeGedcomTaskRunner& make,
                    const std::function<void()>& between);

// The threads runGedcomTasks would start for `threads` and `count` tasks.
int gedcomWorkerCount(int threads, int count);

} // namespace kl::exchange::gedcomout
