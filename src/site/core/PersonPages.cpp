// The list of persons and one page per person.
#include "site/core/PageWorkers.h"
#include "site/core/SiteBuild.h"
#include "site/core/SitePages.h"
#include "site/core/SiteFiles.h"

#include "common/dates/PersChrone.h"
#include "database/DmDatasets.h"
#include "database/datasets/DatasetTexts.h"
#include "database/dates/LoadPersChronoEvents.h"
#include "platform/db/Connection.h"
#include "platform/text/Numbers.h"

#include <QFileInfo>

#include <algorithm>

namespace kl::site {

namespace {
const QString kCrlf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
} // namespace

namespace {
// The persons with what their pages and the list of persons show, narrowed
// by `where`.
QString personsSql(const QString& where)
{
    // The left joins keep persons who have no date or place record. The order by PERS_ID is what
    // puts the list rows of a chunk in key order. `where` is inserted as SQL text, so it may carry
    // its own `?` markers for a later bind.
    return QStringLiteral("SELECT P.*, D1.DATE_STR AS BIRTH_DATE, D2.DATE_STR AS DEAD_DATE, %1 AS BIRTH_PLACE, "
                          "%2 AS DEAD_PLACE FROM PERS AS P LEFT JOIN DATES AS D1 ON P.BIRTH_DATE_ID = "
                          "D1.DATE_ID LEFT JOIN DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID LEFT JOIN PLACE AS "
                          "P1 ON P.BIRTH_PLACE_ID = P1.PLACE_ID LEFT JOIN PLACE AS P2 ON P.DEAD_PLACE_ID = "
                          "P2.PLACE_ID %3 ORDER BY P.PERS_ID")
        .arg(datasets::placeNameExpr(QStringLiteral("P1")), datasets::placeNameExpr(QStringLiteral("P2")), where);
}
} // namespace

// The person pages' statements, prepared once for each thread's writer.
class PersonPageWriter : public ChunkWriter {
public:
    // Every statement is prepared on the connection of `t`, so a writer belongs to that one
    // thread. The facts query tests RESN for NULL separately because in SQL `NULL <> 1` is not
    // true, and facts without a RESN would drop out; only those with RESN = 1 are left out.
    explicit PersonPageWriter(PageThread& t)
        : t_(t), b_(t.build), q_(t.project, personsSql(QStringLiteral("WHERE P.PERS_ID BETWEEN ? AND ?"))),
          avatars_(t.project, QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_ID = ? ORDER BY PERS_AVAT_ID")),
          father_(t.project, parentSql(1)), mother_(t.project, parentSql(2)),
          partners_(t.project, QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID, P1.DISPLAY_NAME AS NAME1, "
                                              "P2.DISPLAY_NAME AS NAME2 FROM FAM AS F LEFT JOIN PERS AS P1 ON "
                                              "F.PERS1_ID = P1.PERS_ID LEFT JOIN PERS AS P2 ON F.PERS2_ID = "
                                              "P2.PERS_ID WHERE F.PERS1_ID = ? OR F.PERS2_ID = ? ORDER BY F.FAM_ID")),
          children_(t.project, QStringLiteral("SELECT C.CHILD_ID, P.PERS_ID, P.SEX, P.DISPLAY_NAME FROM CHILD AS C "
                                              "INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID WHERE C.FAM_ID = ? "
                                              "ORDER BY C.CHILD_ID")),
          facts_(t.project,
                 QStringLiteral("SELECT FT.FACT_TYPE_NAME, FT.COLUMN_TYPE, FT.CATEGORY_NAME, PF.VALUE_TEXT, "
                                "PF.VALUE_NUMBER, PF.VALUE_MEMO, D.DATE_STR, %1 AS PLACE_NAME FROM (PERS_FACT AS PF "
                                "INNER JOIN FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID) LEFT OUTER JOIN "
                                "DATES AS D ON PF.DATE_ID = D.DATE_ID LEFT OUTER JOIN PLACE AS P ON PF.PLACE_ID = "
                                "P.PLACE_ID WHERE PF.PERS_ID = ? AND (PF.RESN IS NULL OR PF.RESN <> 1) ORDER BY "
                                "PF.PERS_FACT_ID")
                     .arg(datasets::placeNameExpr(QStringLiteral("P")))),
          evenSort_(t.project, QStringLiteral("SELECT EVEN_ID, PREV_EVEN_ID FROM EVEN_SORT WHERE PERS_ID = ? ORDER BY "
                                              "EVEN_SORT_ID")),
          docs_(t.project, SiteBuild::documentsSql("PERS_DOC", "PERS_ID", "PERS_DOC_ID")), chronoLoader_(t.project)
    {
    }

