/*
 * Writes the family book as one HTML page: a contents list, a record for each person with a
 * surname entered, grouped by initial, and catalogues that link back to the records. FamilyBook
 * reads the fact types first, because the contents and the catalogues at the end both number
 * themselves from that list. The catalogue writers turn their queries into CatalogueRow lists, and
 * writeCatalogue groups and prints them all in the same way. The parts are tied together by
 * anchors, PERS_ with a person's id and CATALOG_ with a catalogue's id, which must be spelled
 * alike in links and targets. A stop request while the records are written discards the report.
 */
#include "reports/builders/registers/FamilyBookReport.h"

#include "database/datasets/DatasetTexts.h"
#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/registers/LineageIndex.h"

namespace kl {

namespace {

// The shared end of several ORDER BY clauses. It needs PERS to be aliased as P, and the closing
// PERS_ID gives namesakes a fixed order.
const QString kNames = QStringLiteral("P.SURN COLLATE NOCASE_U, P.GIVN COLLATE NOCASE_U, P.MIDN COLLATE NOCASE_U, P.PERS_ID");

// The id also serves as the catalogue's anchor, and the column type decides where a fact's value
// is read from and how it is grouped.
struct FactType {
    int id = 0;
    QString name;
    QString columnType;
};

// One catalogue entry: the person, the value it is grouped by and the group's heading.
struct CatalogueRow {
    int persId = 0;
    QString name;
    // Rows are compared by `key`, while `heading` is what the reader sees. The two may differ: for
    // a date fact the key is the stored number and the heading the date's text.
    QString key;
    QString heading;
};

// For these types the value sits in VALUE_NUMBER, as an id or a yes/no number. writeFactCatalogue
// uses the answer both for the sort order and for the key, which must agree.
bool groupedByNumber(const QString& type)
{
    return type == QLatin1String("PLACE") || type == QLatin1String("DATE") || type == QLatin1String("BOOL");
}

// Meant for one call of write(), since loadFactTypes appends to the list without clearing it. The
// context and the file are held by reference and must outlive the object.
class FamilyBook {
public:
    FamilyBook(const ReportContext& context, ReportFile& file)
        : ctx_(context)
        , file_(file)
    {
    }

    // Returns false when the user stopped the build during the records; the caller then discards
    // the file. The catalogues do not ask for a stop.
    bool write()
    {
        // Must come before writeContents, which lists the fact catalogues by name.
        loadFactTypes();
        writeContents();
        if (!writeRecords())
            return false;
        file_.line(QStringLiteral("  <H3 ALIGN=\"LEFT\"><a name=\"CATALOG\">2. ") + ctx_.text(LocRes::sCatalogs)
                   + QStringLiteral("</a></H3>"));
        // The ids 100 to 400 are the link targets spelled out in writeContents and must be changed
        // in both places together.
        writeYears(QStringLiteral("100"), QStringLiteral("2.1 ") + ctx_.text(LocRes::sYearsOfBirth),
                   QStringLiteral("BIRTH_DATE_ID"));
        writeYears(QStringLiteral("200"), QStringLiteral("2.2 ") + ctx_.text(LocRes::sDeathYears),
                   QStringLiteral("DEAD_DATE_ID"));
        writePlaces(QStringLiteral("300"), QStringLiteral("2.3 ") + ctx_.text(LocRes::sPlacesOfBirth),
                    QStringLiteral("BIRTH_PLACE_ID"));
        writePlaces(QStringLiteral("400"), QStringLiteral("2.4 ") + ctx_.text(LocRes::sPlacesOfDeath),
                    QStringLiteral("DEAD_PLACE_ID"));
        // Sections 2.1 to 2.4 are the fixed catalogues, so the first fact type is 2.5 and the
        // third 2.7. writeContents counts from 5 over the same list, which keeps the numbers
        // equal.
        int n = 5;
        for (const FactType& t : factTypes_)
            writeFactCatalogue(t, n++);
        return true;
    }

private:
    void loadFactTypes()
    {
        // The join to PERS_FACT leaves out types that no person has a fact of, and DISTINCT
        // reduces the rows of a type used many times to one.
        ReportQuery q(*ctx_.project, QStringLiteral("SELECT DISTINCT FT.FACT_TYPE_ID, FT.FACT_TYPE_NAME, FT.COLUMN_TYPE FROM "
                                                    "PERS_FACT AS PF INNER JOIN FACT_TYPE AS FT ON PF.FACT_TYPE_ID = "
                                                    "FT.FACT_TYPE_ID WHERE FT.SHOW_IN_STAT <> 0 ORDER BY "
                                                    "FT.FACT_TYPE_NAME COLLATE NOCASE_U, FT.FACT_TYPE_ID"));
        for (q.run(); q.hasRow(); q.next())
            factTypes_.push_back({q.integer("FACT_TYPE_ID"), q.text("FACT_TYPE_NAME"), q.text("COLUMN_TYPE")});
    }

