#pragma once

#include <deque>
#include <functional>

class QDialog;

namespace kl::ui {

// Shows a modal dialog and returns its result (QDialog::Accepted or Rejected).
// Tests install a ScriptedModals, which hands each dialog to the next queued
// step instead: the step fills fields and returns the result, so no test waits
// on a window.
int execModal(QDialog& dialog);

class ScriptedModals {
public:
    using Step = std::function<int(QDialog&)>;
    ScriptedModals();
    ~ScriptedModals();
    ScriptedModals(const ScriptedModals&) = delete;
    ScriptedModals& operator=(const ScriptedModals&) = delete;

    void push(Step step) { steps_.push_back(std::move(step)); }
    int shown() const { return shown_; }
    int pending() const { return static_cast<int>(steps_.size()); }

    int run(QDialog& dialog);

private:
    std::deque<Step> steps_;
    int shown_ = 0;
    ScriptedModals* previous_ = nullptr;
};

} // namespace kl::ui
