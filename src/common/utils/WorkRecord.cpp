/*
 * Keeps a note on disk about work in progress, so that a later run can learn what a killed one
 * left behind. A WorkRecord owns a folder under the notes folder and rewrites the note in it at
 * construction and on each update. On the other side, readInterruptedWork collects the notes whose
 * folder lock can be taken, and forgetInterruptedWork deletes their folders. The lock is what
 * tells a living run's folder from an abandoned one.
 */
#include "common/utils/WorkRecord.h"

#include "platform/core/Paths.h"
#include "platform/core/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cstdio>

namespace kl {

namespace {

const QString kPrefix = QStringLiteral("work-");
const QString kNoteName = QStringLiteral("note.json");
// A note is small; anything larger was not written by this program.
constexpr qint64 kMaxNote = 64 * 1024;

// The keys must match those in fromJson. The note's own folder is not stored; readInterruptedWork
// fills it in from where the note was found.
QByteArray toJson(const WorkNote& n)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), n.kind);
    o.insert(QStringLiteral("subject"), n.subject);
    o.insert(QStringLiteral("target"), n.target);
    o.insert(QStringLiteral("buildFile"), n.buildFile);
    o.insert(QStringLiteral("finalFile"), n.finalFile);
    o.insert(QStringLiteral("madeFolder"), n.madeFolder);
    o.insert(QStringLiteral("buildDir"), n.buildDir);
    o.insert(QStringLiteral("scratchDir"), n.scratchDir);
    o.insert(QStringLiteral("projectId"), n.projectId);
    o.insert(QStringLiteral("committed"), n.committed);
    o.insert(QStringLiteral("keysBefore"), double(n.keysBefore));
    o.insert(QStringLiteral("mark"), n.mark);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Damaged bytes give an empty object, so the fields fall back to empty, 0 or false. A missing
// keysBefore becomes -1, which keeps it apart from a stored 0.
WorkNote fromJson(const QByteArray& bytes)
{
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    WorkNote n;
    n.kind = o.value(QStringLiteral("kind")).toString();
    n.subject = o.value(QStringLiteral("subject")).toString();
    n.target = o.value(QStringLiteral("target")).toString();
    n.buildFile = o.value(QStringLiteral("buildFile")).toString();
    n.finalFile = o.value(QStringLiteral("finalFile")).toString();
    n.madeFolder = o.value(QStringLiteral("madeFolder")).toString();
    n.buildDir = o.value(QStringLiteral("buildDir")).toString();
    n.scratchDir = o.value(QStringLiteral("scratchDir")).toString();
    n.projectId = o.value(QStringLiteral("projectId")).toInt();
    n.committed = o.value(QStringLiteral("committed")).toBool();
    n.keysBefore = static_cast<qint64>(o.value(QStringLiteral("keysBefore")).toDouble(-1));
    n.mark = o.value(QStringLiteral("mark")).toString();
    return n;
}

} // namespace

// Shared by all records and called, when set, between the writing of the part file and the rename.
std::function<void()> WorkRecord::beforeRename_;

QString workNotesFolder()
{
    return dataDir() + QStringLiteral("work");
}

WorkRecord::WorkRecord(const WorkNote& note) : note_(note)
{
    // Without a private notes folder folder_ stays null and write() does nothing: the work goes on
    // without a note.
    if (RunFolder::makePrivateFolder(workNotesFolder()))
        folder_ = std::make_unique<RunFolder>(workNotesFolder(), kPrefix);
    write();
}

WorkRecord::~WorkRecord() = default; // the folder goes with its note

void WorkRecord::update(const WorkNote& note)
{
    note_ = note;
    write();
}

void WorkRecord::write()
{
    if (!folder_ || folder_->path().isEmpty())
        return;
    // Written beside and renamed over the note in one step: a kill leaves
    // the old note or the new one, whole.
    const QDir dir(folder_->path());
    // The part file lies in the note's own folder, since a rename is one step only within a file
    // system.
    const QString part = dir.filePath(kNoteName + QStringLiteral(".part"));
    if (RunFolder::writePrivateFile(part, toJson(note_))) {
        if (beforeRename_)
            beforeRename_();
        // QFile::rename refuses an existing target, so it would fail from the second write on; the
        // POSIX call replaces the note. On failure the old note stays and the part file is
        // removed.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(dir.filePath(kNoteName)).constData()) != 0)
            QFile::remove(part);
    }
}

QList<WorkNote> takeInterruptedWork()
{
    QList<WorkNote> notes = readInterruptedWork();
    // Must come before the filter: folders whose note has no kind are deleted here too, and would
    // otherwise be found again on the next call.
    forgetInterruptedWork(notes);
    notes.removeIf([](const WorkNote& n) { return n.kind.isEmpty(); });
    return notes;
}

void forgetInterruptedWork(const QList<WorkNote>& notes)
{
    const QString base = QFileInfo(workNotesFolder()).absoluteFilePath();
    for (const WorkNote& n : notes) {
        // What follows is a recursive delete, so the path must be a real directory directly inside
        // the notes folder with the "work-" prefix. "work/work-a" passes; "work/work-a/sub" does
        // not, as its parent differs.
        const QFileInfo f(n.noteFolder);
        if (n.noteFolder.isEmpty() || f.isSymLink() || !f.isDir() || f.absolutePath() != base
            || !f.fileName().startsWith(kPrefix))
            continue;
        QLockFile lock(QDir(f.filePath()).filePath(QStringLiteral(".lock")));
        // Zero turns off expiry by age, so a run that lasts for hours keeps its lock. QLockFile
        // still takes over a lock whose process on this machine has died.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // taken by a living run meanwhile
        lock.unlock();
        QDir(f.filePath()).removeRecursively();
    }
}

QList<WorkNote> readInterruptedWork()
{
    QList<WorkNote> out;
    const QString base = workNotesFolder();
    const QFileInfo bi(base);
    if (!bi.isDir() || bi.isSymLink())
        return out;
    const QFileInfoList found =
        QDir(base).entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& f : found) {
        if (f.isSymLink() || !f.isDir())
            continue;
        QLockFile lock(QDir(f.filePath()).filePath(QStringLiteral(".lock")));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // a living run's
        QFile note(QDir(f.filePath()).filePath(kNoteName));
        const QFileInfo ni(note.fileName());
        WorkNote n;
        // A link, an oversized file or one that cannot be opened is not read, and the note keeps
        // its defaults.
        if (ni.isFile() && !ni.isSymLink() && ni.size() <= kMaxNote && note.open(QIODevice::ReadOnly))
            n = fromJson(note.readAll());
        note.close();
        // The lock is not held while the caller works with the notes; forgetInterruptedWork has to
        // take it anew before it deletes.
        lock.unlock();
        // A folder without a sound note (a run killed while it made it) is
        // read as a note of nothing: it goes with the others.
        n.noteFolder = f.filePath();
        out << n;
    }
    return out;
}

} // namespace kl