    void writeContents()
    {
        file_.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx_.text(LocRes::sTableContents) + QStringLiteral("</H3>"));
        file_.line(QStringLiteral("\t<ul>"));
        file_.line(QStringLiteral("\t\t<li>1. <a href=\"#INDI\">") + ctx_.text(LocRes::sPersonalRecords)
                   + QStringLiteral("</a></li>"));
        file_.line(QStringLiteral("\t\t<li>2. <a href=\"#CATALOG\">") + ctx_.text(LocRes::sCatalogs) + QStringLiteral("</a>"));
        file_.line(QStringLiteral("\t\t<ul>"));
        // The strings begin with the number after "2." and end with the opened link: the first
        // becomes "2.1", then the link with its caption, and the loop closes it.
        const std::pair<const char*, LocRes> fixed[] = {{"1 <a href=\"#CATALOG_100\">", LocRes::sYearsOfBirth},
                                                        {"2 <a href=\"#CATALOG_200\">", LocRes::sDeathYears},
                                                        {"3 <a href=\"#CATALOG_300\">", LocRes::sPlacesOfBirth},
                                                        {"4 <a href=\"#CATALOG_400\">", LocRes::sPlacesOfDeath}};
        for (const auto& [link, caption] : fixed)
            file_.line(QStringLiteral("\t\t\t<li>2.") + QString::fromLatin1(link) + ctx_.text(caption)
                       + QStringLiteral("</a></li>"));
        int n = 5;
        for (const FactType& t : factTypes_)
            file_.line(QStringLiteral("\t\t\t<li>2.%1 <a href=\"#CATALOG_%2\">%3</a></li>")
                           .arg(QString::number(n++), QString::number(t.id), h(t.name)));
        file_.line(QStringLiteral("\t\t</ul>"));
        file_.line(QStringLiteral("\t\t</li>"));
        file_.line(QStringLiteral("\t</ul>"));
    }