    QString write(int first, int last) override;

    // The side becomes part of a column name, PERS1_ID or PERS2_ID, which a bound parameter could
    // not supply, hence arg(). A person can be a child in several families, so the statement may
    // return more than one row, in the order of CHILD_ID.
    static QString parentSql(int side)
    {
        return QStringLiteral("SELECT F.FAM_ID, P.PERS_ID, P.DISPLAY_NAME FROM (CHILD AS C INNER JOIN FAM AS F ON "
                              "C.FAM_ID = F.FAM_ID) INNER JOIN PERS AS P ON F.PERS%1_ID = P.PERS_ID WHERE C.PERS_ID = "
                              "? AND C.TYPE_ID = 1 ORDER BY C.CHILD_ID")
            .arg(side);
    }

    // Makes the button for one parent from the first row in which neither the parent nor the
    // family is hidden; further rows are not shown. When no row passes, the result is a button
    // without a link that carries the "no data" text.
    QString parentButton(Rows& q, const QString& id, int persId)
    {
        q.reset().bind(1, persId);
        while (q.next()) {
            // Skipping instead of stopping lets a later, visible parent take the place of a hidden
            // one.
            if (b_.personHidden(q.num("PERS_ID")) || b_.familyHidden(q.num("FAM_ID")))
                continue;
            // The name is joined on after the arg() calls, so a percent sign followed by a digit
            // in it is not taken for a place marker.
            return QStringLiteral("<button id=\"%1\" type=\"button\" class=\"btn btn-link\" onclick=\"location.href = "
                                  "'person_%2.html';\" title=\"%3\">")
                       .arg(id)
                       .arg(q.num("PERS_ID"))
                       .arg(html(b_.tx.sOpenPersCard))
                + html(q.str("DISPLAY_NAME")) + QStringLiteral("</button>");
        }
        return QStringLiteral("<button id=\"%1\" type=\"button\" class=\"btn btn-link\"><%2></button>")
            .arg(id, html(b_.tx.sNoData2));
    }

