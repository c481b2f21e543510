#pragma once

// The GEDCOM lines a project keeps because it has no place for them (the
// GEDCOM_LINES table and those beside it: see database/schema/GedcomLines.h
// for their columns, exchange/HeldStore.h for how they are read and
// written): the form of the lines and of the pointers inside them.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::gedcom {

// One row of GEDCOM_LINES, or of GEDCOM_TIES (`tie` > 0).
struct HeldLines {
    QString kind; // "INDI", "FAM", "SOUR", "REPO", "OBJE", "HEAD", "SUBM", "NOTE"
    qint64 recId = 0;
    QString holder;
    int ord = 0;
    QString lines;
    // A child's tie lines kept beside another tie: the CHILD.TYPE_ID they
    // go back with.
    int tie = 0;
};

// One of the kept lines.
struct HeldLine {
    int level = 0;
    QString xref; // of a level-0 line only
    QString tag;
    QString value;
    bool pointer = false; // the value is a record's cross-reference (resolveHeldLines)
};

// "TAG:n", one step of a holder path.
QString heldStep(QStringView tag, int count);
// Appends a line (a value's line breaks as CONT lines below it) to `out`.
void appendHeldLine(QString& out, int level, QStringView xref, QStringView tag, QStringView value);
// The lines of one row; a line that does not read as one is left out.
std::vector<HeldLine> splitHeldLines(const QString& lines);

// The stored form of a pointer to a record the import made ("@INDI:12@"),
// and its reading: false for any other value. "@VOID:0@" is a 7.0 file's
// pointer to no one ("@VOID@"); "@SUBM:0@" the project's submitter, the
// one the import read and every export writes.
QString heldPointer(const QString& kind, qint64 id);
bool readHeldPointer(QStringView value, QString& kind, qint64& id);
// A value that is a cross-reference ("@P1@"): written as it stands.
bool isHeldXref(QStringView value);
// The lines of one row with each stored pointer replaced by what `resolve`
// gives for it; a line whose pointer it gives nothing for is left out with
// every line below it. A cross-reference of a record kept whole becomes what
// `whole` gives for it (nothing: the line goes the same way), or stays
// without it. A continuation is text, whatever it says.
std::vector<HeldLine> resolveHeldLines(const QString& lines,
                                       const std::function<QString(const QString& kind, qint64 id)>& resolve,
                                       const std::function<QString(const QString& xref)>& whole = {});
// The lines joined again as LINES holds them.
QString joinHeldLines(const std::vector<HeldLine>& lines);

} // namespace kl::gedcom
