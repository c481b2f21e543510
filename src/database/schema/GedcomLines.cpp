#include "database/schema/GedcomLines.h"

#include "database/schema/GedcomTexts.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QRegularExpression>

namespace kl {

namespace {

// The layout of the tables beside GEDCOM_LINES (GedcomLines.h).
const char* const kHeldTables[] = {
    "CREATE TABLE IF NOT EXISTS GEDCOM_TIES (GEDCOM_TIES_ID INTEGER PRIMARY KEY AUTOINCREMENT, REC_KIND TEXT NOT NULL, "
    "REC_ID INTEGER NOT NULL, HOLDER TEXT NOT NULL DEFAULT '', TIE INTEGER NOT NULL, LINES TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS GEDCOM_RECORDS (GEDCOM_RECORDS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "ORD INTEGER NOT NULL, LINES TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS GEDCOM_DOCUMENTS (GEDCOM_DOCUMENTS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "DOC_ID INTEGER NOT NULL, LINES TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS GEDCOM_NOTE_NAMES (GEDCOM_NOTE_NAMES_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "DIGEST TEXT NOT NULL, XREF TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS GEDCOM_NOTE_LINKS (GEDCOM_NOTE_LINKS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "DIGEST TEXT NOT NULL, REC_KIND TEXT NOT NULL DEFAULT '', REC_ID INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS IX_GEDCOM_TIES_REC_ID ON GEDCOM_TIES (REC_ID, REC_KIND)",
    "CREATE INDEX IF NOT EXISTS IX_GEDCOM_DOCUMENTS_DOC_ID ON GEDCOM_DOCUMENTS (DOC_ID)",
    "CREATE INDEX IF NOT EXISTS IX_GEDCOM_NOTE_LINKS_REC_ID ON GEDCOM_NOTE_LINKS (REC_ID, REC_KIND)",
};

// The rows of GEDCOM_LINES an earlier layout marked as something else than
// a line at its place.
const char kMarkedRows[] = "ORD < 0 OR REC_KIND = '' OR HOLDER = '(document)'";

// A NOTE record's rows of the earlier layout: its own level-0 line ("0 @N1@
// NOTE", ORD -1) and each record that pointed to it ("1 NOTE @INDI:5@", or
// "1 NOTE" for no one, ORD -2).
void moveNoteRows(db::Connection& c)
{
    static const QRegularExpression kName(QStringLiteral("^0 (@[^@ ]+@) NOTE"));
    static const QRegularExpression kLink(QStringLiteral("^1 NOTE @(INDI|FAM|SOUR|REPO|OBJE):(\\d+)@$"));
    db::Statement st(c, QStringLiteral("SELECT ORD, HOLDER, LINES FROM GEDCOM_LINES WHERE REC_KIND = 'NOTE' AND ORD IN (-1, -2) "
                                       "ORDER BY GEDCOM_LINES_ID"));
    db::Statement name(c, QStringLiteral("INSERT INTO GEDCOM_NOTE_NAMES (DIGEST, XREF) VALUES (?, ?)"));
    db::Statement link(c, QStringLiteral("INSERT INTO GEDCOM_NOTE_LINKS (DIGEST, REC_KIND, REC_ID) VALUES (?, ?, ?)"));
    while (st.step()) {
        if (st.int64(0) == -1) {
            const QRegularExpressionMatch m = kName.match(st.text(2));
            if (!m.hasMatch())
                continue;
            name.reset();
            name.bind(1, st.text(1));
            name.bind(2, m.captured(1));
            name.execute();
            continue;
        }
        const QRegularExpressionMatch m = kLink.match(st.text(2).trimmed());
        link.reset();
        link.bind(1, st.text(1));
        link.bind(2, m.hasMatch() ? m.captured(1) : QString());
        link.bind(3, m.hasMatch() ? m.captured(2).toLongLong() : 0);
        link.execute();
    }
}

} // namespace

void splitGedcomLines(db::Connection& c)
{
    bool missing = false;
    for (const char* table : {kGedcomTiesTable, kGedcomRecordsTable, kGedcomDocumentsTable, kGedcomNoteNamesTable,
                              kGedcomNoteLinksTable})
        missing = missing || !c.tableExists(QString::fromLatin1(table));
    const bool lines = c.tableExists(QString::fromLatin1(kGedcomLinesTable));
    const bool marked = lines && c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GEDCOM_LINES WHERE %1)")
                                              .arg(QString::fromLatin1(kMarkedRows)))
                                     .toBool();
    if (!missing && !marked)
        return;
    db::Transaction tr(c);
    for (const char* sql : kHeldTables)
        c.exec(QString::fromLatin1(sql));
    if (marked) {
        c.exec(QStringLiteral("INSERT INTO GEDCOM_RECORDS (ORD, LINES) SELECT ORD, LINES FROM GEDCOM_LINES "
                              "WHERE REC_KIND = '' ORDER BY ORD, GEDCOM_LINES_ID"));
        c.exec(QStringLiteral("INSERT INTO GEDCOM_DOCUMENTS (DOC_ID, LINES) SELECT REC_ID, LINES FROM GEDCOM_LINES "
                              "WHERE REC_KIND = 'OBJE' AND HOLDER = '(document)' ORDER BY GEDCOM_LINES_ID"));
        c.exec(QStringLiteral("INSERT INTO GEDCOM_TIES (REC_KIND, REC_ID, HOLDER, TIE, LINES) SELECT REC_KIND, REC_ID, HOLDER, "
                              "-ORD, LINES FROM GEDCOM_LINES WHERE ORD < 0 AND REC_KIND NOT IN ('', 'NOTE') "
                              "AND HOLDER <> '(document)' ORDER BY GEDCOM_LINES_ID"));
        moveNoteRows(c);
        c.exec(QStringLiteral("DELETE FROM GEDCOM_LINES WHERE %1").arg(QString::fromLatin1(kMarkedRows)));
    }
    tr.commit();
}

void deleteGedcomLines(db::Connection& c, const char* kind, qint64 id)
{
    // The forms its notes were written in go with them: a record made later
    // under the same key holds notes of its own.
    deleteGedcomTexts(c, kind, id);
    const db::Params key{{{}, QString::fromLatin1(kind)}, {{}, id}};
    // A project no open has brought up to date may lack a table: it then
    // keeps no such rows either.
    for (const char* table : {kGedcomLinesTable, kGedcomTiesTable})
        if (c.tableExists(QString::fromLatin1(table)))
            c.exec(QStringLiteral("DELETE FROM %1 WHERE REC_KIND = ? AND REC_ID = ?").arg(QString::fromLatin1(table)), key);
    if (qstrcmp(kind, "OBJE") == 0 && c.tableExists(QString::fromLatin1(kGedcomDocumentsTable)))
        c.exec(QStringLiteral("DELETE FROM GEDCOM_DOCUMENTS WHERE DOC_ID = ?"), {{{}, id}});
    // A NOTE record it pointed to no longer points back to it (a record made
    // later under the same key did not point there); the row stays, naming
    // no one, so the note still leaves as a pointer only where a file had one.
    if (c.tableExists(QString::fromLatin1(kGedcomNoteLinksTable)))
        c.exec(QStringLiteral("UPDATE GEDCOM_NOTE_LINKS SET REC_KIND = '', REC_ID = 0 WHERE REC_KIND = ? AND REC_ID = ?"), key);
}

std::vector<GedcomLinesRow> gedcomLinesOf(db::Connection& c, const char* kind, qint64 id)
{
    std::vector<GedcomLinesRow> out;
    const auto read = [&](const char* table, const QString& sql, bool byKind) {
        if (!c.tableExists(QString::fromLatin1(table)))
            return;
        db::Statement st(c, sql);
        st.bind(1, id);
        if (byKind)
            st.bind(2, QString::fromLatin1(kind));
        while (st.step())
            out.push_back({st.text(0), st.text(1)});
    };
    // A document's lines as the file wrote them are the record's own.
    if (qstrcmp(kind, "OBJE") == 0)
        read(kGedcomDocumentsTable, QStringLiteral("SELECT '', LINES FROM GEDCOM_DOCUMENTS WHERE DOC_ID = ? ORDER BY GEDCOM_DOCUMENTS_ID"),
             false);
    read(kGedcomLinesTable, QStringLiteral("SELECT HOLDER, LINES FROM GEDCOM_LINES WHERE REC_ID = ? AND REC_KIND = ? "
                                           "ORDER BY GEDCOM_LINES_ID"),
         true);
    read(kGedcomTiesTable, QStringLiteral("SELECT HOLDER, LINES FROM GEDCOM_TIES WHERE REC_ID = ? AND REC_KIND = ? "
                                          "ORDER BY GEDCOM_TIES_ID"),
         true);
    return out;
}

QString gedcomLinesShown(db::Connection& c, const QString& lines)
{
    static const QRegularExpression kPointer(QStringLiteral("^(\\d+ \\S+) @(INDI|FAM|SOUR|REPO|OBJE|SUBM|VOID):(\\d+)@$"));
    const auto name = [&c](const QString& kind, qint64 id) -> QString {
        static const QHash<QString, QString> kNames{
            {QStringLiteral("INDI"), QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?")},
            {QStringLiteral("FAM"), QStringLiteral("SELECT TRIM(COALESCE(A.DISPLAY_NAME, '') || ' + ' || COALESCE(B.DISPLAY_NAME, ''), ' +') "
                                                   "FROM FAM F LEFT JOIN PERS A ON A.PERS_ID = F.PERS1_ID "
                                                   "LEFT JOIN PERS B ON B.PERS_ID = F.PERS2_ID WHERE F.FAM_ID = ?")},
            {QStringLiteral("SOUR"), QStringLiteral("SELECT SOUR_NAME FROM SOUR WHERE SOUR_ID = ?")},
            {QStringLiteral("REPO"), QStringLiteral("SELECT REPO_NAME FROM REPO WHERE REPO_ID = ?")},
            {QStringLiteral("OBJE"), QStringLiteral("SELECT COALESCE(NULLIF(DOC_NAME, ''), FILE_NAME) FROM DOC WHERE DOC_ID = ?")},
            {QStringLiteral("SUBM"), QStringLiteral("SELECT SUBM_NAME FROM SUBMITTER WHERE ? = 0 ORDER BY SUBM_ID LIMIT 1")}};
        const QString sql = kNames.value(kind);
        if (sql.isEmpty())
            return {};
        db::Statement st(c, sql);
        st.bind(1, id);
        return st.step() ? st.text(0).trimmed() : QString();
    };
    QStringList out;
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = kPointer.match(line);
        if (!m.hasMatch() || m.captured(1).endsWith(QLatin1String(" CONT")) || m.captured(1).endsWith(QLatin1String(" CONC"))) {
            out << line;
            continue;
        }
        if (m.captured(2) == QLatin1String("VOID")) {
            out << m.captured(1) + QStringLiteral(" @VOID@"); // no one, as the file wrote it
            continue;
        }
        const QString whom = name(m.captured(2), m.captured(3).toLongLong());
        out << m.captured(1) + QStringLiteral(" \u2192 ") + (whom.isEmpty() ? QStringLiteral("?") : whom);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace kl
