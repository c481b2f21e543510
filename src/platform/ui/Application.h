#pragma once

#include <QApplication>

#include <functional>

namespace kl::ui {

// The application object. An exception that escapes an event handler is
// caught here and handed to the installed handler, so that the event loop
// goes on; without a handler it propagates as usual.
class Application : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const QString& message, const QString& trace)>;

    Application(int& argc, char** argv);

    static void setExceptionHandler(ExceptionHandler handler);
    static bool hasExceptionHandler();
    // Hands an exception to the handler (or writes it to stderr when there is none).
    static void handleException(const QString& message, const QString& trace);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool deliver(QObject* receiver, QEvent* event);
};

// Routes exceptions that nothing caught: std::terminate writes the report to
// stderr, shows it through the handler when on the main thread, then aborts.
void installTerminateHandler();

} // namespace kl::ui
