#include "platform/core/CloseRequest.h"

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace kl {

namespace {

struct Entry {
    int id;
    std::function<void()> answer;
    bool answered = false;
};

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

int lastId = 0;
std::atomic<bool> requestedFlag{false};

// The latest registered answer not yet run, marked as run.
std::optional<std::function<void()>> takeNext()
{
    const std::lock_guard<std::mutex> hold(lock());
    std::vector<Entry>& list = entries();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!it->answered) {
            it->answered = true;
            return it->answer;
        }
    return std::nullopt;
}

} // namespace

AtCloseRequest::AtCloseRequest(std::function<void()> answer)
{
    const std::lock_guard<std::mutex> hold(lock());
    id_ = ++lastId;
    entries().push_back({id_, std::move(answer)});
}

AtCloseRequest::~AtCloseRequest()
{
    const std::lock_guard<std::mutex> hold(lock());
    std::vector<Entry>& list = entries();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id_) {
            list.erase(it);
            break;
        }
}

void AtCloseRequest::answerAll()
{
    requestedFlag = true;
    while (const std::optional<std::function<void()>> answer = takeNext()) {
        try {
            if (*answer)
                (*answer)();
        } catch (const std::exception& e) {
            qWarning("An answer to the close request failed: %s", e.what());
        }
    }
}

bool AtCloseRequest::requested()
{
    return requestedFlag;
}

void AtCloseRequest::clearRequest()
{
    requestedFlag = false;
    const std::lock_guard<std::mutex> hold(lock());
    for (Entry& e : entries())
        e.answered = false;
}

} // namespace kl
