// The list of events, one page per event, and the pages of the reference
// records (rewards, battles, cemeteries, churches) that events point to.
#include "site/core/PageWorkers.h"
#include "site/core/SiteBuild.h"
#include "site/core/SitePages.h"

#include "database/PersonEvents.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/db/Connection.h"
#include "platform/text/Numbers.h"

#include <QLocale>

namespace kl::site {

namespace {
// Writes the event pages with their list, then the pages of the reference records those events
// link to. GenerateEventPages hands ranges of event ids to EventPageWriter objects, which write
// one page per visible event and return the table rows for events.html. When a field names a
// record whose kind has a page, the writer links to it and marks it with referRecord.
// GenerateCatalogPages writes pages only for marked records, so it has to run after
// GenerateEventPages. Both sides take the page kinds from kDicts, which keeps the link and file
// names in step.
const QString kCrlf = QStringLiteral("\r\n");

// Ties a field's DICT_ID to the table that holds its records. The table, key and name columns are
// put into the SQL text itself, so they must stay fixed identifiers and never come from data. The
// kind is the file name stem under /ref/.
struct DictLink {
    int dictId;
    const char* kind; // page kind, or null for no page
    const char* table;
    const char* key;
    const char* name;
};

// The entries with a kind must cover the ids 1, 3, 4 and 8 that GenerateCatalogPages selects. A
// new page kind needs an entry here, its id in that query and a branch of its own in
// writeCatalogPage, whose last branch reads the CHURCH table for whatever is left.
const DictLink kDicts[] = {
    {1, "reward", "REWARD", "REWARD_ID", "REWARD_NAME"},
    {2, nullptr, "DESEASE", "DESEASE_ID", "DESEASE_NAME"},
    {3, "battle", "BATTLE", "BATTLE_ID", "BATTLE_NAME"},
    {4, "cemetery", "CEMETERY", "CEMETERY_ID", "CEMETERY_NAME"},
    {5, nullptr, "SCHOOL", "SCHOOL_ID", "SCHOOL_NAME"},
    {6, nullptr, "SPECIALITY", "SPECIALITY_ID", "SPECIALITY_NAME"},
    {7, nullptr, "COUNTRY", "COUNTRY_ID", "COUNTRY_NAME"},
    {8, "church", "CHURCH", "CHURCH_ID", "CHURCH_NAME"},
    {9, nullptr, "ORG", "ORG_ID", "ORG_NAME"},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown id.
// The DICT branch of the event page tests for null; the catalog pass relies on its query selecting
// known ids only.
const DictLink* dictLink(int dictId)
{
    for (const DictLink& d : kDicts)
        if (d.dictId == dictId)
            return &d;
    return nullptr;
}

// Opens three nested divs and writes the label; the caller adds the control and must end with
// fieldClose. For field 7 the label points to "even_field_7", the id inputBlock gives its input.
QString fieldOpen(int fieldId, const QString& name)
{
    return QStringLiteral("<div class=\"row\"> ") + kCrlf + QStringLiteral("  <div class=\"col-md-12\"> ") + kCrlf
        + QStringLiteral("    <div class=\"form-group controls\"> ") + kCrlf
        + QStringLiteral("      <label for=\"even_field_%1\"><b>").arg(fieldId) + html(name) + QStringLiteral("</b></label> ")
        + kCrlf;
}

// Closes the three divs of fieldOpen. The linked DICT block writes its own opening and ends here
// too, so a change in nesting must be made in both places.
QString fieldClose()
{
    return QStringLiteral("    </div> ") + kCrlf + QStringLiteral("  </div> ") + kCrlf + QStringLiteral("</div> ") + kCrlf;
}

// The value is escaped because it stands inside a quoted attribute, where a plain quote would end
// it.
QString inputBlock(int fieldId, const QString& name, const QString& value)
{
    return fieldOpen(fieldId, name)
        + QStringLiteral("      <input type=\"text\" placeholder=\"\" id=\"even_field_%1\" value=\"").arg(fieldId) + html(value)
        + QStringLiteral("\" readonly> ") + kCrlf + fieldClose();
}

// "General" number text: up to 15 significant digits, no trailing zeros.
QString generalNumber(double v)
{
    // With this format 2.50 gives "2.5" and 0.1 + 0.2 gives "0.3"; from 1e15 on the text switches
    // to an exponent, "1e+15".
    QString s = QString::number(v, 'g', 15);
    return s;
}
} // namespace

// The event pages' statements, prepared once for each thread's writer.
class EventPageWriter : public ChunkWriter {
public:
    // The event id is tested in the ON part of the field query, not in WHERE, so a field of the
    // event type that has no value still gives a row and appears on the page. In the event query
    // only the event type is an inner join: events without a person, date or place are kept.
    explicit EventPageWriter(PageThread& t)
        : t_(t), b_(t.build),
          fields_(t.project, QStringLiteral("SELECT F.EVEN_TYPE_FIELD_ID, F.FIELD_TYPE, F.FIELD_NAME, F.DICT_ID, "
                                            "V.VALUE_NUMBER, V.VALUE_TEXT, V.VALUE_MEMO FROM EVEN_TYPE_FIELD AS F LEFT JOIN "
                                            "PERS_EVEN_VALUE AS V ON V.EVEN_TYPE_FIELD_ID = F.EVEN_TYPE_FIELD_ID AND "
                                            "V.PERS_EVEN_ID = ? WHERE F.EVEN_TYPE_ID = ? ORDER BY F.SORT_NO, "
                                            "F.EVEN_TYPE_FIELD_ID")),
          mem_(t.project, QStringLiteral("SELECT P.PERS_ID, P.SEX, P.DISPLAY_NAME, T.MEM_NAME_MEN, T.MEM_NAME_MISS FROM "
                                         "PERS_EVEN_MEM AS M INNER JOIN PERS AS P ON M.PERS_ID = P.PERS_ID LEFT JOIN "
                                         "EVEN_TYPE_MEM AS T ON M.EVEN_TYPE_MEM_ID = T.EVEN_TYPE_MEM_ID WHERE "
                                         "M.PERS_EVEN_ID = ? ORDER BY M.PERS_EVEN_MEM_ID")),
          docs_(t.project, SiteBuild::documentsSql("PERS_EVEN_DOC", "PERS_EVEN_ID", "PERS_EVEN_DOC_ID")),
          q_(t.project, QStringLiteral("SELECT PE.PERS_EVEN_ID, PE.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME, PE.PERS_ID, "
                                       "P.DISPLAY_NAME, PE.PERS_ID2, P2.DISPLAY_NAME AS DISPLAY_NAME2, D.DATE_STR, %1 AS "
                                       "PLACE_NAME, PE.RESN, PE.NOTES, PE.IMAGE_FOTO FROM PERS_EVEN AS PE INNER JOIN "
                                       "EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID LEFT JOIN PERS AS P ON "
                                       "PE.PERS_ID = P.PERS_ID LEFT JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID LEFT JOIN "
                                       "DATES AS D ON PE.DATE_ID = D.DATE_ID LEFT JOIN PLACE AS PL ON PE.PLACE_ID = "
                                       "PL.PLACE_ID WHERE PE.PERS_EVEN_ID BETWEEN ? AND ? ORDER BY PE.PERS_EVEN_ID")
                                .arg(datasets::placeNameExpr(QStringLiteral("PL"))))
    {
    }
    QString write(int first, int last) override;

private:
    PageThread& t_;
    SiteBuild& b_;
    // Four separate cursors, because write() steps q_ in its outer loop while it runs the other
    // three for the current event.
    Rows fields_, mem_, docs_, q_;
};

// Handles the events with ids from first to last, both included. For each one it builds the list
// row, then collects the placeholders of the page and fills the page last. Hidden events get
// neither row nor page. Only the list rows are returned; the pages go straight to the site folder.
QString EventPageWriter::write(int first, int last)
{
    const SiteTexts& tx = b_.tx;
    const QString& siteFolder = b_.siteFolder;
    // Each switch decides two things below: whether the section's query runs at all, and whether
    // the page gets "hidden" for that section.
    const bool members = b_.character(b_.opt.EvenSections, 2);
    const bool documents = b_.character(b_.opt.EvenSections, 3);
    Rows& q = q_;
    Rows& fields = fields_;
    Rows& mem = mem_;
    QString list;
    // The reset lets the same prepared statement serve one range after another; the inner
    // statements are reset for each event in the same way.
    q.reset().bind(1, first).bind(2, last);
    while (q.next()) {
        const int id = q.num("PERS_EVEN_ID");
        if (b_.eventHidden(id))
            continue;
        const QString typeName = q.str("EVEN_TYPE_NAME");
        const QString name1 = q.str("DISPLAY_NAME");
        // A hidden second person is treated as absent, so the list shows the first name alone
        // instead of "first - second".
        const QString name2 = b_.personHidden(q.num("PERS_ID2")) ? QString() : q.str("DISPLAY_NAME2");
        t_.status(tx.sCardEvent + QStringLiteral(" - %1 %2").arg(typeName, name1));
        const QString members2 =
            !name1.isEmpty() && !name2.isEmpty() ? name1 + QStringLiteral(" - ") + name2 : name1;
        // Stored text is escaped before it enters the row, because the finished rows go into
        // events.html as markup.
        list += QStringLiteral("<tr> ") + kCrlf + QStringLiteral("  <td>%1</td> ").arg(id) + kCrlf
            + QStringLiteral("  <td><a href=\"event/event_%1.html\" title=\"%2\">").arg(id).arg(html(tx.sCardEvent))
            + html(typeName) + QStringLiteral("</a></td> ") + kCrlf + QStringLiteral("  <td>") + html(members2)
            + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>") + html(q.str("DATE_STR"))
            + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>") + html(q.str("PLACE_NAME"))
            + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>") + html(b_.dict(13, q.num("RESN")))
            + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>") + htmlNotes(q.str("NOTES"))
            + QStringLiteral("</td> ") + kCrlf + QStringLiteral("</tr> ") + kCrlf;

        const QString file = b_.copyModel(QStringLiteral("/event/event_0.html"), QStringLiteral("/event/event_%1.html").arg(id));
        Placeholders p = b_.common();
        // The path is relative to the page in /event/. Without a stored picture the shared
        // images/event.png is used; event 12 with a picture gets its bytes written to
        // /event/images/event_12.jpg and refers to images/event_12.jpg.
        QString foto = QStringLiteral("images/event.png");
        if (!q.isNull("IMAGE_FOTO")) {
            b_.writeBytes(siteFolder + QStringLiteral("/event/images/event_%1.jpg").arg(id), q.blob("IMAGE_FOTO"));
            foto = QStringLiteral("images/event_%1.jpg").arg(id);
        }
        // Stored values go in through text() or notes(); markup() gets only strings put together
        // in this method.
        p.markup(QStringLiteral("EVENT_FOTO"), foto)
            .text(QStringLiteral("EVEN_NAME"), typeName + QStringLiteral(" - ") + name1)
            .text(QStringLiteral("EVEN_TYPE_NAME"), typeName)
            .text(QStringLiteral("EVEN_DATE"), q.str("DATE_STR"))
            .text(QStringLiteral("EVEN_PLACE"), q.str("PLACE_NAME"))
            .notes(QStringLiteral("NOTES"), q.str("NOTES"));

        QString blocks;
        // Parameter 1 is the event, whose values are joined, and 2 is its type, which decides the
        // fields shown. Swapping them would still run but show the wrong fields.
        fields.reset().bind(1, id).bind(2, q.num("EVEN_TYPE_ID"));
        while (fields.next()) {
            const int fid = fields.num("EVEN_TYPE_FIELD_ID");
            const QString type = fields.str("FIELD_TYPE");
            const QString fname = fields.str("FIELD_NAME");
            const double number = fields.real("VALUE_NUMBER");
            // The one number column holds plain numbers as well as record keys, depending on the
            // field type. The rounded form serves INTEGER as a value and PLACE, DATE and DICT as a
            // key.
            const int rounded = static_cast<int>(text::roundHalfEven(number));
            // Text SQLite kept in the number column is no number: shown as nothing.
            const bool noNumber = !fields.isNull("VALUE_NUMBER") && fields.number("VALUE_NUMBER").isEmpty();
            // The field type picks the control. A type that matches none of the branches adds
            // nothing to the page.
            if (type == QLatin1String("TEXT") || type == QLatin1String("URL") || type == QLatin1String("EMAIL")) {
                blocks += inputBlock(fid, fname, fields.str("VALUE_TEXT"));
            } else if (type == QLatin1String("MEMO")) {
                // Escaping keeps a "</textarea>" inside the memo from ending the control early.
                blocks += fieldOpen(fid, fname) + QStringLiteral("      <textarea rows=\"5\" name=\"message\" readonly>")
                    + html(fields.str("VALUE_MEMO")) + QStringLiteral("</textarea> ") + kCrlf + fieldClose();
            } else if (type == QLatin1String("BOOL")) {
                // Only the exact text "True" turns the switch on; "true", "1" or a missing value
                // leaves it off. The input and its label share the id "bool_id_" plus the field
                // id.
                const bool on = fields.str("VALUE_TEXT") == QLatin1String("True");
                blocks += QStringLiteral("<div class=\"row\"> ") + kCrlf + QStringLiteral("  <div class=\"col-md-12\"> ")
                    + kCrlf + QStringLiteral("    <div class=\"form-group\"> ") + kCrlf
                    + QStringLiteral("      <div class=\"controls\"> ") + kCrlf + QStringLiteral("        <b>") + html(fname)
                    + QStringLiteral("</b> ") + kCrlf + QStringLiteral("        <div class=\"material-switch pull-right\"> ")
                    + kCrlf
                    + QStringLiteral("          <input id=\"bool_id_%1\" name=\"columb\" type=\"checkbox\" %2disabled/> ")
                          .arg(fid)
                          .arg(on ? QStringLiteral("checked ") : QString())
                    + kCrlf
                    + QStringLiteral("          <label for=\"bool_id_%1\" class=\"label-warning\"></label> ").arg(fid)
                    + kCrlf + QStringLiteral("        </div> ") + kCrlf + QStringLiteral("      </div> ") + kCrlf
                    + QStringLiteral("    </div> ") + kCrlf + QStringLiteral("  </div> ") + kCrlf
                    + QStringLiteral("</div> ") + kCrlf;
            } else if (type == QLatin1String("INTEGER")) {
                // noNumber is true only for a stored value that is not a number; a NULL takes the
                // number path.
                blocks += inputBlock(fid, fname, noNumber ? QString() : QString::number(rounded));
            } else if (type == QLatin1String("NUMBER")) {
                blocks += inputBlock(fid, fname, noNumber ? QString() : generalNumber(number));
            } else if (type == QLatin1String("PLACE")) {
                // Here the number is the key of a record, so zero or less means none and leaves
                // the field blank. DATE follows the same rule.
                blocks += inputBlock(fid, fname, number > 0 ? b_.place(rounded) : QString());
            } else if (type == QLatin1String("DATE")) {
                blocks += inputBlock(fid, fname, number > 0 ? b_.date(rounded) : QString());
            } else if (type == QLatin1String("DICT")) {
                // For DICT_ID 3 the lookup becomes SELECT BATTLE_NAME AS NAME FROM BATTLE WHERE
                // BATTLE_ID = ?, with the rounded number as the key. An unknown dictionary skips
                // the lookup and leaves recName empty.
                const DictLink* d = dictLink(fields.num("DICT_ID"));
                QString recName;
                const bool found = d
                    && t_.dictName(d->dictId,
                                QStringLiteral("SELECT %1 AS NAME FROM %2 WHERE %3 = ?")
                                    .arg(QLatin1String(d->name), QLatin1String(d->table), QLatin1String(d->key)),
                                rounded, recName);
                if (d && d->kind && found) {
                    // Marks the record so that GenerateCatalogPages writes the page this link
                    // opens: battle 5 is linked as ../ref/battle_5.html. Without the mark the link
                    // would lead nowhere.
                    b_.referRecord(QLatin1String(d->kind), rounded);
                    blocks += QStringLiteral("<div class=\"row\"> ") + kCrlf
                        + QStringLiteral("  <div class=\"col-md-12\"> ") + kCrlf
                        + QStringLiteral("    <div class=\"form-group controls\"> ") + kCrlf
                        + QStringLiteral("      <label><b>") + html(fname) + QStringLiteral("</b></label> ") + kCrlf
                        + QStringLiteral("      <a href=\"../ref/%1_%2.html\" class=\"form-control\" aria-label=\"%3\">")
                              .arg(QLatin1String(d->kind))
                              .arg(rounded)
                              .arg(html(tx.sOpenLink))
                        + html(recName) + QStringLiteral("</a> ") + kCrlf + fieldClose();
                } else {
                    // Reached for an unknown dictionary, a record that was not found, or a kind
                    // without a page such as SCHOOL. The name is then shown as plain read-only
                    // text.
                    blocks += inputBlock(fid, fname, recName);
                }
            }
        }
        p.markup(QStringLiteral("ADD_FIELD_LIST"), blocks);

        QString memberRows;
        if (members) {
            mem.reset().bind(1, id);
            while (mem.next()) {
                // A hidden person is left out of the table, so neither the name nor a link to the
                // card appears here.
                if (b_.personHidden(mem.num("PERS_ID")))
                    continue;
                // "F" takes the role name from MEM_NAME_MISS; any other value, a missing one
                // included, takes MEM_NAME_MEN. A member without a role record gets an empty role
                // cell.
                const QString role = mem.str("SEX") == QLatin1String("F") ? mem.str("MEM_NAME_MISS") : mem.str("MEM_NAME_MEN");
                memberRows += QStringLiteral("<tr> ") + kCrlf + QStringLiteral("  <td>") + html(role)
                    + QStringLiteral("</td> ") + kCrlf
                    + QStringLiteral("  <td><a href=\"../person/person_%1.html\" title=\"%2\">")
                          .arg(mem.num("PERS_ID"))
                          .arg(html(tx.sOpenPersCard))
                    + html(mem.str("DISPLAY_NAME")) + QStringLiteral("</a></td> ") + kCrlf + QStringLiteral("</tr> ")
                    + kCrlf;
            }
        }
        p.markup(QStringLiteral("VISIBLE_SEC_MEMBER"), members ? QString() : QStringLiteral("hidden"))
            .markup(QStringLiteral("MEMBER_LIST"), memberRows);

        QString docItems;
        if (documents) {
            // The replacement below looks for the gallery name given here, so the two must be
            // changed together.
            docItems = b_.documentSection(docs_, id, QStringLiteral("eventGallery"), true);
            // The event cards name their gallery without the leading blank.
            docItems.replace(QStringLiteral("data-fancybox=\" eventGallery\""), QStringLiteral("data-fancybox=\"eventGallery\""));
        }
        p.markup(QStringLiteral("VISIBLE_SEC_DOC"), documents ? QString() : QStringLiteral("hidden"))
            .markup(QStringLiteral("DOC_LIST"), docItems);
        // Comes last because the placeholders are gathered all through the loop body; the page is
        // counted only after it is filled.
        b_.fillModel(file, p);
        ++pages;
        t_.pageDone();
    }
    return list;
}

namespace {

// The page of one reference record with the rows of the events that name it.
void writeCatalogPage(SiteBuild& b, const QString& kind, int id, const QString& eventRows)
{
    // Reward 4 is made from the model /ref/reward_0.html as /ref/reward_4.html, the same name the
    // event pages link to.
    const QString file =
        b.copyModel(QStringLiteral("/ref/%1_0.html").arg(kind), QStringLiteral("/ref/%1_%2.html").arg(kind).arg(id));
    Placeholders p = b.common();
    // Returns the picture path relative to /ref/ and, when there is a picture, also writes its
    // bytes. It reads the current row of rec, so each branch calls it only after next() has
    // succeeded.
    auto picture = [&](Rows& rec, const char* column) {
        if (rec.isNull(column))
            return QStringLiteral("images/%1.png").arg(kind);
        b.writeBytes(b.siteFolder + QStringLiteral("/ref/images/%1_%2.jpg").arg(kind).arg(id), rec.blob(column));
        return QStringLiteral("images/%1_%2.jpg").arg(kind).arg(id);
    };
    if (kind == QLatin1String("reward")) {
        Rows rec(b.project, QStringLiteral("SELECT R.*, C.COUNTRY_NAME FROM REWARD AS R LEFT OUTER JOIN COUNTRY AS C ON "
                                         "R.COUNTRY_ID = C.COUNTRY_ID WHERE R.REWARD_ID = ?"));
        rec.bind(1, id);
        if (!rec.next())
            return;
        // The placeholder names do not follow the column names here: REWARD_TYPE is filled from
        // KIND_ID and LEVEL from TYPE_ID, each with its own dictionary number.
        p.text(QStringLiteral("REWARD_NAME"), rec.str("REWARD_NAME"))
            .text(QStringLiteral("REWARD_TYPE"), b.dict(5, rec.num("KIND_ID")))
            .text(QStringLiteral("COUNTRY"), rec.str("COUNTRY_NAME"))
            .text(QStringLiteral("LEVEL"), b.dict(7, rec.num("TYPE_ID")))
            .text(QStringLiteral("STATUS"), b.dict(6, rec.num("STATUS")))
            .text(QStringLiteral("WHO_AWARD"), rec.str("WHO_AWARD"))
            .text(QStringLiteral("MOTTO"), rec.str("MOTTO"))
            .text(QStringLiteral("REASON"), rec.str("REASON"))
            .text(QStringLiteral("FOUNDED_DATE"), rec.str("FOUNDED_DATE"))
            .text(QStringLiteral("FOUNDED_BY"), rec.str("FOUNDED_BY"))
            .text(QStringLiteral("START_DATE"), rec.str("START_DATE"))
            .text(QStringLiteral("END_DATE"), rec.str("END_DATE"))
            .text(QStringLiteral("QTY"), rec.number("QTY"))
            .notes(QStringLiteral("REWARD_NOTES"), rec.str("NOTES"))
            .markup(QStringLiteral("REWARD_FOTO"), picture(rec, "FOTO_REWARD"));
    } else if (kind == QLatin1String("battle")) {
        Rows rec(b.project, QStringLiteral("SELECT * FROM BATTLE WHERE BATTLE_ID = ?"));
        rec.bind(1, id);
        if (!rec.next())
            return;
        // A parent below 1 means the battle belongs to no larger one, and the name stays empty.
        const int parent = rec.num("PARENT_ID");
        const QString url = rec.str("URL");
        // The page shows the address as stored, but the link target is the result of safeHref. It
        // goes in through markup(), so it is escaped here.
        const QString href = safeHref(url);
        p.text(QStringLiteral("BATTLE_NAME"), rec.str("BATTLE_NAME"))
            .text(QStringLiteral("BATTLE_TYPE"), b.dict(1, rec.num("TYPE_ID")))
            .text(QStringLiteral("BATTLE_PARENT"), parent < 1 ? QString() : GetBattleFullName(b.project, parent))
            .text(QStringLiteral("START_DATE"), rec.str("START_DATE"))
            .text(QStringLiteral("END_DATE"), rec.str("END_DATE"))
            .text(QStringLiteral("BATTLE_LINK"), url)
            .markup(QStringLiteral("BATTLE_HREF"), html(href))
            .notes(QStringLiteral("BATTLE_NOTES"), rec.str("NOTES"))
            .markup(QStringLiteral("BATTLE_FOTO"), picture(rec, "IMAGE_FOTO"));
        // Battles are the only kind here with a document section, and no option switches it off.
        Rows docs(b.project, b.documentsSql("BATTLE_DOC", "BATTLE_ID", "BATTLE_DOC_ID"));
        const QString items = b.documentSection(docs, id, QStringLiteral("personGallery"), false);
        p.markup(QStringLiteral("BATTLE_DOC_LIST"), items);
    } else if (kind == QLatin1String("cemetery")) {
        Rows rec(b.project, QStringLiteral("SELECT * FROM CEMETERY WHERE CEMETERY_ID = ?"));
        rec.bind(1, id);
        if (!rec.next())
            return;
        // CITY is text kept in the record itself, while CEMETERY_PLACE is looked up from a place
        // id. The church branch does the same.
        p.text(QStringLiteral("CEMETERY_NAME"), rec.str("CEMETERY_NAME"))
            .text(QStringLiteral("CEMETERY_KIND"), b.dict(4, rec.num("KIND_ID")))
            .text(QStringLiteral("CEMETERY_TYPE"), b.dict(3, rec.num("TYPE_ID")))
            .text(QStringLiteral("OPEN_YEAR"), rec.number("OPEN_YEAR"))
            .text(QStringLiteral("SQUARE"), rec.number("SQUARE"))
            .markup(QStringLiteral("COLUMB"), rec.flag("IS_COLUMB") ? QStringLiteral("checked") : QString())
            .text(QStringLiteral("CITY"), rec.str("CITY_NAME"))
            .text(QStringLiteral("CEMETERY_PLACE"), b.place(rec.num("PLACE_ID")))
            .notes(QStringLiteral("CEMETERY_NOTES"), rec.str("NOTES"))
            .markup(QStringLiteral("CEMETERY_FOTO"), picture(rec, "IMAGE_FOTO"));
    } else {
        // Takes every kind not matched above; with the ids the catalog query selects, that is only
        // "church".
        Rows rec(b.project, QStringLiteral("SELECT * FROM CHURCH WHERE CHURCH_ID = ?"));
        rec.bind(1, id);
        if (!rec.next())
            return;
        p.text(QStringLiteral("CHURCH_NAME"), rec.str("CHURCH_NAME"))
            .text(QStringLiteral("CONFESSION"), rec.str("CONFESSION"))
            .text(QStringLiteral("EPARCH"), rec.str("EPARCH"))
            .text(QStringLiteral("BLAGOCHIN"), rec.str("BLAGOCH"))
            .text(QStringLiteral("FIRST_DATE"), b.date(rec.num("FIRST_DATE_ID")))
            .text(QStringLiteral("BUILD_DATE"), b.date(rec.num("BUILD_DATE_ID")))
            .text(QStringLiteral("STATE"), b.dict(2, rec.num("STATE")))
            .text(QStringLiteral("ARCH_STYLE"), rec.str("ARCH_STYLE"))
            .text(QStringLiteral("CHURCH_SITE"), rec.str("WEB"))
            .text(QStringLiteral("CITY"), rec.str("CITY_NAME"))
            .text(QStringLiteral("CHURCH_PLACE"), b.place(rec.num("PLACE_ID")))
            .notes(QStringLiteral("CHURCH_NOTES"), rec.str("NOTES"))
            .markup(QStringLiteral("CHURCH_FOTO"), picture(rec, "IMAGE_FOTO"));
    }
    // The rows arrive as finished table markup with their texts already escaped, so they must not
    // be escaped again.
    p.markup(QStringLiteral("EVEN_LIST"), eventRows);
    b.fillModel(file, p);
}

} // namespace

void GenerateEventPages(SiteBuild& b)
{
    // Starts at zero and is filled in by writeInChunks, then added to the build's result.
    int pages = 0;
    // The ordered event ids are shared out among the threads, and the factory gives each thread a
    // writer with its own statements. events.html is filled only afterwards, since it needs the
    // rows of all chunks.
    const QString list = writeInChunks(
        b,
        stageKeys(b.project, QStringLiteral("SELECT PERS_EVEN_ID AS REC_KEY FROM PERS_EVEN ORDER BY PERS_EVEN_ID")),
        b.opt.threads, [](PageThread& t) { return std::make_unique<EventPageWriter>(t); }, pages);
    b.result.events += pages;
    Placeholders p = b.common();
    p.markup(QStringLiteral("EVEN_LIST"), list);
    fillPage(b.siteFolder + QStringLiteral("/events.html"), p);
}

void GenerateCatalogPages(SiteBuild& b)
{
    // Every reference of the four linked kinds, in one ordered pass: each
    // record's page is written once, with the events that point to it.
    Rows r(b.project, QStringLiteral("SELECT F.DICT_ID, CAST(ROUND(V.VALUE_NUMBER) AS INTEGER) AS REC_ID, PE.PERS_EVEN_ID, "
                                   "PE.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME, P.PERS_ID, P.DISPLAY_NAME, PE.DATE_ID, "
                                   "PE.PLACE_ID, PE.NOTES FROM PERS_EVEN_VALUE AS V INNER JOIN EVEN_TYPE_FIELD AS F ON "
                                   "V.EVEN_TYPE_FIELD_ID = F.EVEN_TYPE_FIELD_ID INNER JOIN PERS_EVEN AS PE ON "
                                   "V.PERS_EVEN_ID = PE.PERS_EVEN_ID INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = "
                                   "ET.EVEN_TYPE_ID INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID WHERE F.FIELD_TYPE = "
                                   "'DICT' AND F.DICT_ID IN (1, 3, 4, 8) ORDER BY F.DICT_ID, REC_ID, V.PERS_EVEN_VAL_ID"));
    // The value -1 means no group yet, so the flush before the first row writes nothing.
    int curDict = -1, curId = -1;
    QString rows;
    // Ends a group: the page is written only if an event page linked to the record, but the rows
    // are cleared either way so they cannot run into the next record. The dictLink result is used
    // unchecked, which holds as long as the ids in the query have a kind in kDicts.
    auto flush = [&] {
        if (curDict >= 0 && b.referred(QLatin1String(dictLink(curDict)->kind), curId))
            writeCatalogPage(b, QLatin1String(dictLink(curDict)->kind), curId, rows);
        rows.clear();
    };
    while (r.next()) {
        const int dictId = r.num("DICT_ID"), recId = r.num("REC_ID");
        // With the pairs (1, 4), (1, 4), (3, 2), the third row closes reward 4 with its two events
        // and opens battle 2.
        if (dictId != curDict || recId != curId) {
            flush();
            curDict = dictId;
            curId = recId;
        }
        // A hidden event adds no row, though its record can still get a page through other events.
        if (b.eventHidden(r.num("PERS_EVEN_ID")))
            continue;
        rows += QStringLiteral("<tr> ") + kCrlf
            + QStringLiteral("  <td><a href=\"../person/person_%1.html\" title=\"%2\">")
                  .arg(r.num("PERS_ID"))
                  .arg(html(b.tx.sOpenPersCard))
            + html(r.str("DISPLAY_NAME")) + QStringLiteral("</a></td> ") + kCrlf
            + QStringLiteral("  <td><a href=\"../event/event_%1.html\" title=\"%2\">")
                  .arg(r.num("PERS_EVEN_ID"))
                  .arg(html(b.tx.sCardEvent))
            + html(r.str("EVEN_TYPE_NAME")) + QStringLiteral("</a></td> ") + kCrlf + QStringLiteral("  <td>")
            + html(b.date(r.num("DATE_ID"))) + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>")
            + html(b.place(r.num("PLACE_ID"))) + QStringLiteral("</td> ") + kCrlf + QStringLiteral("  <td>")
            + htmlNotes(r.str("NOTES")) + QStringLiteral("</td> ") + kCrlf + QStringLiteral("</tr>");
    }
    // The last group has no following row to close it, so without this call its page would be
    // missing.
    flush();
}

} // namespace kl::site