    // Fills the parents, partners and children of one person. Partners and children share one
    // list, grouped by family: first the partner, then the children of that family. A section that
    // is switched off still sets its four placeholders, with the section marked hidden and the
    // others empty.
    void family(Placeholders& p, int persId)
    {
        if (!b_.character(b_.opt.PersSections, 2)) {
            p.markup(QStringLiteral("VISIBLE_SEC_FAM"), QStringLiteral("hidden"))
                .markup(QStringLiteral("FATHER_BUTTON"), QString())
                .markup(QStringLiteral("MOTHER_BUTTON"), QString())
                .markup(QStringLiteral("SPOUSES_LIST"), QString());
            return;
        }
        p.markup(QStringLiteral("VISIBLE_SEC_FAM"), QString());
        p.markup(QStringLiteral("FATHER_BUTTON"), parentButton(father_, QStringLiteral("father"), persId));
        p.markup(QStringLiteral("MOTHER_BUTTON"), parentButton(mother_, QStringLiteral("mother"), persId));
        const QString title = html(b_.tx.sOpenPersCard);
        QString list;
        // The same key is bound twice because the person may hold either place in the family.
        partners_.reset().bind(1, persId).bind(2, persId);
        while (partners_.next()) {
            const int famId = partners_.num("FAM_ID");
            // A hidden family drops its partner and its children together.
            if (b_.familyHidden(famId))
                continue;
            // The family's other member, named by the place they hold in it.
            const bool asFirst = partners_.num("PERS1_ID") == persId;
            // A missing partner is NULL in the database and reads as 0 here. The test below then
            // leaves out the partner's block, but the children of the family are still listed.
            const int other = asFirst ? partners_.num("PERS2_ID") : partners_.num("PERS1_ID");
            if (other > 0 && !b_.personHidden(other) && other != persId) {
                // The label follows from the place in the family, not from SEX: a person stored in
                // PERS1_ID sees the other member under sWife1, one in PERS2_ID under sHusb1.
                const QString label = asFirst ? b_.tx.sWife1 : b_.tx.sHusb1;
                list += QStringLiteral("<div class=\"row hor-shift\" > ") + kCrlf
                    + QStringLiteral("  <div class=\"form-group controls\"> ") + kCrlf + kTab
                    + QStringLiteral("   <label for=\"wife\"><b>") + html(label) + QStringLiteral(":</b></label> ")
                    + kCrlf + kTab
                    + QStringLiteral("   <button id=\"wife\" type=\"button\" class=\"btn btn-link\" onclick=\"location.href = "
                                     "'person_%1.html';\" title=\"%2\">")
                          .arg(other)
                          .arg(title)
                    + html(asFirst ? partners_.str("NAME2") : partners_.str("NAME1")) + QStringLiteral("</button> ")
                    + kCrlf + QStringLiteral("  </div> ") + kCrlf + QStringLiteral("</div> ");
            }
            // Runs inside the loop over partners_, which works because children_ is a statement of
            // its own; resetting it does not disturb the open family row.
            children_.reset().bind(1, famId);
            while (children_.next()) {
                const int child = children_.num("PERS_ID");
                if (b_.personHidden(child))
                    continue;
                const QString sex = children_.str("SEX");
                // A SEX other than M or F gives an empty label, so the child's button then stands
                // after a bare colon.
                const QString label = sex == QLatin1String("M") ? b_.tx.sSon
                    : sex == QLatin1String("F")                 ? b_.tx.sDaughter1
                                                                : QString();
                list += QStringLiteral("<div class=\"row hor-shift\" > ") + kCrlf
                    + QStringLiteral(" <div class=\"form-group controls\"> ") + kCrlf
                    + QStringLiteral("   <label for=\"dau1\"><b>") + html(label) + QStringLiteral(":</b></label> ") + kCrlf
                    + QStringLiteral("   <button id=\"dau1\" type=\"button\" class=\"btn btn-link\" onclick=\"location.href = "
                                     "'person_%1.html';\" title=\"%2\">")
                          .arg(child)
                          .arg(title)
                    + html(children_.str("DISPLAY_NAME")) + QStringLiteral("</button> ") + kCrlf
                    + QStringLiteral(" </div> ") + kCrlf + QStringLiteral("</div>");
            }
        }
        // Nothing was added when the person has no family or when everything in them is hidden;
        // one "no data" row then stands in for the whole list.
        if (list.isEmpty())
            list = QStringLiteral("<div class=\"row hor-shift\" > ") + kCrlf
                + QStringLiteral("  <div class=\"form-group controls\"> ") + kCrlf + kTab
                + QStringLiteral("   <label for=\"wife\"><b>") + html(b_.tx.sSpouses) + QStringLiteral(":</b></label> ")
                + kCrlf + kTab
                + QStringLiteral("   <button id=\"wife\" type=\"button\" class=\"btn btn-link\"><%1></button> ")
                      .arg(html(b_.tx.sNoData2))
                + kCrlf + QStringLiteral("  </div> ") + kCrlf + QStringLiteral("</div> ");
        p.markup(QStringLiteral("SPOUSES_LIST"), list);
    }

