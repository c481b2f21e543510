// The list of families and one page per family.
#include "site/core/PageWorkers.h"
#include "site/core/SiteBuild.h"
#include "site/core/SitePages.h"

#include "database/datasets/DatasetTexts.h"
#include "platform/db/Connection.h"

#include <QFileInfo>

namespace kl::site {

namespace {
const QString kCrlf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
} // namespace

// The family pages' statements, prepared once for each thread's writer.
class FamilyPageWriter : public ChunkWriter {
public:
    // Prepares the four statements on the thread's own connection and keeps references to its
    // arguments, so both must outlive the writer.
    FamilyPageWriter(PageThread& t, const QHash<int, int>& childCount);
    QString write(int first, int last) override;

private:
    PageThread& t_;
    SiteBuild& b_;
    // A reference, not a copy. The hash lives in GenerateFamilyPages, is filled before the writers
    // exist, and is only read here, so the threads can share it without a lock.
    const QHash<int, int>& childCount_;
    // Four separate statements because they are open at the same time: q_ stands on a family row
    // while the other three are run again for that family's partners, children and documents.
    Rows avatars_, children_, docs_, q_;
};

namespace {
// The outer joins keep a child whose birth date or place is not recorded. Rows come in the order
// of the CHILD records, not by date of birth.
QString childrenSql()
{
    return QStringLiteral("SELECT C.TYPE_ID, P.PERS_ID, P.SEX, P.DISPLAY_NAME, D.DATE_STR, %1 AS "
                                          "PLACE_NAME FROM CHILD AS C INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID "
                                          "LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID LEFT OUTER JOIN "
                                          "PLACE AS PL ON P.BIRTH_PLACE_ID = PL.PLACE_ID WHERE C.FAM_ID = ? ORDER BY "
                                          "C.CHILD_ID")
                               .arg(datasets::placeNameExpr(QStringLiteral("PL")));
}

// One row per family, with the columns of the two partners told apart by the endings 1 and 2.
// Partners, dates and places are all outer joins, so a family with one partner or no registration
// date still gives its row.
QString familiesSql()
{
    auto pl = [](const char* a) { return datasets::placeNameExpr(QLatin1String(a)); };
    // The place markers %1 to %5 follow the order of arg() below: birth and death place of partner
    // 1, the same for partner 2, then the place of registration. The two bound values are an
    // inclusive range of FAM_ID, and gaps in the numbering do no harm.
    return QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID, F.TYPE_ID, F.NOTES, F.IS_RAZVOD, "
                          "P1.DISPLAY_NAME AS DISPLAY_NAME1, DB1.DATE_STR AS B_DATE1, %1 AS B_PLACE1, DD1.DATE_STR AS "
                          "D_DATE1, %2 AS D_PLACE1, P1.SURN AS SURN1, P1.GIVN AS GIVN1, P1.MIDN AS MIDN1, P1.IS_LIFE AS "
                          "IS_LIFE1, P1.IMAGE_FOTO AS IMG_FOTO1, P2.DISPLAY_NAME AS DISPLAY_NAME2, DB2.DATE_STR AS "
                          "B_DATE2, %3 AS B_PLACE2, DD2.DATE_STR AS D_DATE2, %4 AS D_PLACE2, DR.DATE_STR AS REG_DATE, "
                          "%5 AS REG_PLACE, P2.SURN AS SURN2, P2.GIVN AS GIVN2, P2.MIDN AS MIDN2, P2.IS_LIFE AS "
                          "IS_LIFE2, P2.IMAGE_FOTO AS IMG_FOTO2 FROM FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID LEFT "
                          "OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID LEFT OUTER JOIN DATES AS DB1 ON "
                          "P1.BIRTH_DATE_ID = DB1.DATE_ID LEFT OUTER JOIN DATES AS DB2 ON P2.BIRTH_DATE_ID = "
                          "DB2.DATE_ID LEFT OUTER JOIN PLACE AS PB1 ON P1.BIRTH_PLACE_ID = PB1.PLACE_ID LEFT OUTER JOIN "
                          "PLACE AS PB2 ON P2.BIRTH_PLACE_ID = PB2.PLACE_ID LEFT OUTER JOIN DATES AS DD1 ON "
                          "P1.DEAD_DATE_ID = DD1.DATE_ID LEFT OUTER JOIN DATES AS DD2 ON P2.DEAD_DATE_ID = DD2.DATE_ID "
                          "LEFT OUTER JOIN PLACE AS PD1 ON P1.DEAD_PLACE_ID = PD1.PLACE_ID LEFT OUTER JOIN PLACE AS PD2 "
                          "ON P2.DEAD_PLACE_ID = PD2.PLACE_ID LEFT OUTER JOIN DATES AS DR ON F.DATE_START_ID = "
                          "DR.DATE_ID LEFT OUTER JOIN PLACE AS PR ON F.PLACE_START_ID = PR.PLACE_ID WHERE F.FAM_ID BETWEEN ? AND ? "
                          "ORDER BY F.FAM_ID")
        .arg(pl("PB1"), pl("PD1"), pl("PB2"), pl("PD2"), pl("PR"));
}
} // namespace

