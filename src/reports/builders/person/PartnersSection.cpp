// The family section's second half: each family's partner and children.
#include "common/names/KinshipWords.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/person/FamilyLines.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

namespace {

// The two arguments are column names of FAM: %1 is the column that holds the partner and is joined
// to PERS, %2 the one matched against the card's person. They are put in as text because a column
// name cannot be bound, while the person's id stays a bound parameter. The outer joins keep a
// family that has no partner, with the partner's columns null, so that its children can still be
// listed.
QString familiesSql(const char* partnerSide, const char* ownSide)
{
    return QStringLiteral("SELECT F.FAM_ID, F.IS_RAZVOD, P.PERS_ID, P.SEX, P.DISPLAY_NAME, P.IS_LIFE, D1.DATE_STR AS "
                          "BIRTH_DATE, D2.DATE_STR AS DEAD_DATE FROM ((FAM AS F LEFT OUTER JOIN PERS AS P ON F.%1 = "
                          "P.PERS_ID) LEFT OUTER JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN "
                          "DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID WHERE F.%2 = ? ORDER BY F.FAM_ID")
        .arg(QString::fromLatin1(partnerSide), QString::fromLatin1(ownSide));
}

} // namespace

void writePartnersAndChildren(PersonCard& card, int form)
{
    // One pass over the person's families in FAM_ID order: first the partner, then that family's
    // children. A `form` of 1 writes table rows, any other value writes paragraphs, and the caller
    // must have opened the matching markup.
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery sexQuery(*ctx.project, QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"));
    sexQuery.run({{{}, card.persId}});
    const QString sex = sexQuery.text("SEX");
    // The sex decides which FAM column is the person's own. Without M or F there is no column to
    // search by, so neither partners nor children are written.
    if (sex != QLatin1String("M") && sex != QLatin1String("F"))
        return;
    // A man is looked up in PERS1_ID and his partner read from PERS2_ID; for a woman the two
    // change places.
    ReportQuery families(*ctx.project, sex == QLatin1String("M") ? familiesSql("PERS2_ID", "PERS1_ID")
                                                                 : familiesSql("PERS1_ID", "PERS2_ID"));
    // Children by birth year and month; the undated first, ties in the database's order.
    ReportQuery children(*ctx.project,
                         QStringLiteral("SELECT C.TYPE_ID, C.TWINS_ID, P.PERS_ID, P.DISPLAY_NAME, P.SEX, P.IS_LIFE, "
                                        "D1.Y1, D1.M1, D1.DATE_STR AS BIRTH_DATE, D2.DATE_STR AS DEAD_DATE FROM ((CHILD "
                                        "AS C INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID) LEFT OUTER JOIN DATES AS D1 "
                                        "ON P.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN DATES AS D2 ON "
                                        "P.DEAD_DATE_ID = D2.DATE_ID WHERE C.FAM_ID = ? ORDER BY D1.Y1, D1.M1, "
                                        "C.CHILD_ID"));
    families.run({{{}, card.persId}});
    for (; families.hasRow(); families.next()) {
        const QString partnerSex = families.text("SEX");
        const bool divorced = families.boolean("IS_RAZVOD");
        // Stays empty when the partner's sex is neither M nor F, which includes a family without a
        // partner. Both forms below then show a dash in its place.
        QString label;
        if (partnerSex == QLatin1String("M"))
            label = ctx.text(divorced ? LocRes::sExHusb : LocRes::sHusb1);
        else if (partnerSex == QLatin1String("F"))
            label = ctx.text(divorced ? LocRes::sExWife : LocRes::sWife1);
        // The table form leaves out the row of a partner who is not recorded, while the paragraph
        // form still writes its line with the dash. The children follow in both cases.
        if (form == 1) {
            if (families.integer("PERS_ID") > 0)
                writeRelativeRow(f, label.isEmpty() ? QStringLiteral("<tr><td class=\"st2\" align=\"right\">-</td>")
                                                    : QStringLiteral("<tr><td class=\"st2\">") + label
                                          + QStringLiteral("</td>"),
                                 families);
        } else {
            writeRelativeLine(ctx, f,
                              label.isEmpty() ? QStringLiteral("<p><strong>-: </strong><em>")
                                              : QStringLiteral("<p><strong>") + label
                                      + QStringLiteral(": </strong><em>"),
                              families);
        }
        // One query object serves all the families: it is run again with the current FAM_ID, while
        // `families` keeps its own position.
        children.run({{{}, families.integer("FAM_ID")}});
        for (; children.hasRow(); children.next()) {
            const QString childSex = children.text("SEX");
            // An adopted, foster, sealed or step child has the word of its tie.
            const std::optional<LocRes> tie = childTieWord(children.integer("TYPE_ID"), childSex);
            // The twin word is joined to the son or daughter word alone. A boy with TWINS_ID 3 and
            // no tie word gets the son word, a hyphen and the twins word; with a tie word he gets
            // just that word.
            const bool twin = children.integer("TWINS_ID") > 0;
            QString childLabel;
            if (tie) {
                childLabel = ctx.text(*tie);
            } else if (childSex == QLatin1String("M") || childSex == QLatin1String("F")) {
                const bool son = childSex == QLatin1String("M");
                childLabel = ctx.text(son ? LocRes::sSon : LocRes::sDaughter1)
                    + (twin ? QStringLiteral("-") + ctx.text(LocRes::sTwins) : QString());
            } else {
                childLabel = ctx.text(LocRes::sNotspecified);
            }
            if (form == 1)
                writeRelativeRow(f, QStringLiteral("<tr><td class=\"st2\" align=\"right\">") + childLabel
                                        + QStringLiteral("</td>"),
                                 children);
            else
                writeRelativeLine(ctx, f, QStringLiteral("<p><strong>") + childLabel + QStringLiteral(": </strong><em>"),
                                  children);
        }
    }
}

} // namespace kl