    bool writeRecords()
    {
        file_.line(QStringLiteral("  <H3 ALIGN=\"LEFT\"><a name=\"INDI\">1. ") + ctx_.text(LocRes::sPersonalRecords)
                   + QStringLiteral("</a></H3>"));
        file_.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        // Parents and life dates: the first family, by FAM_ID, in which the person is a child.
        const LineageIndex index(*ctx_.project, LineageIndex::Links::All);
        // Prepared once and run again for each person. VALUE_NUMBER is joined both as a date id
        // and as a place id, whatever the type, so an unrelated row may match; writeFact reads the
        // joined columns only when COLUMN_TYPE calls for them.
        ReportQuery facts(*ctx_.project,
                          QStringLiteral("SELECT FT.FACT_TYPE_NAME, FT.COLUMN_TYPE, PF.VALUE_TEXT, PF.VALUE_NUMBER, "
                                         "PF.VALUE_MEMO, DV.DATE_ID AS VALUE_DATE_ID, DV.DATE_STR AS VALUE_DATE, "
                                         "PV.PLACE_ID AS VALUE_PLACE_ID, %1 AS VALUE_PLACE FROM PERS_FACT AS PF "
                                         "INNER JOIN FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID "
                                         "INNER JOIN FACT_TYPE_CAT AS FTC ON FT.FACT_TYPE_CAT_ID = FTC.FACT_TYPE_CAT_ID "
                                         "LEFT OUTER JOIN DATES AS DV ON DV.DATE_ID = PF.VALUE_NUMBER "
                                         "LEFT OUTER JOIN PLACE AS PV ON PV.PLACE_ID = PF.VALUE_NUMBER "
                                         "WHERE PF.PERS_ID = ? ORDER BY FTC.SORT_NO, FT.SORT_NO, PF.PERS_FACT_ID")
                              .arg(datasets::placeNameExpr(QStringLiteral("PV"))));
        // Sorted by the initial first, so that the persons of one letter arrive together, as the
        // grouping below requires. Persons whose surname is null are left out here, and the count
        // that follows uses the same condition so that the progress can reach its total.
        ReportQuery persons(*ctx_.project,
                            QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, UCASE(substr(P.SURN, 1, 1)) AS F_NAME FROM "
                                           "PERS AS P WHERE P.SURN IS NOT NULL ORDER BY UCASE(substr(P.SURN, 1, 1)) "
                                           "COLLATE NOCASE_U, ")
                                + kNames);
        const int total = ctx_.project->scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE SURN IS NOT NULL")).toInt();
        int done = 0;
        // The persons of the current letter are held back because the first row's cell spans them
        // all, and the number of rows must be known before it is written.
        std::vector<std::pair<int, QString>> letter;
        QString current;
        // Writes the letter's heading and its persons, then empties the buffer for the next
        // letter. With three persons the first row opens a cell with a rowspan of 3 and the other
        // two have just their record cell. An empty buffer counts as success, so a project without
        // matching persons still gets its closing table tag; false means a stop.
        auto flush = [&]() {
            if (letter.empty())
                return true;
            file_.line(QStringLiteral("  <tr>"));
            file_.line(QStringLiteral("    <td class=\"stSel\" colspan=2><b>") + h(current) + QStringLiteral("</b></td>"));
            file_.line(QStringLiteral("  </tr>"));
            for (std::size_t i = 0; i < letter.size(); ++i) {
                // `done` lives outside the lambda and counts over all letters, so the progress
                // does not start again with each one.
                if (ctx_.stopped(done, total))
                    return false;
                ++done;
                file_.line(QStringLiteral("  <tr>"));
                if (i == 0)
                    file_.line(QStringLiteral("<td class=\"st2\" rowspan=%1>&nbsp;</td>").arg(letter.size()));
                writeRecord(index, facts, letter[i].first, letter[i].second);
            }
            letter.clear();
            return true;
        };
        for (persons.run(); persons.hasRow(); persons.next()) {
            const QString initial = persons.text("F_NAME");
            // A change of initial closes the letter gathered so far, before the new person is
            // added. The comparison ignores case, so "a" and "A" stay in one group if they arrive
            // together.
            if (!letter.empty() && initial.compare(current, Qt::CaseInsensitive) != 0 && !flush())
                return false;
            // A new group is recognised by the empty buffer, not by an empty `current`: a surname
            // that is an empty string passes the query and has an empty initial of its own.
            if (letter.empty())
                current = initial;
            letter.emplace_back(persons.integer("PERS_ID"), persons.text("DISPLAY_NAME"));
        }
        // No further change of initial follows the last letter, so it has to be written here.
        if (!flush())
            return false;
        file_.line(QStringLiteral("</table>"));
        return true;
    }

