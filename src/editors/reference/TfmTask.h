#pragma once

#include "editors/reference/ReferenceEditor.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace kl {

class PersonChoiceEdit;

// The research task editor: subject, priority, status, percentage complete,
// start and due dates, the person concerned and a description.
class TfmTask : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmTask(QWidget* parent = nullptr);

    void PrepareNew(int persId);
    void Load(int taskId);
    void Localize();
    // The status rule: a task at 100 % takes the percentage of the new status.
    void setStatus(int status);

    int fTaskId = -1;
    int draftRecordId() const override { return fTaskId; }

    QLineEdit* edSubject = nullptr;
    QComboBox* cbPriority = nullptr;
    QComboBox* cbStatus = nullptr;
    QSpinBox* edProgress = nullptr;
    QLineEdit* edStartDate = nullptr;
    QLineEdit* edDueDate = nullptr;
    PersonChoiceEdit* cbPers = nullptr;
    QPlainTextEdit* edNotes = nullptr;

protected:
    bool save() override;

private:
};

// `edit` false: a new task, preset to `persId` when above 0; true: the task
// `taskId`. True when the task was stored; `taskId` then holds its key.
bool ShowTask(bool edit, int persId, int& taskId);

} // namespace kl
