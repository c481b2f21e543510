#pragma once

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kl::ui {

// A task dialog that asks for one of several choices as radio buttons, with
// only an OK button.
struct RadioTask {
    QString caption;
    QString title;
    QString text;
    QStringList radios;
    int defaultIndex = 0;
    Icon icon = Icon::None;
};

// Shows the dialog; returns the index of the chosen radio button, or -1 when
// the dialog was closed without OK.
int radioTaskDialog(const RadioTask& task, QWidget* parent = nullptr);

// A task dialog with command buttons: a bold title over the text, and an
// optional expand button that shows or hides further text below.
struct Task {
    QString caption;
    QString title;
    QString text;
    Buttons buttons = static_cast<int>(Button::Ok);
    Button defaultButton = Button::None;
    Icon icon = Icon::None;
    // Escape and the close box end the dialog with Button::Cancel.
    bool cancellable = true;
    // Caption of the expand button and the text it shows; no button when the text is empty.
    QString expandCaption;
    QString expandedText;
    // The further text shown from the start (the button then hides it).
    bool expandedOpen = false;
    // Captions of the buttons in the interface language (the string table's
    // "Yes", "No", "&Cancel"...); a button without one keeps the toolkit's caption.
    std::vector<std::pair<Button, QString>> buttonTexts;
    // A check box under the buttons ("Don't ask me again"); none when empty.
    QString verificationText;
    bool verificationChecked = false;
    // A line of small text at the foot of the dialog; none when empty.
    QString footerText;
};

// The window of a Task. taskDialog shows it through execModal, so a test's
// ScriptedModals step may press its buttons; answer() is the button pressed.
class TaskDialogWindow : public QDialog {
public:
    explicit TaskDialogWindow(const Task& task, QWidget* parent = nullptr);

    Button answer() const { return answer_; }
    // The button of a choice, the expand button, and the text it shows.
    QPushButton* button(Button which) const;
    QPushButton* expandButton() const { return expand_; }
    QLabel* expandedLabel() const { return expanded_; }
    // The verification check box (nullptr when the task has none).
    QCheckBox* verificationBox() const { return verification_; }

    // Escape and the close box: Button::Cancel when the task is cancellable, else nothing.
    void reject() override;

private:
    Button answer_ = Button::Cancel;
    bool cancellable_ = true;
    std::vector<std::pair<Button, QPushButton*>> buttons_;
    QPushButton* expand_ = nullptr;
    QLabel* expanded_ = nullptr;
    QCheckBox* verification_ = nullptr;
};

// Shows the dialog; returns the button pressed, or Button::Cancel when the
// dialog was closed without one.
Button taskDialog(const Task& task, QWidget* parent = nullptr);
// The same, reporting the verification box's state when the dialog closed in
// `verified` (its starting state when the dialog was not answered by the user).
Button taskDialog(const Task& task, QWidget* parent, bool* verified);

// Tests: answers task dialogs from queues (radio dialogs an index, or -1 for a
// close; button dialogs a Button) and records each question. An unexpected
// question throws.
class ScriptedTaskDialogs {
public:
    ScriptedTaskDialogs();
    ~ScriptedTaskDialogs();
    ScriptedTaskDialogs(const ScriptedTaskDialogs&) = delete;
    ScriptedTaskDialogs& operator=(const ScriptedTaskDialogs&) = delete;

    void answer(int index) { answers_.push_back(index); }
    void answer(Button button) { buttonAnswers_.push_back(button); }
    // The state the next button dialog leaves its verification box in.
    void answer(Button button, bool verified)
    {
        buttonAnswers_.push_back(button);
        verifyAnswers_.push_back(verified);
    }
    bool takeVerification(bool initial);
    // The answer of a button dialog asked when the queue is empty (instead of
    // failing), for environments where a dialog may come and go unremarked.
    void answerUnexpected(Button button) { fallback_ = button; }
    const std::vector<RadioTask>& asked() const { return asked_; }
    const std::vector<Task>& askedTasks() const { return askedTasks_; }
    int pending() const { return static_cast<int>(answers_.size() + buttonAnswers_.size()); }

    int take(const RadioTask& task);
    Button take(const Task& task);

private:
    std::deque<int> answers_;
    std::deque<Button> buttonAnswers_;
    std::deque<bool> verifyAnswers_;
    Button fallback_ = Button::None;
    std::vector<RadioTask> asked_;
    std::vector<Task> askedTasks_;
    ScriptedTaskDialogs* previous_ = nullptr;
};

} // namespace kl::ui
