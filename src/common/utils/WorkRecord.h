#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kl {

class RunFolder;

// What a long piece of work (an import, a copy, a merge, a site build, a report file's save) is
// doing, kept in the data folder while it runs so that the next start can
// clear what a killed run left and say what became of it.
struct WorkNote {
    QString kind;       // "import", "copy", "merge", "site", "sync"; "pdf", "doc", "xls", "xlsx" (a report's file)
    QString subject;    // what the user worked from: the GEDCOM file's name, the source project's name; the file a PDF save writes
    QString target;     // the project or folder it makes or changes, as the user knows it
    QString buildFile;  // a new project's file while it is built under its temporary name
    QString finalFile;  // the name that file gets when whole
    QString madeFolder; // a documents folder the work made for a new project
    QString buildDir;   // a folder built under a temporary name (a site)
    QString scratchDir; // a scratch folder of the work (unpacked templates)
    int projectId = 0;  // an existing project it changes
    // The sum of the project's key counters when its transaction began, -1
    // before: keys are never given twice, so a larger sum at the next start
    // shows that the work's rows were committed, whatever the note says.
    qint64 keysBefore = -1;
    // A work that changes an existing project writes this text into the
    // project in the transaction it commits (writeWorkMark): found there at
    // the next start, the work's changes were committed, whatever the note says.
    QString mark;
    bool committed = false; // its changes were saved; what follows is bookkeeping
    QString noteFolder;     // where a note of a dead run lies (readInterruptedWork); not written
};

// The note of one running piece of work: written when made, rewritten by
// update(), removed when the work ends (whole, failed or cancelled). Each
// note lies in a folder of its own under "<data folder>/work", held by a lock
// while the process lives, so that a note of another running program is
// never taken for an interrupted one.
class WorkRecord {
public:
    explicit WorkRecord(const WorkNote& note);
    ~WorkRecord();
    WorkRecord(const WorkRecord&) = delete;
    WorkRecord& operator=(const WorkRecord&) = delete;

    const WorkNote& note() const { return note_; }
    // Writes the changed note before the step it describes is taken.
    void update(const WorkNote& note);

    // Test hook: runs when a new note is written beside the old one, just
    // before it takes the old one's place.
    static void setBeforeRename(std::function<void()> hook) { beforeRename_ = std::move(hook); }

private:
    void write();
    WorkNote note_;
    std::unique_ptr<RunFolder> folder_;
    static std::function<void()> beforeRename_;
};

// The notes of work whose process died. They stay until
// forgetInterruptedWork removes them: what the start tells about them is
// told again at the next start when nobody answered it.
QList<WorkNote> readInterruptedWork();
void forgetInterruptedWork(const QList<WorkNote>& notes);
// Both at once, without the folders that held no sound note: each note is read once.
QList<WorkNote> takeInterruptedWork();

// The folder of the notes.
QString workNotesFolder();

} // namespace kl
