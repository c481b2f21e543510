#include "platform/core/Error.h"

#include <boost/stacktrace.hpp>

namespace kl {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message), stackTrace_(currentStackTrace(1))
{
}

Error::Error(const QString& message, QString stackTrace)
    : std::runtime_error(message.toStdString()), message_(message), stackTrace_(std::move(stackTrace))
{
}

QString currentStackTrace(int skip)
{
    const boost::stacktrace::stacktrace st(static_cast<std::size_t>(skip) + 1, static_cast<std::size_t>(-1));
    QString out;
    for (const auto& frame : st) {
        const std::string name = frame.name();
        if (name.empty())
            continue;
        out += QString::fromStdString(name);
        const std::string file = frame.source_file();
        if (!file.empty())
            out += QStringLiteral(" (") + QString::fromStdString(file) + QLatin1Char(':')
                + QString::number(frame.source_line()) + QLatin1Char(')');
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace kl