FamilyPageWriter::FamilyPageWriter(PageThread& t, const QHash<int, int>& childCount)
    : t_(t), b_(t.build), childCount_(childCount),
      avatars_(t.project, QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_ID = ? ORDER BY PERS_AVAT_ID")),
      children_(t.project, childrenSql()), docs_(t.project, SiteBuild::documentsSql("FAM_DOC", "FAM_ID", "FAM_DOC_ID")),
      q_(t.project, familiesSql())
{
}

// Writes the page of each shown family with an id from `first` to `last`, and returns the same
// families' table rows for the list page. A hidden family gets no row, no page and no place in the
// count.
QString FamilyPageWriter::write(int first, int last)
{
    const SiteTexts& tx = b_.tx;
    const QString title = html(tx.sOpenPersCard);
    QString list;
    Rows& q = q_;
    Rows& children = children_;
    // The statement is used again for each chunk, so it is reset before the new range is bound.
    q.reset().bind(1, first).bind(2, last);
    while (q.next()) {
        const int famId = q.num("FAM_ID");
        if (b_.familyHidden(famId))
            continue;
        // An omitted partner reads as a missing one.
        const int id1 = b_.personHidden(q.num("PERS1_ID")) ? 0 : q.num("PERS1_ID");
        const int id2 = b_.personHidden(q.num("PERS2_ID")) ? 0 : q.num("PERS2_ID");
        // The joins fetch a hidden partner's data too, so partner columns are read through this
        // lambda or behind a test of the id. With PERS2_ID 17 hidden, id2 is 0 and name, dates and
        // places of partner 2 come out empty. A new partner column needs the same guard.
        auto v = [&q](const char* col, int id) { return id > 0 ? q.str(col) : QString(); };
        const QString name1 = v("DISPLAY_NAME1", id1), name2 = v("DISPLAY_NAME2", id2);
        t_.status(tx.sCardFamily + QStringLiteral(" - %1 %2").arg(name1, name2));
        const QString typeText = b_.dict(10, q.num("TYPE_ID"));
        const bool divorced = q.flag("IS_RAZVOD");
        // The path is relative to families.html in the site's root, so family 42 links to
        // family/family_42.html. The number is put in before the title, so a title text holding a
        // % marker cannot take the number's place.
        const QString link = QStringLiteral("<td><a href=\"family/family_%1.html\" title=\"%2\">").arg(famId).arg(html(tx.sCardFamily));
        // The cells are the family's id, each partner's name and birth date, the type, divorced or
        // not, and the number of children. value() gives 0 for a family that has no entry in
        // childCount_.
        list += QStringLiteral("<tr> ") + kCrlf + kTab + kTab + QStringLiteral("<td>%1</td> ").arg(famId) + kCrlf + kTab
            + kTab + link + html(name1) + QStringLiteral("</a></td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>")
            + html(v("B_DATE1", id1)) + QStringLiteral("</td> ") + kCrlf + kTab + kTab + link + html(name2)
            + QStringLiteral("</a></td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(v("B_DATE2", id2))
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(typeText)
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(divorced ? tx.sYes : tx.sNo)
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>%1</td> ").arg(childCount_.value(famId)) + kCrlf
            + kTab + QStringLiteral("</tr> ") + kCrlf;

        // The returned file is the one fillModel takes at the end of the loop, when the
        // placeholders are complete.
        const QString file = b_.copyModel(QStringLiteral("/family/family_0.html"), QStringLiteral("/family/family_%1.html").arg(famId));
        Placeholders p = b_.common();
        // An absent or hidden partner counts as not living, whatever the flag in the row says: the
        // box stays unchecked and the death section stays visible with empty fields.
        const bool life1 = id1 > 0 && q.flag("IS_LIFE1");
        const bool life2 = id2 > 0 && q.flag("IS_LIFE2");
        // Database values go in through text(), fixed words and HTML built here through markup().
        // For a living partner the death fields are emptied as well as hidden: a death date left
        // in the record of someone marked living would otherwise still be readable in the page's
        // source.
        p.text(QStringLiteral("FAMILY_NAME"), name1 + QStringLiteral(" - ") + name2)
            .text(QStringLiteral("H_LAST_NAME"), v("SURN1", id1))
            .text(QStringLiteral("H_FIRST_NAME"), v("GIVN1", id1))
            .text(QStringLiteral("H_MIDDLE_NAME"), v("MIDN1", id1))
            .text(QStringLiteral("H_BIRTH_DATE"), v("B_DATE1", id1))
            .text(QStringLiteral("H_BIRTH_PLACE"), v("B_PLACE1", id1))
            .markup(QStringLiteral("H_IS_LIFE"), life1 ? QStringLiteral("checked") : QString())
            .markup(QStringLiteral("VISIBLE_DEAD_SEC_H"), life1 ? QStringLiteral("hidden") : QString())
            .text(QStringLiteral("H_DEATH_DATE"), life1 ? QString() : v("D_DATE1", id1))
            .text(QStringLiteral("H_DEATH_PLACE"), life1 ? QString() : v("D_PLACE1", id1))
            .text(QStringLiteral("W_LAST_NAME"), v("SURN2", id2))
            .text(QStringLiteral("W_FIRST_NAME"), v("GIVN2", id2))
            .text(QStringLiteral("W_MIDDLE_NAME"), v("MIDN2", id2))
            .text(QStringLiteral("W_BIRTH_DATE"), v("B_DATE2", id2))
            .text(QStringLiteral("W_BIRTH_PLACE"), v("B_PLACE2", id2))
            .markup(QStringLiteral("W_IS_LIFE"), life2 ? QStringLiteral("checked") : QString())
            .markup(QStringLiteral("VISIBLE_DEAD_SEC_W"), life2 ? QStringLiteral("hidden") : QString())
            .text(QStringLiteral("W_DEATH_DATE"), life2 ? QString() : v("D_DATE2", id2))
            .text(QStringLiteral("W_DEATH_PLACE"), life2 ? QString() : v("D_PLACE2", id2))
            .notes(QStringLiteral("FAM_NOTES"), q.str("NOTES"))
            .text(QStringLiteral("FAM_TYPE"), typeText)
            .markup(QStringLiteral("IS_DIV"), divorced ? QStringLiteral("checked") : QString())
            .text(QStringLiteral("FAM_REG_DATE"), q.str("REG_DATE"))
            .text(QStringLiteral("FAM_REG_PLACE"), q.str("REG_PLACE"));
        // The husband's photos, then the wife's, whatever their sex.
        b_.photos(p, avatars_, id1 > 0 ? q.blob("IMG_FOTO1") : QByteArray(), id1, false, QStringLiteral("../person/"),
               QStringLiteral("HUSB_FOTO_LIST"), QStringLiteral("HSLIDER_FLAG_1"), QStringLiteral("HSLIDER_FLAG_2"));
        // The avatars_ statement serves both partners, one after the other. The picture column is
        // read only for a partner who is shown, and an empty array stands in for the rest.
        b_.photos(p, avatars_, id2 > 0 ? q.blob("IMG_FOTO2") : QByteArray(), id2, true, QStringLiteral("../person/"),
               QStringLiteral("WIFE_FOTO_LIST"), QStringLiteral("WSLIDER_FLAG_1"), QStringLiteral("WSLIDER_FLAG_2"));
        // Both branches set the same two placeholders, so a section that is switched off is hidden
        // and also has its list emptied. The documents below follow the same pattern.
        if (!b_.character(b_.opt.FamSections, 2)) {
            p.markup(QStringLiteral("VISIBLE_SEC_CHILD"), QStringLiteral("hidden")).markup(QStringLiteral("CHILD_LIST"), QString());
        } else {
            QString rows;
            children.reset().bind(1, famId);
            while (children.next()) {
                // The same test GenerateFamilyPages applies when it counts, so the number in the
                // list leaves out the same children as this table.
                if (b_.personHidden(children.num("PERS_ID")))
                    continue;
                const QString sex = children.str("SEX");
                // A child of another or unrecorded sex keeps its row and only the label stays
                // empty. The type label below does the same for values other than 1 and 2.
                const QString sexLabel = sex == QLatin1String("M") ? tx.sSon
                    : sex == QLatin1String("F")                    ? tx.sDaughter1
                                                                   : QString();
                const int type = children.num("TYPE_ID");
                const QString typeLabel = type == 1 ? tx.sNativeChild : type == 2 ? tx.sAdopChild : QString();
                rows += QStringLiteral("<tr> ") + kCrlf + QStringLiteral("  <td>") + html(sexLabel) + QStringLiteral("</td> ")
                    + kCrlf
                    + QStringLiteral("  <td><a href=\"../person/person_%1.html\" title=\"%2\">").arg(children.num("PERS_ID")).arg(title)
                    + html(children.str("DISPLAY_NAME")) + QStringLiteral("</a></td> ") + kCrlf + QStringLiteral("  <td>")
                    + html(children.str("DATE_STR")) + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>")
                    + html(children.str("PLACE_NAME")) + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>")
                    + html(typeLabel) + QStringLiteral("</td> ") + kCrlf + QStringLiteral("</tr> ") + kCrlf;
            }
            p.markup(QStringLiteral("VISIBLE_SEC_CHILD"), QString()).markup(QStringLiteral("CHILD_LIST"), rows);
        }
        if (!b_.character(b_.opt.FamSections, 3)) {
            p.markup(QStringLiteral("VISIBLE_SEC_DOC"), QStringLiteral("hidden")).markup(QStringLiteral("DOC_LIST"), QString());
        } else {
            // docs_ is run again for this family, and the result is ready HTML, so it goes in
            // through markup().
            const QString items = b_.documentSection(docs_, famId, QStringLiteral("familyGallery"), false);
            p.markup(QStringLiteral("VISIBLE_SEC_DOC"), QString()).markup(QStringLiteral("DOC_LIST"), items);
        }
        b_.fillModel(file, p);
        // Counted after the page is filled, so hidden families never reach the number.
        ++pages;
        t_.pageDone();
    }
    return list;
}

// Counts the children, lets the writers produce the family pages, and then puts the rows they
// returned into families.html.
void GenerateFamilyPages(SiteBuild& b)
{
    // Children counted once, without the omitted ones.
    QHash<int, int> childCount;
    {
        // The inner block closes this query before the writers start. Rows (7, 20), (7, 21) and
        // (7, 22) with person 21 hidden give childCount[7] = 2.
        Rows c(b.project, QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD"));
        while (c.next())
            if (!b.personHidden(c.num("PERS_ID")))
                ++childCount[c.num("FAM_ID")];
    }
    int pages = 0;
    // The keys are sorted, as the writers select by a range from first to last id. The lambda
    // hands each writer a reference to childCount, which stays alive until this call has returned.
    const QString list = writeInChunks(
        b, stageKeys(b.project, QStringLiteral("SELECT FAM_ID AS REC_KEY FROM FAM ORDER BY FAM_ID")), b.opt.threads,
        [&childCount](PageThread& t) { return std::make_unique<FamilyPageWriter>(t, childCount); }, pages);
    b.result.families += pages;
    Placeholders p = b.common();
    // The rows are already escaped HTML, so markup() is used: escaping them again would show the
    // tags as text.
    p.markup(QStringLiteral("FAM_LIST"), list);
    fillPage(b.siteFolder + QStringLiteral("/families.html"), p);
}

} // namespace kl::site
