// The family section's first half: parents, grandparents, brothers and sisters.
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/person/FamilyLines.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

// Writes the relatives of a person, either as rows of one table (flag 1) or as paragraphs (flag
// 2). Each relative is read by a query that stands on a row, and the shared row and line writers
// turn that row into HTML. The parents are handled first, since the grandparents and the siblings
// are looked up through the parents' ids. Partners and children are then added by
// writePartnersAndChildren, in the table form before the table is closed.
QString lifeNote(const ReportContext& ctx, const ReportQuery& q)
{
    const QString birth = h(q.text("BIRTH_DATE"));
    // A living person without a birth date gets no note at all, whereas a dead one always gets
    // brackets with question marks for what is unknown.
    if (q.boolean("IS_LIFE"))
        return birth.isEmpty() ? QString()
                               : QStringLiteral(" (") + ctx.text(LocRes::sBornAbbrev) + QLatin1Char(' ') + birth
                + QStringLiteral(")");
    const QString death = h(q.text("DEAD_DATE"));
    // Birth "1900" without a death date gives " (1900 - ? )"; with neither date the result is " (
    // ? - ? )".
    return (birth.isEmpty() ? QStringLiteral(" ( ? - ") : QStringLiteral(" (") + birth + QStringLiteral(" - "))
        + (death.isEmpty() ? QStringLiteral("? )") : death + QStringLiteral(" )"));
}

// The label cell must already open the table row, because the last line here closes it. The query
// has to stand on a row.
void writeRelativeRow(ReportFile& f, const QString& labelCell, const ReportQuery& q)
{
    f.line(labelCell);
    f.line(QStringLiteral("    <td class=\"st2\">") + h(q.text("DISPLAY_NAME")) + QStringLiteral("</td>"));
    f.line(QStringLiteral("    <td class=\"st2\" align=\"center\">")
           + h(FormatLifeDates(q.boolean("IS_LIFE"), q.text("BIRTH_DATE"), q.text("DEAD_DATE")))
           + QStringLiteral("</td></tr>"));
}

// Closes the em and p tags that `start` opened, so `start` must contain both.
void writeRelativeLine(const ReportContext& ctx, ReportFile& f, const QString& start, const ReportQuery& q)
{
    f.line(start + h(q.text("DISPLAY_NAME")) + lifeNote(ctx, q) + QStringLiteral("</em></p>"));
}

namespace {

// The column name is put into the text because a column cannot be bound as a parameter; it comes
// from the fixed strings in ParentQueries. Type 1 is used for natural and type 2 for adoptive
// parents. The inner join on PERS gives no row when that side of the family is empty.
QString parentSql(const char* side, int childType)
{
    return QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, P.IS_LIFE, D1.DATE_STR AS BIRTH_DATE, D2.DATE_STR AS "
                          "DEAD_DATE FROM (((CHILD AS C INNER JOIN FAM AS F ON C.FAM_ID = F.FAM_ID) INNER JOIN PERS "
                          "AS P ON F.%1 = P.PERS_ID) LEFT OUTER JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID) "
                          "LEFT OUTER JOIN DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID WHERE C.PERS_ID = ? AND "
                          "C.TYPE_ID = %2 ORDER BY C.CHILD_ID")
        .arg(QString::fromLatin1(side))
        .arg(childType);
}

// Siblings: the natural children of the parents' families; a parent not
// known (id 0 or below) is bound as "any" through the NULL test.
QString siblingSql()
{
    // The numbered placeholders let one bound value serve both the NULL test and the comparison.
    // With father 5 and no known mother, the families with PERS1_ID 5 match; with both known, a
    // family must have both. If both were NULL every family would match, which the caller
    // prevents. The third value keeps the person out of the list.
    return QStringLiteral("SELECT C.PERS_ID, P.SEX, P.DISPLAY_NAME, P.IS_LIFE, D1.DATE_STR AS BIRTH_DATE, D2.DATE_STR "
                          "AS DEAD_DATE FROM ((CHILD AS C INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID) LEFT OUTER "
                          "JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN DATES AS D2 ON "
                          "P.DEAD_DATE_ID = D2.DATE_ID WHERE C.FAM_ID IN (SELECT F.FAM_ID FROM FAM AS F WHERE "
                          "(?1 IS NULL OR F.PERS1_ID = ?1) AND (?2 IS NULL OR F.PERS2_ID = ?2)) AND C.PERS_ID <> ?3 "
                          "AND C.TYPE_ID = 1 ORDER BY C.CHILD_ID");
}

// One set of queries for the whole section. natFather and natMother serve twice, for the person's
// parents and for the grandparents.
struct ParentQueries {
    ReportQuery natFather, natMother, adFather, adMother, siblings;
    explicit ParentQueries(db::Connection& c)
        : natFather(c, parentSql("PERS1_ID", 1))
        , natMother(c, parentSql("PERS2_ID", 1))
        , adFather(c, parentSql("PERS1_ID", 2))
        , adMother(c, parentSql("PERS2_ID", 2))
        , siblings(c, siblingSql())
    {
    }
};

