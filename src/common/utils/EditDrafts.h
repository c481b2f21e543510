#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kl {

// What a user typed into a record editor that could not be saved when the
// program was asked to close from outside (a logout, a shutdown, `kill`):
// kept in the data folder until the next start has offered it back and had
// an answer.
struct EditDraft {
    QString editor;      // the editor's class ("kl::TfmPers")
    int projectId = -1;  // the project open then
    int mode = 0;        // the editor's open mode
    int recordId = -1;   // the record edited (-1 for a new one)
    QString subject;     // whose changes, as the user knows the record
    QJsonObject fields;  // the editor's fields by object name
    QJsonObject context; // where the record belongs, for editors that need it to reopen
    QString file;        // where it is kept (filled when read)
};

// Writes a draft beside the others; false when it cannot be written.
bool keepEditDraft(const EditDraft& draft);
// The drafts kept for a project, oldest first.
QList<EditDraft> editDraftsOf(int projectId);
// Removes a draft once its offer was answered.
void dropEditDraft(const EditDraft& draft);

// The draft the next editor of its kind takes over when it opens (set by the
// start's offer just before it opens the editor).
void setEditDraftToRestore(std::optional<EditDraft> draft);
std::optional<EditDraft> takeEditDraftToRestore(const QString& editor, int recordId);

} // namespace kl