    // Writes one table row per fact. COLUMN_TYPE of the fact's type decides which of the three
    // value columns is read and how it is turned into HTML; an unknown type leaves the value cell
    // empty but keeps the row.
    void factsSection(Placeholders& p, int persId)
    {
        if (!b_.character(b_.opt.PersSections, 3)) {
            p.markup(QStringLiteral("VISIBLE_SEC_FACT"), QStringLiteral("hidden"))
                .markup(QStringLiteral("PERS_FACT_LIST"), QString());
            return;
        }
        QString rows;
        facts_.reset().bind(1, persId);
        while (facts_.next()) {
            // For DATE and PLACE the number column holds the key of a date or place record, which
            // the build turns into text. These are the fact's value and are separate from DATE_STR
            // and PLACE_NAME, which say when and where the fact applies.
            const QString type = facts_.str("COLUMN_TYPE");
            QString value;
            if (type == QLatin1String("TEXT") || type == QLatin1String("LIST"))
                value = html(facts_.str("VALUE_TEXT"));
            else if (type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER"))
                value = facts_.number("VALUE_NUMBER");
            else if (type == QLatin1String("DATE"))
                value = html(b_.date(facts_.num("VALUE_NUMBER")));
            else if (type == QLatin1String("PLACE"))
                value = html(b_.place(facts_.num("VALUE_NUMBER")));
            else if (type == QLatin1String("URL")) {
                const QString url = facts_.str("VALUE_TEXT");
                // An empty result means that the address must not become a link, so it is shown as
                // escaped text instead.
                const QString href = safeHref(url);
                // The three strings go into a single arg() call, which replaces all markers in one
                // pass. With chained calls a `%20` inside the address would itself be taken for a
                // marker.
                value = href.isEmpty() ? html(url)
                                       : QStringLiteral("<a href=\"%1\" target=\"_blank\" title=\"%3\">%2</a>")
                                             .arg(html(href), html(url), html(b_.tx.sOpenLink));
            } else if (type == QLatin1String("MEMO"))
                value = htmlNotes(facts_.str("VALUE_MEMO"));
            rows += QStringLiteral("<tr> ") + kCrlf + kTab + QStringLiteral("<td>") + html(facts_.str("FACT_TYPE_NAME"))
                + QStringLiteral("</td> ") + kCrlf + kTab + QStringLiteral("<td>") + value + QStringLiteral("</td> ")
                + kCrlf + kTab + QStringLiteral("<td>") + html(facts_.str("DATE_STR")) + QStringLiteral("</td> ") + kCrlf
                + kTab + QStringLiteral("<td>") + html(facts_.str("PLACE_NAME")) + QStringLiteral("</td> ") + kCrlf + kTab
                + QStringLiteral("<td>") + html(facts_.str("CATEGORY_NAME")) + QStringLiteral("</td> ") + kCrlf
                + QStringLiteral("</tr>");
        }
        p.markup(QStringLiteral("VISIBLE_SEC_FACT"), QString()).markup(QStringLiteral("PERS_FACT_LIST"), rows);
    }

    // Builds the person's event table in four steps: load the events, drop the hidden ones, sort
    // them, then apply the moves stored in EVEN_SORT. The moves must follow the sort, which would
    // otherwise undo them. `person` must still stand on this person's row, as the birth, death and
    // life time values are read from it.
    void eventsSection(Placeholders& p, Rows& person, int persId)
    {
        if (!b_.character(b_.opt.PersSections, 4)) {
            p.markup(QStringLiteral("VISIBLE_SEC_EVEN"), QStringLiteral("hidden"))
                .markup(QStringLiteral("PERS_EVEN_LIST"), QString());
            return;
        }
        PersChroneList chrono;
        chronoLoader_.load(chrono, persId, 1, true);
        std::vector<TPersChrone> lines;
        // Filtering comes before the moves, so a stored move that names a hidden event finds no
        // index and is skipped.
        for (const TPersChrone& l : chrono.lines())
            if (!b_.eventHidden(l.PERS_EVEN_ID))
                lines.push_back(l);
        // The stable sort keeps events that compare as equal in the order in which they were
        // loaded.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TPersChrone& a, const TPersChrone& c) { return ComparePersChrone(a, c) < 0; });
        // Searches the list anew on each call, because every move shifts the indexes; -1 means
        // that the event is not in the list.
        auto indexOf = [&lines](int evenId) {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].PERS_EVEN_ID == evenId)
                    return static_cast<int>(i);
            return -1;
        };
        // The moves are applied one after another in the order of EVEN_SORT_ID, each to the list
        // that the previous one left behind, so their order affects the result.
        evenSort_.reset().bind(1, persId);
        while (evenSort_.next()) {
            const int from = indexOf(evenSort_.num("EVEN_ID"));
            if (from < 0)
                continue;
            const int prev = evenSort_.num("PREV_EVEN_ID");
            // The target index is taken before the line is removed.
            const int to = prev < 1 ? 0 : indexOf(prev);
            if (to < 0)
                continue;
            TPersChrone moved = lines[static_cast<size_t>(from)];
            lines.erase(lines.begin() + from);
            // `to` was found while the list was one line longer. With lines A B C D, moving A to
            // the index of C (2) first leaves B C D and then gives B C A D. An index of 3 equals
            // the new size and appends at the end.
            lines.insert(lines.begin() + std::min<int>(to, static_cast<int>(lines.size())), moved);
        }
        // A missing date record reads as 0, which the `birthId >= 1` test below relies on.
        const int birthId = person.num("BIRTH_DATE_ID");
        const int deadId = person.num("DEAD_DATE_ID");
        const int lifeYears = static_cast<int>(person.real("LIFE_TIME"));
        QString rows;
        for (const TPersChrone& l : lines) {
            QString age;
            // The age stays empty when there is no birth date record, and for the person's own
            // event of type 67.
            if (birthId >= 1 && !(l.PERS_ID == persId && l.EVEN_TYPE_ID == 67))
                age = ageAtEventText(b_.dates(), birthId, deadId, lifeYears, l.DATE_ID, b_.opt.projectLang);
            QString related;
            // A hidden other person is left out entirely, name and link, while the event itself
            // keeps its row.
            if (!l.OTHER_NAME.isEmpty() && !b_.personHidden(l.OTHER_PERS_ID)) {
                QString label = b_.tx.sSecondMember;
                // An event of type 67 that belongs to someone else is labelled as a child's, by
                // the sex of the other person; everything else keeps the general "second member"
                // label.
                if (l.EVEN_TYPE_ID == 67 && l.PERS_ID != persId)
                    label = l.OTHER_SEX == QLatin1String("M") ? b_.tx.sSon
                        : l.OTHER_SEX == QLatin1String("F")   ? b_.tx.sDaughter1
                                                              : b_.tx.sChild;
                related = QStringLiteral("<br>%1: <a href=\"person_%2.html\" title=\"%4\">%3</a>")
                              .arg(html(label), QString::number(l.OTHER_PERS_ID), html(l.OTHER_NAME),
                                   html(b_.tx.sOpenPersCard));
            }
            // The values are read through the lookups of this thread's connection. The callback
            // does nothing, so whatever is handed to it leaves no trace on the page.
            QString values = GetEventValuesText(t_.lookups, l.PERS_EVEN_ID, b_.templFolder, b_.siteFolder,
                                                [this](const QString& kind, const db::Dataset&, const QString&,
                                                       const QString&) { Q_UNUSED(kind); });
            if (!values.isEmpty())
                values.prepend(QStringLiteral("<br>"));
            // The link goes up one folder first, because the person pages lie in `person/` and the
            // event pages in `event/` beside it. Names and notes are joined on outside arg(), so
            // percent signs in them stay as they are.
            rows += QStringLiteral("<tr> ") + kCrlf + QStringLiteral("  <td>") + html(age) + QStringLiteral("</td> ")
                + kCrlf + QStringLiteral("  <td>") + html(l.DATE_STR) + QStringLiteral("<br><i>") + html(l.PLACE_NAME)
                + QStringLiteral("</i></td> ") + kCrlf
                + QStringLiteral("  <td><b><a href=\"../event/event_%1.html\" title=\"%2\">")
                      .arg(l.PERS_EVEN_ID)
                      .arg(html(b_.tx.sCardEvent))
                + html(l.EVEN_TYPE_NAME) + QStringLiteral("</a></b> ") + related + values
                + (l.NOTES.isEmpty() ? QString() : QStringLiteral(" <br><br>") + htmlNotes(l.NOTES))
                + QStringLiteral("</td> ") + kCrlf + QStringLiteral("</tr>");
        }
        rows += QStringLiteral("</table>");
        p.markup(QStringLiteral("VISIBLE_SEC_EVEN"), QString()).markup(QStringLiteral("PERS_EVEN_LIST"), rows);
    }

