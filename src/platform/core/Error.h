#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <stdexcept>

namespace kl {

// The program's exception: a message for the user and the stack at the point
// where it was raised, for the error report. Raising one is cheap: the frames
// are resolved to names only when the trace is first read.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    Error(const QString& message, QString stackTrace);

    const QString& message() const { return message_; }
    // One line per frame, innermost first: function, file and line; no module
    // names, no addresses. Lines end in "\n".
    const QString& stackTrace() const;

private:
    struct Trace;
    QString message_;
    std::shared_ptr<Trace> trace_;
};

// An error the user has already been shown: callers roll back and stay silent.
class ReportedError : public Error {
public:
    using Error::Error;
};

// The current call stack in the error report's format, skipping `skip` frames
// above the caller.
QString currentStackTrace(int skip = 0);
// One frame of a trace, "function (file:line)" and a line feed; empty when the
// frame has no name.
QString stackFrameText(const void* address);

// The stack to report for a caught exception: a kl::Error's own stack from
// where it was raised; for any other exception the stack of the caller, the
// closest place known (other libraries' exceptions carry no stack).
QString stackTraceOf(const std::exception& e);

// The text to show for a caught exception: a kl::Error's message, else what().
QString messageOf(const std::exception& e);

} // namespace kl
