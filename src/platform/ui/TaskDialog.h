#pragma once

#include "platform/ui/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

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

// Tests: answers radio task dialogs from a queue (an index, or -1 for a close)
// and records each question. An unexpected question throws.
class ScriptedTaskDialogs {
public:
    ScriptedTaskDialogs();
    ~ScriptedTaskDialogs();
    ScriptedTaskDialogs(const ScriptedTaskDialogs&) = delete;
    ScriptedTaskDialogs& operator=(const ScriptedTaskDialogs&) = delete;

    void answer(int index) { answers_.push_back(index); }
    const std::vector<RadioTask>& asked() const { return asked_; }
    int pending() const { return static_cast<int>(answers_.size()); }

    int take(const RadioTask& task);

private:
    std::deque<int> answers_;
    std::vector<RadioTask> asked_;
    ScriptedTaskDialogs* previous_ = nullptr;
};

} // namespace kl::ui