    void docsSection(Placeholders& p, int persId)
    {
        if (!b_.character(b_.opt.PersSections, 5)) {
            p.markup(QStringLiteral("VISIBLE_SEC_DOC"), QStringLiteral("hidden"))
                .markup(QStringLiteral("PERS_DOC_LIST"), QString());
            return;
        }
        // The build makes the markup, but it reads through docs_, the statement prepared on this
        // thread's connection.
        const QString items = b_.documentSection(docs_, persId, QStringLiteral("personGallery"), false);
        p.markup(QStringLiteral("VISIBLE_SEC_DOC"), QString()).markup(QStringLiteral("PERS_DOC_LIST"), items);
    }

private:
    // Both references must outlive the writer. writeInChunks() ensures it by creating the
    // PageThread before the writer, so that the writer is destroyed first.
    PageThread& t_;
    SiteBuild& b_;
    // Each query has its own Rows because several are open at once: q_ stays on the person's row
    // while the sections step through the others. Reusing one of them inside its own loop would
    // lose the outer position.
    Rows q_, avatars_, father_, mother_, partners_, children_, facts_, evenSort_, docs_;
    PersChronoLoader chronoLoader_;
};

// Does two jobs in one pass over the key range: it writes a page for each visible person and
// collects that person's row for the list page, which it returns. Keys in the range without a
// visible person add nothing.
QString PersonPageWriter::write(int first, int last)
{
    const SiteTexts& tx = b_.tx;
    const QString title = html(tx.sOpenPersCard);
    QString list;
    Rows& q = q_;
    // Both ends belong to the range. From here to the end of the loop q_ must not be reset, or the
    // remaining persons of the chunk would be lost.
    q.reset().bind(1, first).bind(2, last);
    while (q.next()) {
        const int id = q.num("PERS_ID");
        // A hidden person gets neither a list row nor a page and is not counted.
        if (b_.personHidden(id))
            continue;
        const QString name = q.str("DISPLAY_NAME");
        t_.status(tx.sReport1 + QStringLiteral(" - ") + name);
        const bool living = q.flag("IS_LIFE");
        // This row ends up in persons.html in the site's root folder, so its link names the
        // `person/` folder. The links between person pages do without it.
        list += QStringLiteral("<tr> ") + kCrlf + kTab + kTab + QStringLiteral("<td>%1</td> ").arg(id) + kCrlf + kTab
            + kTab + QStringLiteral("<td>") + html(b_.sexText(q.str("SEX"))) + QStringLiteral("</td> ") + kCrlf + kTab + kTab
            + QStringLiteral("<td><a href=\"person/person_%1.html\" title=\"%2\">").arg(id).arg(title) + html(q.str("SURN"))
            + QStringLiteral("</a></td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(q.str("GIVN"))
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(q.str("MIDN"))
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(q.str("BIRTH_DATE"))
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(q.str("BIRTH_PLACE"))
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(living ? tx.sYes : tx.sNo)
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td>") + html(q.str("DEAD_DATE"))
            + QStringLiteral("</td> ") + kCrlf + kTab + kTab + QStringLiteral("<td align=\"center\"></td> ") + kCrlf
            + QStringLiteral("</tr> ") + kCrlf;

        // Each page starts as a copy of the model person_0.html; fillModel() below puts the values
        // into it.
        const QString file =
            b_.copyModel(QStringLiteral("/person/person_0.html"), QStringLiteral("/person/person_%1.html").arg(id));
        // Raw database strings are passed through text() or notes(), and values that are already
        // HTML through markup(). For a living person the death section is hidden and its date and
        // place are left empty, even if the record has them.
        Placeholders p = b_.common();
        p.text(QStringLiteral("DISPLAY_NAME"), name)
            .text(QStringLiteral("LAST_NAME"), q.str("SURN"))
            .text(QStringLiteral("FIRST_NAME"), q.str("GIVN"))
            .text(QStringLiteral("MIDDLE_NAME"), q.str("MIDN"))
            .text(QStringLiteral("BIRTH_NAME"), q.str("MAR_SURN"))
            .text(QStringLiteral("BIRTH_DATE"), q.str("BIRTH_DATE"))
            .text(QStringLiteral("BIRTH_PLACE"), q.str("BIRTH_PLACE"))
            .markup(QStringLiteral("IS_LIFE"), living ? QStringLiteral("checked") : QString())
            .markup(QStringLiteral("VISIBLE_DEAD_SEC"), living ? QStringLiteral("hidden") : QString())
            .text(QStringLiteral("DEATH_DATE"), living ? QString() : q.str("DEAD_DATE"))
            .text(QStringLiteral("DEATH_PLACE"), living ? QString() : q.str("DEAD_PLACE"))
            .notes(QStringLiteral("PERS_NOTES"), q.str("NOTES"))
            .markup(QStringLiteral("PERSON_ID"), QString::number(id));
        // The picture in the person's own row is passed as bytes, those in PERS_AVAT as the
        // statement avatars_.
        b_.photos(p, avatars_, q.blob("IMAGE_FOTO"), id, q.str("SEX") == QLatin1String("F"), QString(),
                  QStringLiteral("PERS_FOTO_LIST"), QStringLiteral("SLIDER_FLAG_1"), QStringLiteral("SLIDER_FLAG_2"));
        // The sections only add to `p`, so all of them must run before fillModel() writes the
        // page.
        family(p, id);
        factsSection(p, id);
        eventsSection(p, q, id);
        docsSection(p, id);
        b_.fillModel(file, p);
        ++pages;
        // Comes last because it may throw Cancelled: a stop then falls between two persons, after
        // the current page has been filled.
        t_.pageDone();
    }
    return list;
}

// Runs the whole person stage: it sets the chart buttons in the shared script, writes the person
// pages, and fills persons.html with the collected rows. The list page has to come last because
// its rows exist only once every chunk is done.
void GeneratePersonPages(SiteBuild& b)
{
    // The chart buttons of the person pages, as script strings.
    {
        Placeholders p;
        // The value lands inside a script string, so its quotes carry a backslash: a chart kind
        // that is switched off yields class=\"hidden\", and one that is switched on yields
        // nothing.
        for (int k = 1; k <= 4; ++k)
            p.markup(QStringLiteral("SHOW_TREE_%1").arg(k),
                     b.character(b.opt.TreeKinds, k) ? QString() : QStringLiteral("class=\\\"hidden\\\""));
        fillPage(b.siteFolder + QStringLiteral("/js/table.init.js"), p);
    }
    int pages = 0;
    // The keys must come from the same table and in the same order as the writer's range query,
    // since each chunk is passed on only as a first and a last key. Hidden persons are among the
    // keys and are skipped by the writer, so `pages` can be lower than the number of keys.
    const QString list = writeInChunks(
        b, stageKeys(b.project, QStringLiteral("SELECT PERS_ID AS REC_KEY FROM PERS ORDER BY PERS_ID")), b.opt.threads,
        [](PageThread& t) { return std::make_unique<PersonPageWriter>(t); }, pages);
    // Not reached when a worker fails or the build is cancelled: the exception leaves both the
    // total and persons.html untouched.
    b.result.persons += pages;
    Placeholders p = b.common();
    p.markup(QStringLiteral("PERSON_LIST"), list);
    fillPage(b.siteFolder + QStringLiteral("/persons.html"), p);
}

} // namespace kl::site
