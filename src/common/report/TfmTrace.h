#pragma once

#include "common/report/MailSettings.h"
#include "common/report/TraceReport.h"

#include <QDialog>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kl {

// The error report dialog: the failure's message, the user's notes and e-mail
// address, and the offer to mail the report to support. ShowTrace drives it;
// its steps are public so that they run without exec().
class TfmTrace : public QDialog {
    Q_OBJECT
public:
    static inline const QString kRegKey = QStringLiteral("SOFTWARE\\KL\\fmTrace");

    explicit TfmTrace(QWidget* parent = nullptr);

    // The failure's message (shown, cut to two lines) and its stack trace.
    void setMessage(const QString& message);
    void setTrace(const QString& stackTrace);
    const QString& message() const { return message_; }
    const QStringList& traceLines() const { return trace_; }

    // Tests fix the time, locale and version; otherwise the current ones.
    void setFixedStamp(const ReportStamp& stamp) { stamp_ = stamp; }
    TraceReport report() const;

    // Shows the report as it would be sent now; stores nothing.
    void lblCaption5Click();
    // After the dialog closed: when it closed with Send, mails the report from
    // `sender` (or offers the clipboard when mail is not set up).
    MailResult finish(MailSender sender);

    QFrame* Shape1 = nullptr;
    QLabel* lblCaption1 = nullptr;
    QLabel* cxImage1 = nullptr;
    QLabel* lblCaption2 = nullptr;
    QLabel* lblCaption3 = nullptr;
    QLabel* lblCaption4 = nullptr;
    QLabel* lblCaption5 = nullptr;
    QLabel* lblCaption6 = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QLabel* lblCaption7 = nullptr;
    QLineEdit* edEmail = nullptr;
    QPushButton* bnSend = nullptr;
    QPushButton* bnCansel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void fitToContents();

    bool shown_ = false;
    QString message_;
    QStringList trace_;
    std::optional<ReportStamp> stamp_;
};

} // namespace kl
