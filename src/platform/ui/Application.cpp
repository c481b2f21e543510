#include "platform/ui/Application.h"

#include "platform/core/Error.h"
#include "platform/core/ThrowTrace.h"

#include <QDialog>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace kl::ui {

namespace {
Application::ExceptionHandler& handlerSlot()
{
    static Application::ExceptionHandler h;
    return h;
}

void toStderr(const QString& message, const QString& trace)
{
    std::fprintf(stderr, "Unhandled exception: %s\n%s\n", message.toLocal8Bit().constData(),
                 trace.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString messageOf(std::exception_ptr p)
{
    try {
        std::rethrow_exception(p);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}
// A dialog opens no smaller than its layout needs, so that every field can be
// read whatever the language's captions and whatever size was stored or set:
// an explicit minimum size stops the layout from raising the window's own.
void fitDialogToLayout(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::Show || !receiver->isWidgetType())
        return;
    auto* dialog = qobject_cast<QDialog*>(receiver);
    if (!dialog || !dialog->isWindow() || !dialog->layout())
        return;
    QSize need = dialog->layout()->totalMinimumSize();
    if (const QScreen* screen = dialog->screen())
        need = need.boundedTo(screen->availableGeometry().size());
    const QSize minimum = dialog->minimumSize().expandedTo(need);
    if (minimum != dialog->minimumSize())
        dialog->setMinimumSize(minimum.boundedTo(dialog->maximumSize()));
    if (dialog->width() < minimum.width() || dialog->height() < minimum.height())
        dialog->resize(dialog->size().expandedTo(minimum).boundedTo(dialog->maximumSize()));
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void Application::setExceptionHandler(ExceptionHandler handler)
{
    handlerSlot() = std::move(handler);
}

bool Application::hasExceptionHandler()
{
    return static_cast<bool>(handlerSlot());
}

void Application::handleException(const QString& message, const QString& trace)
{
    if (handlerSlot())
        handlerSlot()(message, trace);
    else
        toStderr(message, trace);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // A window sizes itself as it is first shown (stored placement, its own
    // defaults): the fit comes after it.
    if (event->type() == QEvent::Show && qobject_cast<QDialog*>(receiver)) {
        const QPointer<QObject> alive(receiver);
        const bool result = deliver(receiver, event);
        if (alive)
            fitDialogToLayout(receiver, event);
        return result;
    }
    return deliver(receiver, event);
}

bool Application::deliver(QObject* receiver, QEvent* event)
{
    if (!handlerSlot())
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The trace of the raising point was recorded when it was thrown.
        const QString trace = lastThrowTrace();
        handleException(messageOf(std::current_exception()), trace);
        return false;
    }
}

void installTerminateHandler()
{
    std::set_terminate([] {
        QString message = QStringLiteral("Unknown exception");
        if (std::exception_ptr p = std::current_exception())
            message = messageOf(p);
        const QString trace = lastThrowTrace();
        toStderr(message, trace);
        if (handlerSlot() && QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread())
            handlerSlot()(message, trace);
        std::abort();
    });
}

} // namespace kl::ui
