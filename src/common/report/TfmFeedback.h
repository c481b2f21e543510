#pragma once

#include "common/report/SupportMail.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kl {

// The feedback dialog: the user's name, e-mail address and message, mailed to
// support with the program's version and interface language. ShowFeedback
// drives it; its steps are public so that they run without exec().
class TfmFeedback : public QDialog {
    Q_OBJECT
public:
    static inline const QString kRegKey = QStringLiteral("SOFTWARE\\KL\\fmFeedback");

    explicit TfmFeedback(QWidget* parent = nullptr);

    // A field is filled when it holds more than spaces (tabs count as text).
    static bool isFilled(const QString& value);
    // Validates one of the three fields, marking it when blank; true when filled.
    bool edUserNamePropertiesValidate(QWidget* field);
    // The error mark beside a field, shown while the field is invalid.
    QLabel* errorMarkOf(QWidget* field) const;

    void setFixedStamp(const ReportStamp& stamp) { stamp_ = stamp; }
    // The mail body; "Message: " and the message (its lines in CR LF) come last.
    QString messageBody() const;

    // After the dialog closed with Send: mails the body and, once the server
    // accepted it, says so. Offers the clipboard when mail is not set up.
    MailResult finish();

    QLabel* lblMessage = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* edUserName = nullptr;
    QLabel* lblEmail = nullptr;
    QLineEdit* edEmail = nullptr;
    QLabel* lblText = nullptr;
    QPlainTextEdit* edMessage = nullptr;
    QPushButton* bnSend = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QString fieldText(QWidget* field) const;
    void FormShow();
    bool FormCloseQuery(int result);
    void FormClose();

    bool shown_ = false;
    QLabel* errUserName_ = nullptr;
    QLabel* errEmail_ = nullptr;
    QLabel* errMessage_ = nullptr;
    std::optional<ReportStamp> stamp_;
};

// Shows the feedback dialog; true when the user pressed Send (whether or not
// the mail went out).
bool ShowFeedback();

} // namespace kl
