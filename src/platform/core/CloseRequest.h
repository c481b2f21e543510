#pragma once

#include <functional>

namespace kl {

// What a request to close from outside (a logout, a shutdown, `kill`, the
// display taken away) asks of the work and the windows that are open. Each
// holder of running work or of a user's unsaved edit registers its answer
// (stop its worker and clear what it made, save or keep the edit) for as long
// as it holds it; the program runs every answer on the main thread before it
// closes, without asking anything: nobody may be there to answer.
class AtCloseRequest {
public:
    explicit AtCloseRequest(std::function<void()> answer);
    ~AtCloseRequest();
    AtCloseRequest(const AtCloseRequest&) = delete;
    AtCloseRequest& operator=(const AtCloseRequest&) = delete;

    // Marks the request and runs every registered answer once, the latest
    // registered first (a dialog opened over another is answered before it).
    // An answer that throws is passed over; the others still run.
    static void answerAll();
    // True from a request on: windows ask no question then.
    static bool requested();
    // Forgets a request that was answered (a new run of the program in the same process).
    static void clearRequest();

private:
    int id_;
};

} // namespace kl
