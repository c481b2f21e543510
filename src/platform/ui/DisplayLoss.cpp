/*
 * Hooks Qt's message output for the lifetime of a watch and ends the process when the loss warning
 * arrives. The handler and its callback are file-wide state, so only one watch may live at a time.
 */
#include "platform/ui/DisplayLoss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace kl::ui {

namespace {

QtMessageHandler previousHandler = nullptr;
std::function<int()>* lostHandler = nullptr;
bool handling = false;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    // The message has been passed on by now; whatever fails one of these tests needs nothing more.
    if (type != QtWarningMsg || handling || !lostHandler || !DisplayLossWatch::isLossMessage(message) || !onMainThread())
        return;
    handling = true;
    int status = 1;
    try {
        status = (*lostHandler)();
    } catch (...) {
        // An exception must not leave a message handler, so it becomes exit status 1.
        status = 1;
    }
    // _Exit need not flush open streams, so buffered output is written first.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

DisplayLossWatch::DisplayLossWatch(std::function<int()> onLost)
{
    lostHandler = new std::function<int()>(std::move(onLost));
    handling = false;
    previousHandler = qInstallMessageHandler(watchMessages);
}

DisplayLossWatch::~DisplayLossWatch()
{
    // Unhooked before the callback is deleted, so later messages no longer reach watchMessages.
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    delete lostHandler;
    lostHandler = nullptr;
}

bool DisplayLossWatch::isLossMessage(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

} // namespace kl::ui
