#include "platform/image/RenderDeadline.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kl::image {

namespace {

// A minute: the largest page or tile of a chart is drawn in a few seconds,
// also on a busy machine.
std::atomic<std::chrono::milliseconds::rep> gLimit{60'000};
std::atomic<int> gAbandoned{0};

struct Render {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false, abandoned = false, ok = false;
    QString why;
};

} // namespace

std::chrono::milliseconds renderLimit() { return std::chrono::milliseconds(gLimit.load()); }

void setRenderLimit(std::chrono::milliseconds limit) { gLimit = limit.count(); }

int abandonedRenders() { return gAbandoned.load(); }

bool renderWithin(std::function<bool(QString*)> work, QString* error, bool* givenUp)
{
    if (givenUp)
        *givenUp = false;
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (gAbandoned.load() >= kMaxAbandonedRenders)
        return fail(QStringLiteral("Earlier drawings that took too long are still being drawn; try again later."));
    auto render = std::make_shared<Render>();
    try {
        std::thread([render, work = std::move(work)] {
            QString why;
            const bool ok = work(&why);
            const std::lock_guard<std::mutex> hold(render->lock);
            render->done = true;
            render->ok = ok;
            render->why = why;
            if (render->abandoned)
                --gAbandoned;
            render->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return fail(QStringLiteral("The drawing could not be started."));
    }
    std::unique_lock<std::mutex> hold(render->lock);
    if (!render->ended.wait_for(hold, renderLimit(), [&render] { return render->done; })) {
        render->abandoned = true;
        ++gAbandoned;
        if (givenUp)
            *givenUp = true;
        return fail(QStringLiteral("The drawing took longer than %1 seconds and was given up.")
                        .arg(static_cast<double>(renderLimit().count()) / 1000, 0, 'g', 3));
    }
    return render->ok || fail(render->why);
}

} // namespace kl::image
