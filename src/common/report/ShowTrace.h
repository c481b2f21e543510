#pragma once

#include "common/report/MailSettings.h"

#include <QString>

#include <exception>

namespace kl {

// Shows the error report for a caught exception and mails it when the user
// presses Send. A kl::Error reports the stack where it was raised; any other
// exception the stack of the caller. Shows and frees only its own dialog and
// never throws. The application-wide handler passes MailSender::Handler.
void ShowTrace(const std::exception& e, MailSender sender = MailSender::Report) noexcept;
// The same for a failure known only by its message and trace (an exception of
// unknown type, for one).
void ShowTrace(const QString& message, const QString& stackTrace, MailSender sender = MailSender::Report) noexcept;

} // namespace kl
