#include "platform/core/Error.h"

#include <boost/stacktrace.hpp>

#include <mutex>

namespace kl {

namespace {

QString format(const boost::stacktrace::stacktrace& st)
{
    QString out;
    for (const auto& frame : st)
        out += stackFrameText(frame.address());
    return out;
}

} // namespace

QString stackFrameText(const void* address)
{
    const boost::stacktrace::frame frame(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(address));
    const std::string name = frame.name();
    if (name.empty())
        return {};
    QString out = QString::fromStdString(name);
    const std::string file = frame.source_file();
    if (!file.empty())
        out += QStringLiteral(" (") + QString::fromStdString(file) + QLatin1Char(':') + QString::number(frame.source_line())
            + QLatin1Char(')');
    return out + QLatin1Char('\n');
}

struct Error::Trace {
    boost::stacktrace::stacktrace frames;
    std::once_flag resolved;
    QString text;
};

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message), trace_(std::make_shared<Trace>())
{
    // Skip this constructor: the trace starts where the error was raised.
    trace_->frames = boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1));
}

Error::Error(const QString& message, QString stackTrace)
    : std::runtime_error(message.toStdString()), message_(message), trace_(std::make_shared<Trace>())
{
    std::call_once(trace_->resolved, [&] { trace_->text = std::move(stackTrace); });
}

const QString& Error::stackTrace() const
{
    std::call_once(trace_->resolved, [this] { trace_->text = format(trace_->frames); });
    return trace_->text;
}

QString currentStackTrace(int skip)
{
    return format(boost::stacktrace::stacktrace(static_cast<std::size_t>(skip) + 1, static_cast<std::size_t>(-1)));
}

QString stackTraceOf(const std::exception& e)
{
    if (const auto* err = dynamic_cast<const Error*>(&e))
        return err->stackTrace();
    return currentStackTrace(1);
}

QString messageOf(const std::exception& e)
{
    if (const auto* err = dynamic_cast<const Error*>(&e))
        return err->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace kl
