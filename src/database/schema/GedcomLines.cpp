#include "database/schema/GedcomLines.h"

#include "database/schema/GedcomTexts.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QRegularExpression>

namespace kl {

void deleteGedcomLines(db::Connection& c, const char* kind, qint64 id)
{
    // The forms its notes were written in go with them: a record made later
    // under the same key holds notes of its own.
    deleteGedcomTexts(c, kind, id);
    // A project no open has brought up to date may lack the table: it then
    // keeps no lines either.
    if (!c.tableExists(QString::fromLatin1(kGedcomLinesTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_LINES WHERE REC_KIND = ? AND REC_ID = ?"),
           {{{}, QString::fromLatin1(kind)}, {{}, id}});
    // A NOTE record it pointed to no longer points back to it (a record made
    // later under the same key did not point there); the row stays, pointing
    // to no one, so the note still leaves as a pointer only where a file had one.
    c.exec(QStringLiteral("UPDATE GEDCOM_LINES SET LINES = '1 NOTE' WHERE REC_KIND = 'NOTE' AND REC_ID = 0 AND ORD = ? "
                          "AND LINES = ?"),
           {{{}, kGedcomNotePointerOrd}, {{}, QStringLiteral("1 NOTE @%1:%2@").arg(QString::fromLatin1(kind)).arg(id)}});
}

std::vector<GedcomLinesRow> gedcomLinesOf(db::Connection& c, const char* kind, qint64 id)
{
    std::vector<GedcomLinesRow> out;
    if (!c.tableExists(QString::fromLatin1(kGedcomLinesTable)))
        return out;
    db::Statement st(c, QStringLiteral("SELECT HOLDER, LINES FROM GEDCOM_LINES WHERE REC_KIND = ? AND REC_ID = ? "
                                       "ORDER BY GEDCOM_LINES_ID"));
    st.bind(1, QString::fromLatin1(kind));
    st.bind(2, id);
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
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
