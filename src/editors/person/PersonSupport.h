#pragma once

#include "platform/ui/Dialogs.h"

#include <QString>

class QWidget;

namespace kl::person {

// The duplicate-name question: Yes, No and Cancel (the default), the found
// persons behind the expand button; Escape answers Cancel.
ui::Button askDuplicates(QWidget* parent, const QString& caption, const QString& title, const QString& text,
                         const QString& expandCaption, const QString& found);

// A file chosen from disk becomes a document of the open project (album 1)
// inside the save's transaction; returns its DOC_ID.
int addDocumentFromDisk(const QString& path);
// Deletes a document inside the save's transaction; its file goes after the commit.
void deleteDocument(int docId);

// What follows a committed save or delete of a person: the shared lists the
// main window shows are reopened on their rows.
void afterPersonSaved(int persId);
void afterPersonDeleted(int persId);

} // namespace kl::person
