#pragma once

#include "common/report/MailSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

class QWidget;

namespace kl {

enum class MailResult { Sent, Failed, NotSetUp };

// What the report and feedback texts are stamped with. Dialogs take the
// current values; tests fix them.
struct ReportStamp {
    QDateTime when;
    QLocale locale;
    QString version;

    static ReportStamp current();
    // The locale's short date, a blank and its long time without the time zone.
    QString dateText() const;
};

// Sends `body` as plain text in windows-1251 (unmappable characters become
// "?") to the support recipient, under the wait cursor. A failure is logged
// without secrets and otherwise dropped.
MailResult sendSupportMail(MailSender sender, const QString& subject, const QString& body);

// When mail is not set up: asks (caption sInfo) whether to copy `text` to the
// clipboard, and copies it on Yes.
void offerClipboardCopy(const QString& text, QWidget* parent);

} // namespace kl
