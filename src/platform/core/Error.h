#pragma once

#include <QString>
#include <stdexcept>

namespace kl {

// The program's exception: a message for the user and the stack at the point
// where it was raised, for the error report.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    Error(const QString& message, QString stackTrace);

    const QString& message() const { return message_; }
    // One line per frame: function, file and line.
    const QString& stackTrace() const { return stackTrace_; }

private:
    QString message_;
    QString stackTrace_;
};

// An error the user has already been shown: callers roll back and stay silent.
class ReportedError : public Error {
public:
    using Error::Error;
};

// The current call stack in the error report's format, skipping `skip` frames.
QString currentStackTrace(int skip = 0);

} // namespace kl