    // Fills the table row that flush has opened, and closes it: one cell with an inner table of
    // name, parents and facts.
    void writeRecord(const LineageIndex& index, ReportQuery& facts, int persId, const QString& name)
    {
        file_.line(QStringLiteral("<td class=\"st2\">"));
        file_.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
        file_.line(QStringLiteral("<tr>"));
        // A negative row means that the index has no entry for the person as a child. The record
        // then shows neither life dates nor parents, but the name and the facts are still written.
        const int row = index.firstAsChild(persId);
        QString suffix;
        if (row >= 0) {
            const LifeLineRow& life = index[row].life;
            suffix = LifeSpanSuffix(life.isLife, life.birthDate.value_or(QString()), life.deadDate.value_or(QString()));
        }
        // This anchor is what the parents' links and the catalogues point to. The suffix comes
        // from LifeSpanSuffix already escaped, so it is not passed through h again.
        file_.line(QStringLiteral("   <td colspan=2 width=100%><a name=\"PERS_%1\"><b>%2%3</b></a></td>")
                       .arg(QString::number(persId), h(name), suffix));
        file_.line(QStringLiteral("</tr>"));
        if (row >= 0) {
            const LineageRow& r = index[row];
            // A parent id that is null and one that is zero are treated alike: no row is written.
            if (r.PERS1_ID.value_or(0) > 0)
                parentRow(QStringLiteral("  <td width=20%>"), LocRes::sFather, *r.PERS1_ID, r.P1_NAME);
            if (r.PERS2_ID.value_or(0) > 0)
                parentRow(QStringLiteral("   <td width=20%>"), LocRes::sMother, *r.PERS2_ID, r.P2_NAME);
        }
        for (facts.run({{{}, persId}}); facts.hasRow(); facts.next())
            writeFact(facts);
        file_.line(QStringLiteral("        </table>"));
        file_.line(QStringLiteral("    </td>"));
        file_.line(QStringLiteral("  </tr>"));
    }

    void parentRow(const QString& cell, LocRes label, int id, const QString& name)
    {
        file_.line(QStringLiteral("<tr>"));
        file_.line(cell + ctx_.text(label) + QStringLiteral(":</td>"));
        file_.line(QStringLiteral("  <td><a href=\"#PERS_%1\">%2</a></td>").arg(QString::number(id), h(name)));
        file_.line(QStringLiteral("</tr>"));
    }

    // The label is prepared at once but written only when the value is settled, so a date or place
    // fact without a usable value leaves no half-filled row.
    void writeFact(const ReportQuery& f)
    {
        const QString type = f.text("COLUMN_TYPE");
        const QString name = f.html("FACT_TYPE_NAME");
        const QString open = QStringLiteral("<tr><td width=\"20%\">") + name + QStringLiteral(":</td>");
        QString value;
        // Exactly 1 reads as yes, and other numbers read as no.
        if (type == QLatin1String("BOOL")) {
            value = ctx_.text(f.real("VALUE_NUMBER") == 1 ? LocRes::sYes : LocRes::sNo);
        } else if (type == QLatin1String("DATE") || type == QLatin1String("PLACE")) {
            const bool date = type == QLatin1String("DATE");
            // Drops the fact when its number cannot be an id, being below 1, or when no row of
            // DATES or PLACE has that id.
            if (f.real("VALUE_NUMBER") < 1 || f.isNull(date ? "VALUE_DATE_ID" : "VALUE_PLACE_ID"))
                return;
            value = h(f.text(date ? "VALUE_DATE" : "VALUE_PLACE"));
        } else if (type == QLatin1String("MEMO")) {
            value = f.html("VALUE_MEMO");
        } else if (type == QLatin1String("INTEGER")) {
            value = f.number("VALUE_NUMBER");
        } else if (type == QLatin1String("URL") || type == QLatin1String("EMAIL")) {
            // factLinkHtml returns finished markup, so it is written as it is, without escaping.
            file_.line(open);
            file_.line(QStringLiteral("<td>") + factLinkHtml(ctx_, type, f.text("VALUE_TEXT")) + QStringLiteral("</td></tr>"));
            return;
        } else {
            value = f.html("VALUE_TEXT");
        }
        file_.line(open + QStringLiteral("<td>") + value + QStringLiteral("</td></tr>"));
    }