// Turns an id of 0 or below, including the -1 for a missing parent, into the NULL that siblingSql
// tests for.
QVariant knownParent(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

} // namespace

void writeFamilySection(PersonCard& card, int flag)
{
    if (flag < 1 || flag > 3)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    f.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(LocRes::sFamily) + QStringLiteral(":</H3>"));
    // Flag 3 leaves just the heading.
    if (flag == 3)
        return;
    ParentQueries q(*ctx.project);
    const QString cell = QStringLiteral("<tr><td class=\"st2\">%1</td>");
    // Grandparents are right-aligned to set them apart from the parent above them.
    const QString rightCell = QStringLiteral("<tr><td class=\"st2\" align=\"right\">%1</td>");
    const QString lineStart = QStringLiteral("<p><strong>%1: </strong><em>");

    // One parent with the parent's own father and mother; the parent's id, or -1.
    auto parent = [&](ReportQuery& query, int childId, LocRes label, LocRes grandFather, LocRes grandMother) {
        query.run({{{}, childId}});
        if (!query.hasRow())
            return -1;
        // The id must be copied and the parent written before the loop below. For a natural
        // parent, `query` is the same object as one of the grandparent queries, and running that
        // again replaces the row it stands on.
        const int id = query.integer("PERS_ID");
        if (flag == 1)
            writeRelativeRow(f, cell.arg(ctx.text(label)), query);
        else
            writeRelativeLine(ctx, f, lineStart.arg(ctx.text(label)), query);
        // The natural queries are used for an adoptive parent too, so the grandparents shown there
        // are that parent's own natural parents. If one is missing, the other is still tried.
        for (auto [grand, grandLabel] : {std::pair{&q.natFather, grandFather}, std::pair{&q.natMother, grandMother}}) {
            grand->run({{{}, id}});
            if (!grand->hasRow())
                continue;
            if (flag == 1)
                writeRelativeRow(f, rightCell.arg(ctx.text(grandLabel)), *grand);
            else
                writeRelativeLine(ctx, f, lineStart.arg(ctx.text(grandLabel)), *grand);
        }
        return id;
    };
    auto siblings = [&](int fatherId, int motherId, LocRes brother, LocRes sister, LocRes other) {
        // Without this test both parents would be bound as NULL and the children of all families
        // would be listed.
        if (fatherId <= 0 && motherId <= 0)
            return;
        // The order of the values has to follow ?1, ?2 and ?3 in siblingSql.
        q.siblings.run({{{}, knownParent(fatherId)}, {{}, knownParent(motherId)}, {{}, card.persId}});
        for (; q.siblings.hasRow(); q.siblings.next()) {
            const QString sex = q.siblings.text("SEX");
            const LocRes label = sex == QLatin1String("M") ? brother : sex == QLatin1String("F") ? sister : other;
            writeRelativeRow(f, cell.arg(ctx.text(label)), q.siblings);
        }
    };

    if (flag == 1) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        f.line(QStringLiteral("<tr><th>") + ctx.text(LocRes::sFamilyRelat) + QStringLiteral("</th><th>")
               + ctx.text(LocRes::sPersonName) + QStringLiteral("</th><th>") + ctx.text(LocRes::sDateBirthDeath)
               + QStringLiteral("</th></tr>"));
        const int father = parent(q.natFather, card.persId, LocRes::sFather, LocRes::sGrandFather2,
                                  LocRes::sGrandMother2);
        const int mother = parent(q.natMother, card.persId, LocRes::sMother, LocRes::sGrandFather2,
                                  LocRes::sGrandMother2);
        // Needs both ids from the two calls above. It writes table rows, so it belongs inside the
        // open table.
        siblings(father, mother, LocRes::sBrother, LocRes::sSister, LocRes::sBrothersSisters);
        const int adFather = parent(q.adFather, card.persId, LocRes::sFatherAdoptive, LocRes::sGrandFatherAdoptive,
                                    LocRes::sGrandMotherAdoptive);
        const int adMother = parent(q.adMother, card.persId, LocRes::sMotherAdoptive, LocRes::sGrandFatherAdoptive,
                                    LocRes::sGrandMotherAdoptive);
        // These are the natural children of the adoptive parents, found with the same query under
        // other labels.
        siblings(adFather, adMother, LocRes::sStepBrother, LocRes::sStepSister, LocRes::sStepBrother);
        writePartnersAndChildren(card, 1);
        f.line(QStringLiteral("</table>"));
        return;
    }
    // The paragraph form ignores the returned ids: it lists neither siblings nor adoptive parents.
    parent(q.natFather, card.persId, LocRes::sFather, LocRes::sGrandFather2, LocRes::sGrandMother2);
    parent(q.natMother, card.persId, LocRes::sMother, LocRes::sGrandFather2, LocRes::sGrandMother2);
    writePartnersAndChildren(card, 2);
}

} // namespace kl
