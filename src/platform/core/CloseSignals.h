#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kl {

// SIGTERM and SIGHUP (a logout, a shutdown, `kill`) as a request to close:
// the handler only writes a byte into a pipe, and the request reaches
// `onRequest` through the event loop, where the program may do anything. A
// second signal while the first is being answered ends the process at once.
// One object per process; the default handlers come back when it goes.
class CloseSignals : public QObject {
    Q_OBJECT
public:
    explicit CloseSignals(std::function<void()> onRequest, QObject* parent = nullptr);
    ~CloseSignals() override;

private:
    void readRequest();
    std::function<void()> onRequest_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kl