    // `dateColumn` is the PERS column to follow, and arg fills in both places marked %1. The outer
    // join keeps a person whose date id has no row in DATES. Sorting by Y1 first puts equal years
    // next to each other, as writeCatalogue needs.
    void writeYears(const QString& id, const QString& caption, const QString& dateColumn)
    {
        ReportQuery q(*ctx_.project, QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, D1.Y1 AS YEAR FROM PERS AS P "
                                                    "LEFT JOIN DATES AS D1 ON P.%1 = D1.DATE_ID WHERE P.%1 IS NOT NULL "
                                                    "ORDER BY D1.Y1, ")
                                         .arg(dateColumn)
                                         + kNames);
        std::vector<CatalogueRow> rows;
        for (q.run(); q.hasRow(); q.next())
            rows.push_back({q.integer("PERS_ID"), q.text("DISPLAY_NAME"), QString::number(q.integer("YEAR")),
                            q.text("YEAR")});
        writeCatalogue(id, caption, rows, QStringLiteral("888888"));
    }

    void writePlaces(const QString& id, const QString& caption, const QString& placeColumn)
    {
        const QString place = datasets::placeNameExpr(QStringLiteral("P1"));
        ReportQuery q(*ctx_.project, QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, %1 AS PLACE_NAME FROM PERS AS P "
                                                    "LEFT JOIN PLACE AS P1 ON P.%2 = P1.PLACE_ID WHERE P.%2 IS NOT NULL "
                                                    "ORDER BY PLACE_NAME COLLATE NOCASE_U, ")
                                         .arg(place, placeColumn)
                                         + kNames);
        std::vector<CatalogueRow> rows;
        for (q.run(); q.hasRow(); q.next()) {
            const QString name = q.text("PLACE_NAME");
            // The key is in capitals, so "Old Mill" and "OLD MILL" form one group, shown as
            // written in the first of its rows. The query's order ignores case too and so brings
            // such spellings together.
            rows.push_back({q.integer("PERS_ID"), q.text("DISPLAY_NAME"), name.toUpper(), name});
        }
        writeCatalogue(id, caption, rows, QStringLiteral("-----"));
    }

    // `n` is the second part of the section number, while the anchor is the fact type's id. The
    // query sorts by the number or by the text, to match the key chosen below; with another order
    // one value could split into several groups.
    void writeFactCatalogue(const FactType& t, int n)
    {
        const bool byNumber = groupedByNumber(t.columnType);
        ReportQuery q(*ctx_.project,
                      QStringLiteral("SELECT PF.PERS_ID, P.DISPLAY_NAME, PF.VALUE_TEXT, PF.VALUE_NUMBER, "
                                     "DV.DATE_ID AS VALUE_DATE_ID, DV.DATE_STR AS VALUE_DATE, PV.PLACE_ID AS VALUE_PLACE_ID, "
                                     "%1 AS VALUE_PLACE FROM PERS_FACT AS PF INNER JOIN PERS AS P ON PF.PERS_ID = P.PERS_ID "
                                     "LEFT OUTER JOIN DATES AS DV ON DV.DATE_ID = PF.VALUE_NUMBER "
                                     "LEFT OUTER JOIN PLACE AS PV ON PV.PLACE_ID = PF.VALUE_NUMBER "
                                     "WHERE PF.FACT_TYPE_ID = ? ORDER BY %2, P.DISPLAY_NAME COLLATE NOCASE_U, PF.PERS_FACT_ID")
                          .arg(datasets::placeNameExpr(QStringLiteral("PV")),
                               byNumber ? QStringLiteral("PF.VALUE_NUMBER") : QStringLiteral("PF.VALUE_TEXT COLLATE NOCASE_U")));
        std::vector<CatalogueRow> rows;
        for (q.run({{{}, t.id}}); q.hasRow(); q.next()) {
            CatalogueRow r{q.integer("PERS_ID"), q.text("DISPLAY_NAME"), {}, {}};
            if (byNumber) {
                // Grouping goes by the stored id, so two places with the same name but different
                // ids keep separate groups with equal headings.
                r.key = q.text("VALUE_NUMBER");
                // The group shows what the number stands for, not the stored id.
                if (t.columnType == QLatin1String("BOOL"))
                    r.heading = ctx_.text(q.real("VALUE_NUMBER") == 1 ? LocRes::sYes : LocRes::sNo);
                else if (t.columnType == QLatin1String("DATE"))
                    r.heading = q.isNull("VALUE_DATE_ID") ? QString() : q.text("VALUE_DATE");
                else
                    r.heading = q.isNull("VALUE_PLACE_ID") ? QString() : q.text("VALUE_PLACE");
            } else {
                r.heading = q.text("VALUE_TEXT");
                // As with places, spellings that differ in case alone share a group, and the first
                // one becomes its heading.
                r.key = r.heading.toUpper();
            }
            rows.push_back(std::move(r));
        }
        // The type's name is escaped here because writeCatalogue writes the caption unchanged.
        writeCatalogue(QString::number(t.id), QStringLiteral("2.%1 ").arg(n) + h(t.name), rows,
                       byNumber ? QStringLiteral("888888") : QStringLiteral("-----"));
    }

    // Consecutive rows of one key form a group under the heading of its first row.
    void writeCatalogue(const QString& id, const QString& caption, const std::vector<CatalogueRow>& rows,
                        const QString& start)
    {
        file_.line(QStringLiteral("  <H2 ALIGN=\"LEFT\"><a name=\"CATALOG_") + id + QStringLiteral("\">") + caption
                   + QStringLiteral("</a></H2>"));
        file_.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        // The start value must differ from the first row's key, or the first group would have
        // neither heading nor spanning cell. An empty string would not do, since a blank place or
        // text value has an empty key.
        QString previous = start;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const CatalogueRow& r = rows[i];
            bool first = false;
            if (r.key != previous) {
                file_.line(QStringLiteral("<tr><td class=\"stSel\" colspan=2><b>") + h(r.heading)
                           + QStringLiteral("</b></td></tr>"));
                previous = r.key;
                first = true;
            }
            file_.line(QStringLiteral("<tr>"));
            if (first) {
                // Counts the rows of the group that begins at `i`. For the keys 1900, 1900, 1905
                // the first row gets a heading and a span of 2, the second just its link, and the
                // third a new heading and a span of 1. A group is counted once, at its first row,
                // so the work stays in proportion to the rows.
                std::size_t end = i;
                while (end < rows.size() && rows[end].key == previous)
                    ++end;
                file_.line(QStringLiteral("   <td class=\"st2\" rowspan=%1>&nbsp;</td>").arg(end - i));
            }
            file_.line(QStringLiteral("   <td class=\"st2\"><a href=\"#PERS_%1\">%2</a></td>")
                           .arg(QString::number(r.persId), h(r.name)));
            file_.line(QStringLiteral("</tr>"));
        }
        file_.line(QStringLiteral("</table>"));
    }

    const ReportContext& ctx_;
    ReportFile& file_;
    std::vector<FactType> factTypes_;
};

} // namespace

// The result is escaped HTML with a leading blank, ready to follow a name. Without dates it is
// empty, so no bare brackets appear.
QString LifeSpanSuffix(bool isLiving, const QString& birthText, const QString& deathText)
{
    const QString dates = FormatLifeDates(isLiving, birthText, deathText);
    return dates.isEmpty() ? QString() : QStringLiteral(" (") + h(dates) + QStringLiteral(")");
}

QString CreateFamilyBookReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    const ReportKind& kind = *findReportKind(QStringLiteral("PERS_BOOK"));
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    // The first extra style removes the bullets, since the contents entries carry their numbers in
    // the text; the second draws the grey heading rows of letters and catalogue groups.
    beginReport(file, kind, request, sections, context.text(kind.title),
                {QStringLiteral("ul { list-style-type: none; }"),
                 QStringLiteral(".stSel { border: solid windowtext 1pt;  background-color: #e6e6e6; }")});
    file.line(QStringLiteral("<br>"));
    FamilyBook book(context, file);
    if (!book.write())
        return file.discard();
    return file.finish();
}

} // namespace kl
