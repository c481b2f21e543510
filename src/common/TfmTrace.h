#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kl {

// The error-report dialog: the failure's message, its stack trace, the user's
// e-mail address and notes, and a button that sends the report.
class TfmTrace : public QDialog {
    Q_OBJECT
public:
    explicit TfmTrace(QWidget* parent = nullptr);

    QLabel* lblCaption2;
    QPlainTextEdit* mmTrace;
    QLineEdit* edEmail;
    QPlainTextEdit* edNotes;
    QPushButton* bnSend;
    QPushButton* bnCancel;

    void setStackTrace(const QString& trace);
    QString stackTrace() const;

    // Shows the dialog modally; returns QDialog::Accepted when the user chose to send.
    int showModal();

    // Tests answer the dialog through this hook instead of a modal loop.
    static std::function<int(TfmTrace&)>& testHook();
    // The dialog currently shown, or nullptr.
    static TfmTrace* current();
};

// The report's text: date, version, e-mail, notes, message and trace, lines joined by "\r\n".
QString buildTraceReport(const QString& version, const QString& email, const QString& notes,
                         const QString& message, const QString& trace);

// Sends a report by mail. Delivery belongs to the mail account settings; a
// failure is dropped silently (the user is not bothered about a lost report).
using TraceMailer = std::function<void(const QString& subject, const QString& body)>;
void setTraceMailer(TraceMailer mailer);
void sendTraceReport(const QString& body);

} // namespace kl
