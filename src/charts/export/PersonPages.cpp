/*
 * Builds one HTML page per person from a template, together with the photo and document files the
 * page shows. `pagedPersons` first narrows the wanted ids to the persons who may appear, and
 * `writePersonPages` then walks that set and passes one filled `Person` at a time to
 * `PageWriter::write`. `PageWriter` loads names, families, children and event values into hashes
 * in its constructor, while parents, facts, event order and documents come from queries that
 * advance along with the persons. Both sides therefore have to run in increasing PERS_ID order.
 * Confidential persons, families, events and documents are filtered here against the privacy sets,
 * not in the SQL.
 */
#include "charts/export/PersonPages.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/NodeTables.h"
#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/PersChrone.h"
#include "common/strings/UIStrings.h"
#include "common/utils/PageText.h"
#include "database/datasets/CalcLookups.h"
#include "database/dates/LoadPersChronoEvents.h"
#include "database/datasets/EventValuesText.h"
#include "database/documents/DocumentThumbnail.h"
#include "database/documents/PreviewImages.h"
#include "database/relations/PrivacySets.h"
#include "platform/core/FolderFile.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/KeyedRows.h"
#include "platform/db/Statement.h"
#include "platform/text/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace kl::charts {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

using page::html;

// Gives an SQL expression, not a value: the caller joins or selects PLACE under `alias` and puts
// this in its column list. A GOOGLE_NAME that is null, empty or only spaces falls back to
// LONG_NAME. For a LEFT JOIN without a matching place both names are null, so the column is null
// too. The alias goes into the SQL text as it is, so pass only a literal from the code.
QString placeSql(const char* alias)
{
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral("CASE WHEN TRIM(IFNULL(%1.GOOGLE_NAME, '')) <> '' THEN %1.GOOGLE_NAME ELSE %1.LONG_NAME END")
        .arg(a);
}

// Narrows a 64-bit column to int. Ids and date parts are held as int throughout this code, so
// larger values would be cut.
int num(const db::Statement& st, int i) { return static_cast<int>(st.int64(i)); }

// An existing folder counts as success, so this can be called again for each picture or document.
// `mkpath` also creates the parents, which "images/doc" relies on.
void makeFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(folder)));
}

// One person button: the page of another person.
QString personButton(const char* id, int persId, const QString& title, const QString& name)
{
    // Title and name go in through one two-argument `arg` call, which fills both places in a
    // single pass. With two chained calls, a title containing "%4" would have the name put inside
    // it.
    return QStringLiteral("<button id=\"%1\" type=\"button\" class=\"btn btn-link\" onclick=\"location.href = "
                          "'person_%2.html';\" title=\"%3\">%4</button>")
        .arg(QString::fromLatin1(id))
        .arg(persId)
        .arg(html(title), html(name));
}

// A relative whose page is not written: the name, leading nowhere.
QString nameButton(const char* id, const QString& name)
{
    // The name is escaped here, so callers pass plain text; an escaped name would show its
    // entities.
    return QStringLiteral("<button id=\"%1\" type=\"button\" class=\"btn btn-link\" disabled>%2</button>")
        .arg(QString::fromLatin1(id), html(name));
}

QString noDataButton(const char* id)
{
    // The angle brackets are written as entities so that the browser shows them around the text
    // instead of reading a tag. The button has no onclick and so leads nowhere.
    return QStringLiteral("<button id=\"%1\" type=\"button\" class=\"btn btn-link\">&lt;%2&gt;</button>")
        .arg(QString::fromLatin1(id), html(GetUIString(LocRes::sNoData2)));
}

// Reads the project once for all pages: the tables a page needs are read
// in order of the person they belong to and handed out person by person
// (persons are written in increasing PERS_ID order); names, families and
// their children, and event values are small and kept for the run. Only
// the pictures of persons who have a photo and the files of documents are
// read one by one.
class PageWriter {
public:
    // Each `KeyedRows` query sorts by PERS_ID first, because its rows are handed out while the
    // persons go up; another leading sort key would lose rows. PERS_ID is column 0 in `parents_`,
    // `order_` and `docs_`, but column 8 in `facts_`, after the date text (6) and the place text
    // (7), hence the 8 passed there. Changing the column list of `facts_` means changing that
    // number and the indexes read in `facts`.
    PageWriter(db::Connection& project, const QString& templateFile, const QString& folder, const QSet<int>& paged)
        : folder_(folder), paged_(paged), lookups_(project), privacy_(loadPrivacySets(project, false)),
          avatars_(project, QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_ID = ? ORDER BY PERS_AVAT_ID")),
          docFile_(project, QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?")),
          parents_(project, QStringLiteral("SELECT C.PERS_ID, F.FAM_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD AS C "
                                           "INNER JOIN FAM AS F ON C.FAM_ID = F.FAM_ID WHERE C.TYPE_ID = 1 "
                                           "ORDER BY C.PERS_ID, C.CHILD_ID")),
          facts_(project,
                 QStringLiteral("SELECT FT.FACT_TYPE_NAME, FT.COLUMN_TYPE, FTC.FACT_TYPE_CAT_NAME, "
                                "PF.VALUE_TEXT, PF.VALUE_NUMBER, PF.VALUE_MEMO, "
                                "(SELECT DATE_STR FROM DATES WHERE DATE_ID = CAST(PF.VALUE_NUMBER AS INTEGER)), "
                                "(SELECT ")
                     + placeSql("PL")
                     + QStringLiteral(" FROM PLACE AS PL WHERE PL.PLACE_ID = CAST(PF.VALUE_NUMBER AS INTEGER)), PF.PERS_ID "
                                      "FROM PERS_FACT AS PF "
                                      "INNER JOIN FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID "
                                      "INNER JOIN FACT_TYPE_CAT AS FTC ON FT.FACT_TYPE_CAT_ID = FTC.FACT_TYPE_CAT_ID "
                                      "WHERE IFNULL(PF.RESN, 0) <> 1 "
                                      "ORDER BY PF.PERS_ID, FTC.SORT_NO, PF.PERS_FACT_ID"),
                 8),
          order_(project, QStringLiteral("SELECT PERS_ID, EVEN_ID, PREV_EVEN_ID FROM EVEN_SORT ORDER BY PERS_ID, EVEN_SORT_ID")),
          docs_(project, QStringLiteral("SELECT P.PERS_ID, D.DOC_ID, D.FILE_PATH, D.DOC_NAME, D.FILE_EXT, DA.DATE_STR, ")
                             + placeSql("PL")
                             + QStringLiteral(" FROM PERS_DOC AS P INNER JOIN DOC AS D ON P.DOC_ID = D.DOC_ID "
                                              "LEFT JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID "
                                              "LEFT JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID "
                                              "ORDER BY P.PERS_ID, P.PERS_DOC_ID")),
          chrono_(project, true)
    {
        template_ = page::loadPage(templateFile);
        openCard_ = GetUIString(LocRes::sOpenPersCard);
        {
            // Confidential persons are loaded as well, so finding an id in `people_` only shows
            // that the person exists. Code that puts a relative on a page has to ask `hidden`
            // separately.
            db::Statement st(project, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME, SEX FROM PERS"));
            while (st.step())
                people_.insert(num(st, 0), {st.text(1), st.text(2)});
        }
        {
            // A person's families in FAM_ID order, each with the other partner.
            db::Statement st(project, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM ORDER BY FAM_ID"));
            while (st.step()) {
                const int famId = num(st, 0), p1 = num(st, 1), p2 = num(st, 2);
                // A family is filed under each partner on record, and the other id is kept even
                // when it is not positive. Family 5 with partners 12 and 0 gives only
                // `families_[12]` = {5, 0}; that entry is still needed, since the children are
                // found through the family id.
                if (p1 > 0)
                    families_[p1].push_back({famId, p2});
                // The test against `p1` keeps a family with the same person in both places from
                // being listed twice on that person's page.
                if (p2 > 0 && p2 != p1)
                    families_[p2].push_back({famId, p1});
            }
        }
        {
            // Children stay in CHILD_ID order inside each family, and `partners` lists them in
            // that order.
            db::Statement st(project, QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD ORDER BY FAM_ID, CHILD_ID"));
            while (st.step())
                children_[num(st, 0)].push_back(num(st, 1));
        }
        eventValues_ = allEventValuesTexts(lookups_);
    }

    // Public because `writePersonPages` asks it too, before it fills a `Person`.
    bool hidden(int persId) const { return privacy_.persons.contains(persId); }
    // A relative's button: to the page when it is written, else the name alone.
    QString relativeButton(const char* id, int persId, const QString& name) const
    {
        // Tests the set of pages, not privacy: a relative outside the wanted set is still named.
        // Confidential relatives have to be dropped before this call, as `parentButtons` and
        // `partners` do.
        return paged_.contains(persId) ? personButton(id, persId, openCard_, name) : nameButton(id, name);
    }

    // One row of the query in `writePersonPages`, as plain unescaped text. A date id below 1 means
    // that there is no such date, and `lifeYears` is empty when the project has no value, which
    // differs from 0.
    struct Person {
        int id = 0;
        QString sex, displayName, surn, givn, midn, marSurn, birthDate, birthPlace, deathDate, deathPlace, notes;
        bool living = false;
        int birthDateId = 0, deathDateId = 0;
        int birthYear = 0, birthMonth = 0, birthDay = 0;
        std::optional<int> lifeYears;
        QByteArray photo;
    };

    // Call it once per person, in increasing id order, because the keyed queries behind
    // `parentButtons`, `facts`, `events` and `documents` move forward with the persons. Besides
    // the page it writes the person's photo and document files, so an error from any of them ends
    // the page before it is written.
    void write(const Person& p)
    {
        // Values given through `text` and `notes` are project texts in raw form. Those given
        // through `markup` go in as HTML, so the helpers that build them escape names and texts
        // themselves.
        page::Placeholders v;
        v.text(QStringLiteral("DISPLAY_NAME"), p.displayName)
            .text(QStringLiteral("LAST_NAME"), p.surn)
            .text(QStringLiteral("FIRST_NAME"), p.givn)
            .text(QStringLiteral("MIDDLE_NAME"), p.midn)
            .text(QStringLiteral("BIRTH_NAME"), p.marSurn)
            .text(QStringLiteral("BIRTH_DATE"), p.birthDate)
            .text(QStringLiteral("BIRTH_PLACE"), p.birthPlace)
            .markup(QStringLiteral("IS_LIFE"), p.living ? QStringLiteral("checked") : QString())
            .markup(QStringLiteral("VISIBLE_DEAD_SEC"), p.living ? QStringLiteral("hidden") : QString())
            .text(QStringLiteral("DEATH_DATE"), p.living ? QString() : p.deathDate)
            .text(QStringLiteral("DEATH_PLACE"), p.living ? QString() : p.deathPlace)
            .notes(QStringLiteral("PERS_NOTES"), p.notes);
        // Has to come before the slider flags, which depend on the number of pictures. Two photos
        // give "true" and "false"; a single photo or the stock picture gives "false" and "true".
        const int photos = photoItems(p, v);
        v.markup(QStringLiteral("SLIDER_FLAG_1"), photos >= 2 ? QStringLiteral("true") : QStringLiteral("false"))
            .markup(QStringLiteral("SLIDER_FLAG_2"), photos >= 2 ? QStringLiteral("false") : QStringLiteral("true"))
            .markup(QStringLiteral("VISIBLE_SEC_FAM"), QString());
        parentButtons(p.id, v);
        // A section without rows is hidden, heading and all.
        auto shown = [](const QString& rows) { return rows.isEmpty() ? QStringLiteral("hidden") : QString(); };
        // The rows are built first because their emptiness decides whether each section is shown.
        // The closing table tag is added to the event rows only after that test; added earlier, it
        // would make an empty section look filled.
        const QString factRows = facts(p.id), eventRows = events(p), docItems = documents(p.id);
        v.markup(QStringLiteral("SPOUSES_LIST"), partners(p))
            .markup(QStringLiteral("VISIBLE_SEC_FACT"), shown(factRows))
            .markup(QStringLiteral("PERS_FACT_LIST"), factRows)
            .markup(QStringLiteral("VISIBLE_SEC_EVEN"), shown(eventRows))
            .markup(QStringLiteral("PERS_EVEN_LIST"), eventRows + QStringLiteral("</table>"))
            .markup(QStringLiteral("VISIBLE_SEC_DOC"), shown(docItems))
            .markup(QStringLiteral("PERS_DOC_LIST"), docItems);
        // The export's folder is new and removed on Cancel: its many pages need no sync to disk.
        page::writeNewPage(QDir(folder_).filePath(QStringLiteral("person_%1.html").arg(p.id)),
                           page::substitute(template_, v));
    }

private:
    // Fills PERS_FOTO_LIST and returns how many pictures are in it, at least 1, since a person
    // without a photo gets a stock picture.
    int photoItems(const Person& p, page::Placeholders& v)
    {
        static const QString item =
            QStringLiteral("<div class=\"item\"><img alt=\"\" width=\"250\" height=\"333\" src=\"%1\"></div>");
        QString list;
        int count = 0;
        // The stock picture is chosen from sex, living state, age and length of life, so only
        // those fields of the node are set. The additional pictures in PERS_AVAT are read only
        // when the main photo exists.
        if (p.photo.isEmpty()) {
            PersNode n;
            n.SEX = p.sex;
            n.IS_LIFE = p.living;
            // The age is worked out only for a living person with a known birth year. A missing
            // month or day is 0 and is raised to 1, so 1950-0-0 counts from 1950-1-1.
            if (p.living && p.birthYear > 0)
                // A date of a year alone counts from its first day.
                n.AGE = YearsSince(static_cast<quint16>(p.birthYear), static_cast<quint16>(std::max(1, p.birthMonth)),
                                   static_cast<quint16>(std::max(1, p.birthDay)));
            n.LIFE_TIME = p.lifeYears;
            // The picture's path goes into an HTML `src`, where the separator is a forward slash.
            list = item.arg(stockPicture(n).replace(QLatin1Char('\\'), QLatin1Char('/')));
            count = 1;
        } else {
            const QString images = QDir(folder_).filePath(QStringLiteral("person_images"));
            makeFolder(images);
            // The counter goes up before the name is made, so numbering starts at 1 and the main
            // photo takes it. Person 12 with a photo and two more pictures gets 12_1.jpg, 12_2.jpg
            // and 12_3.jpg; an empty blob is skipped by the caller and leaves no gap. The file is
            // written under the export folder, while the `src` is relative to the page, which lies
            // in that same folder.
            auto add = [&](const QByteArray& bytes) {
                ++count;
                const QString name = QStringLiteral("%1_%2.jpg").arg(p.id).arg(count);
                page::writeNewFile(QDir(images).filePath(name), bytes);
                list += item.arg(QStringLiteral("person_images/") + name);
            };
            add(p.photo);
            // The statement is shared by all persons, and SQLite accepts a new binding only after
            // a reset.
            avatars_.reset();
            avatars_.bind(1, p.id);
            while (avatars_.step())
                if (const QByteArray b = avatars_.blob(0); !b.isEmpty())
                    add(b);
        }
        v.markup(QStringLiteral("PERS_FOTO_LIST"), list);
        return count;
    }

    // Sets both buttons in every case; a parent who is unknown or confidential becomes the "no
    // data" button.
    void parentButtons(int persId, page::Placeholders& v)
    {
        int fatherId = 0, motherId = 0, famId = 0;
        parents_.forKey(persId, [&](const db::Statement& st) {
            // The first natural family with a parent on record gives both parents.
            const int fam = num(st, 1), p1 = num(st, 2), p2 = num(st, 3);
            // Skips families where neither partner is in the project, and every family after the
            // chosen one. With families 7 (nobody on record) and 9 (persons 30 and 31), 7 is
            // passed over and 9 gives both parents.
            if (famId != 0 || (!people_.contains(p1) && !people_.contains(p2)))
                return;
            // The family is fixed before privacy is looked at. If person 31 of family 9 is
            // confidential, the mother stays 0 and shows as no data, and she is not replaced by a
            // parent from a later family.
            famId = fam;
            // The column decides the role: PERS1_ID fills the father and PERS2_ID the mother,
            // without looking at the sex.
            for (const int id : {p1, p2})
                if (people_.contains(id) && !hidden(id))
                    (id == p1 ? fatherId : motherId) = id;
        });
        v.markup(QStringLiteral("FATHER_BUTTON"), fatherId > 0 ? relativeButton("father", fatherId, people_.value(fatherId).name)
                                                               : noDataButton("father"));
        v.markup(QStringLiteral("MOTHER_BUTTON"), motherId > 0 ? relativeButton("mother", motherId, people_.value(motherId).name)
                                                               : noDataButton("mother"));
    }

    // Gives one block per partner and one per child, family by family, so the children follow the
    // partner they belong to.
    QString partners(const Person& p)
    {
        // The label names the partner, so it follows from the sex of the page's own person: "M"
        // gives the wife label and any other value the husband label.
        const QString label = html(GetUIString(p.sex == QLatin1String("M") ? LocRes::sWife1 : LocRes::sHusb1));
        struct Family {
            int famId, partnerId;
        };
        std::vector<Family> fams;
        // Leaving out a confidential family also leaves out its children, since they are reached
        // only through the family id.
        for (const auto& [famId, other] : families_.value(p.id))
            if (!privacy_.families.contains(famId))
                fams.push_back({famId, other});
        QStringList blocks;
        for (const Family& f : fams) {
            // A partner who is absent, confidential or not in the project gets no block, but the
            // loop goes on to the children, which are still listed.
            if (f.partnerId > 0 && !hidden(f.partnerId) && people_.contains(f.partnerId))
                blocks << QStringList{QStringLiteral("<div class=\"row hor-shift\" > "),
                                      QStringLiteral("  <div class=\"form-group controls\"> "),
                                      QStringLiteral("\t   <label for=\"wife\"><b>%1:</b></label> ").arg(label),
                                      QStringLiteral("\t   ")
                                          + relativeButton("wife", f.partnerId, people_.value(f.partnerId).name)
                                          + QLatin1Char(' '),
                                      QStringLiteral("  </div> "), QStringLiteral("</div> ")}
                              .join(kCrLf);
            for (const int child : children_.value(f.famId)) {
                const auto who = people_.constFind(child);
                if (who == people_.cend() || hidden(child))
                    continue;
                const QString& sex = who->sex;
                const QString relation = sex == QLatin1String("M")   ? GetUIString(LocRes::sSon)
                                         : sex == QLatin1String("F") ? GetUIString(LocRes::sDaughter1)
                                                                     : QString();
                blocks << QStringList{QStringLiteral("<div class=\"row hor-shift\" > "),
                                      QStringLiteral(" <div class=\"form-group controls\"> "),
                                      QStringLiteral("   <label for=\"dau1\"><b>%1:</b></label> ").arg(html(relation)),
                                      QStringLiteral("   ") + relativeButton("dau1", child, who->name)
                                          + QLatin1Char(' '),
                                      QStringLiteral(" </div> "), QStringLiteral("</div>")}
                              .join(kCrLf);
            }
        }
        // Also reached when families exist but everyone in them was left out, so the page looks
        // the same as for a person without any family.
        if (blocks.isEmpty())
            return QStringList{QStringLiteral("<div class=\"row hor-shift\" > "),
                               QStringLiteral("  <div class=\"form-group controls\"> "),
                               QStringLiteral("\t   <label for=\"wife\"><b>%1:</b></label> ")
                                   .arg(html(GetUIString(LocRes::sSpouses))),
                               QStringLiteral("\t   ") + noDataButton("wife") + QLatin1Char(' '),
                               QStringLiteral("  </div> "), QStringLiteral("</div> ")}
                .join(kCrLf);
        return blocks.join(QString());
    }

    // Gives one table row per fact, in the order of the query: by category, then by PERS_FACT_ID.
    // Facts with RESN = 1 were already left out by the SQL.
    QString facts(int persId)
    {
        QString rows;
        facts_.forKey(persId, [&rows](const db::Statement& st) {
            // The column type tells which field holds the value, and upper case makes the
            // comparison independent of how it was stored. DATE and PLACE keep an id in
            // VALUE_NUMBER, whose text the query has already looked up in columns 6 and 7. An
            // unlisted type still gives a row with the fact's name and category, but with an empty
            // value.
            const QString type = st.text(1).toUpper();
            QString value;
            if (type == QLatin1String("TEXT") || type == QLatin1String("LIST") || type == QLatin1String("URL"))
                value = st.text(3);
            else if (type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER"))
                value = st.isNull(4) ? QString() : QString::number(st.real(4), 'g', 15);
            else if (type == QLatin1String("DATE"))
                value = st.real(4) > 0 ? st.text(6) : QString();
            else if (type == QLatin1String("PLACE"))
                value = st.real(4) > 0 ? st.text(7) : QString();
            else if (type == QLatin1String("MEMO"))
                value = st.text(5);
            rows += QStringLiteral("<tr> ") + kCrLf + QStringLiteral("\t<td>") + html(st.text(0))
                    + QStringLiteral("</td> ") + kCrLf + QStringLiteral("\t<td>") + page::htmlNotes(value)
                    + QStringLiteral("</td> ") + kCrLf + QStringLiteral("\t<td>") + html(st.text(2))
                    + QStringLiteral("</td> ") + kCrLf + QStringLiteral("</tr>");
        });
        return rows;
    }

    // Collects the person's events, drops the confidential ones, applies the stored order and only
    // then makes the rows. The filter comes before the ordering, so the positions used there count
    // only events that are shown.
    QString events(const Person& p)
    {
        PersChroneList list;
        chrono_.load(list, p.id, p.displayName, p.sex, 1);
        list.sort();
        // Holds pointers into `list`, so reordering moves pointers and not whole events. `list`
        // must stay alive and unchanged until the rows are made.
        std::vector<const TPersChrone*> lines;
        // An event is also dropped when its other person is confidential, since the row would give
        // that person's name.
        for (const TPersChrone& l : list.lines())
            if (!privacy_.events.contains(l.PERS_EVEN_ID) && !hidden(l.OTHER_PERS_ID))
                lines.push_back(&l);
        // The user's own order: each listed event after the one it names.
        auto indexOf = [&lines](int evenId) {
            // Positions are searched anew each time because every move shifts them; a stored index
            // would be out of date after the first one. -1 stands for an event that is not listed.
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i]->PERS_EVEN_ID == evenId)
                    return static_cast<int>(i);
            return -1;
        };
        order_.forKey(p.id, [&](const db::Statement& st) {
            const int from = indexOf(num(st, 1));
            // The stored order may name events that were filtered out above; such a row moves
            // nothing.
            if (from < 0)
                return;
            const int prev = num(st, 2);
            // A previous id below 1 puts the event at the top of the list. If a previous event is
            // named but not listed, the event keeps its place.
            const int to = prev < 1 ? 0 : indexOf(prev);
            if (to < 0)
                return;
            // The pointer is taken out before the erase, which moves the later entries down over
            // its slot.
            const TPersChrone* moved = lines[static_cast<std::size_t>(from)];
            lines.erase(lines.begin() + from);
            lines.insert(lines.begin() + std::min<int>(to, static_cast<int>(lines.size())), moved);
        });
        QString rows;
        for (const TPersChrone* l : lines) {
            const bool ownBirth = l->PERS_ID == p.id && l->EVEN_TYPE_ID == 67;
            // Without a birth date there is nothing to count from, and at the person's own birth
            // an age would say nothing, so the cell stays empty. An unknown length of life is
            // passed as 0.
            const QString age = p.birthDateId < 1 || ownBirth
                                    ? QString()
                                    : AgeAtEventText(p.birthDateId, p.deathDateId, p.lifeYears.value_or(0), l->DATE_ID);
            QString relation;
            if (!l->OTHER_NAME.isEmpty()) {
                // The other person gets a general label, except in an event of type 67 that
                // belongs to someone else than the page's person. There the label is son, daughter
                // or, for any other sex value, child.
                QString label = GetUIString(LocRes::sSecondMember);
                if (l->EVEN_TYPE_ID == 67 && l->PERS_ID != p.id)
                    label = l->OTHER_SEX == QLatin1String("M")   ? GetUIString(LocRes::sSon)
                            : l->OTHER_SEX == QLatin1String("F") ? GetUIString(LocRes::sDaughter1)
                                                                 : GetUIString(LocRes::sChild);
                relation = QStringLiteral("<br>%1: %2").arg(html(label), html(l->OTHER_NAME));
            }
            // Most of the optional parts bring their own leading line break, so an event without
            // values leaves no blank line in its cell.
            QString values = eventValues_.value(l->PERS_EVEN_ID);
            if (!values.isEmpty())
                values = QStringLiteral("<br>") + html(values);
            QString notes;
            if (!l->NOTES.isEmpty())
                notes = QStringLiteral(" <br><br>") + page::htmlNotes(l->NOTES);
            // Three cells: the age, then the date over the place, then the event with its details.
            // `relation`, `values` and `notes` are HTML by now and must not be escaped again,
            // while the other texts are escaped here.
            rows += QStringLiteral("<tr> ") + kCrLf + QStringLiteral("  <td>") + html(age) + QStringLiteral("</td> ")
                    + kCrLf + QStringLiteral("  <td>") + html(l->DATE_STR) + QStringLiteral("<br><i>")
                    + html(l->PLACE_NAME) + QStringLiteral("</i></td> ") + kCrLf + QStringLiteral("  <td> <b>")
                    + html(l->EVEN_TYPE_NAME) + QStringLiteral("</b> ") + relation + values + notes
                    + QStringLiteral("</td> ") + kCrLf + QStringLiteral("</tr>");
        }
        return rows;
    }

    // Returns the gallery items and, on the way, puts the files they link to into "images/doc".
    QString documents(int persId)
    {
        QString items;
        docs_.forKey(persId, [&](const db::Statement& st) {
            const int docId = num(st, 1);
            // The check comes before any file work, so a confidential document leaves neither a
            // copy nor a thumbnail in the export folder.
            if (privacy_.docs.contains(docId))
                return;
            // The same extension goes into the file name and the link further down; the two have
            // to agree or the link finds no file.
            const QString ext = copyExtension(st.text(4));
            const QString folder = QDir(folder_).filePath(QStringLiteral("images/doc"));
            const QString file = QDir(folder).filePath(QStringLiteral("doc_%1.%2").arg(docId).arg(ext));
            // A document of several persons is written and thumbnailed once.
            if (!copiedDocs_.contains(docId)) {
                // The set lasts for the whole run, not for one person. When document 8 belongs to
                // persons 3 and 5, the page of 3 writes doc_8 and its thumbnail, and the page of 5
                // only links to them.
                copiedDocs_.insert(docId);
                makeFolder(folder);
                const QString path = st.text(2);
                bool copied = false;
                // Only from inside the project's documents folder, never through a link.
                if (!path.isEmpty())
                    copied = copyInsideFolder(path, mainState().fProjectDocPath, file);
                // When no file was copied, the picture stored in the project is written instead.
                // Without a row the file is written empty, so the link still has a target.
                if (!copied) {
                    docFile_.reset();
                    docFile_.bind(1, docId);
                    page::writeNewFile(file, docFile_.step() ? docFile_.blob(0) : QByteArray());
                }
                const QString thumb = QDir(folder).filePath(QStringLiteral("doc_%1_sm.jpg").arg(docId));
                // The thumbnail is made from the exported file, so that file has to be written
                // first. Picture or icon, it gets the same name, such as doc_8_sm.jpg, and the
                // item below need not know which one it was.
                if (isPreviewPictureExt(ext)) {
                    try {
                        PictureToJpegThumb(thumb, file);
                    } catch (const Error&) {
                        // An unreadable picture still gets a square: its type's icon.
                        IconToJpeg(thumb, ext);
                    }
                } else {
                    IconToJpeg(thumb, ext);
                }
            }
            // Escaped once here because it is used twice, in the link's title and in the heading.
            const QString name = html(st.text(3));
            const QString date = st.text(5), place = st.text(6);
            const QStringList item{
                QStringLiteral("<div class=\"portfolio-item item\"> "),
                QStringLiteral("  <div class=\"portfolio-border\"> "),
                QStringLiteral("    <div class=\"portfolio-thumb\"> "),
                QStringLiteral("      <a data-lightbox-gallery=\"personGallery\" data-fancybox=\" personGallery\" "
                               "class=\"lightbox\" title=\"%1\" href=\"images/doc/doc_%2.%3\"> ")
                    .arg(name)
                    .arg(docId)
                    .arg(ext),
                QStringLiteral("        <div class=\"thumb-overlay\"><i class=\"fa fa-arrows-alt\"></i></div> "),
                QStringLiteral("        <img alt=\"\" src=\"images/doc/doc_%1_sm.jpg\" /> ").arg(docId),
                QStringLiteral("      </a> "),
                QStringLiteral("    </div> "),
                QStringLiteral("    <div class=\"portfolio-details\"> "),
                QStringLiteral("      <a href=\"#\"> "),
                QStringLiteral("        <h4>%1</h4> ").arg(name),
                date.isEmpty() ? QStringLiteral("&nbsp;") : QStringLiteral("<span>") + html(date) + QStringLiteral("</span> "),
                place.isEmpty() ? QStringLiteral("&nbsp;") : QStringLiteral("<span>") + html(place) + QStringLiteral("</span> "),
                QStringLiteral("      </a> "),
                QStringLiteral("    </div> "),
                QStringLiteral("  </div> "),
                QStringLiteral("</div> "),
            };
            items += item.join(kCrLf);
        });
        return items;
    }

    struct Who {
        QString name, sex;
    };

    QString folder_;
    QSet<int> paged_;
    datasets::CalcLookups lookups_;
    PrivacySets privacy_;
    // Run again for each person or document, unlike the keyed queries below, which run once over
    // the whole project.
    db::Statement avatars_, docFile_;
    db::KeyedRows parents_, facts_, order_, docs_;
    PersChronoStream chrono_;
    QHash<int, Who> people_;
    QHash<int, std::vector<std::pair<int, int>>> families_; // person: (family, other partner)
    QHash<int, std::vector<int>> children_;                  // family: its children
    QHash<int, QString> eventValues_;
    QString template_, openCard_;
    // Ids of the documents whose file and thumbnail are already in the export folder.
    QSet<int> copiedDocs_;
};

} // namespace

// Ids that are not in PERS drop out through the query, and confidential ones in the loop. The
// privacy sets are loaded with the same arguments as in `PageWriter`, so both judge a person
// alike.
QSet<int> pagedPersons(db::Connection& project, const QSet<int>& wanted)
{
    const PrivacySets privacy = loadPrivacySets(project, false);
    QSet<int> paged;
    db::Statement st(project, QStringLiteral("SELECT PERS_ID FROM PERS WHERE PERS_ID IN (SELECT value FROM json_each(?))"));
    // The ids are bound as one JSON text that `json_each` unfolds into rows, so the SQL stays the
    // same for any number of ids.
    st.bind(1, db::jsonIdList(std::vector<int>(wanted.begin(), wanted.end())));
    while (st.step())
        if (const int id = num(st, 0); !privacy.persons.contains(id))
            paged.insert(id);
    return paged;
}

bool writePersonPages(db::Connection& project, const QString& templateFile, const QString& resourceFolder,
                      const QSet<int>& paged, const std::function<bool(int done, int total)>& progress)
{
    // Loads the names, families and event values of the whole project, so this work is done before
    // `progress` is first asked.
    PageWriter writer(project, templateFile, resourceFolder, paged);
    const int total = static_cast<int>(paged.size());
    // The ORDER BY is needed for more than looks: the keyed queries in `PageWriter` follow the
    // same order. The LEFT JOINs keep persons without a birth or death date or place, who would
    // otherwise get no page.
    db::Statement persons(project,
                          QStringLiteral("SELECT P.PERS_ID, P.SEX, P.DISPLAY_NAME, P.SURN, P.GIVN, P.MIDN, P.MAR_SURN, "
                                         "D1.DATE_STR, ")
                              + placeSql("P1") + QStringLiteral(", D2.DATE_STR, ") + placeSql("P2")
                              + QStringLiteral(", P.NOTES, P.IS_LIFE, P.BIRTH_DATE_ID, P.DEAD_DATE_ID, P.LIFE_TIME, "
                                               "P.IMAGE_FOTO, D1.Y1, D1.M1, D1.D1 FROM PERS AS P "
                                               "LEFT JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID "
                                               "LEFT JOIN DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID "
                                               "LEFT JOIN PLACE AS P1 ON P.BIRTH_PLACE_ID = P1.PLACE_ID "
                                               "LEFT JOIN PLACE AS P2 ON P.DEAD_PLACE_ID = P2.PLACE_ID "
                                               "WHERE P.PERS_ID IN (SELECT value FROM json_each(?)) "
                                               "ORDER BY P.PERS_ID"));
    persons.bind(1, db::jsonIdList(std::vector<int>(paged.begin(), paged.end())));
    int done = 0;
    while (persons.step()) {
        // Asked before the page is made, so three persons are reported as 0, 1 and 2 of 3, and the
        // full count is not reported. On false the pages written so far stay in the folder;
        // removing them is left to the caller.
        if (progress && !progress(done, total))
            return false;
        ++done;
        PageWriter::Person p;
        p.id = num(persons, 0);
        // Checked again because `paged` comes from the caller. A person skipped here has already
        // been counted in `done`, so the progress still moves on.
        if (writer.hidden(p.id))
            continue;
        p.sex = persons.text(1);
        p.displayName = persons.text(2);
        p.surn = persons.text(3);
        p.givn = persons.text(4);
        p.midn = persons.text(5);
        p.marSurn = persons.text(6);
        p.birthDate = persons.text(7);
        p.birthPlace = persons.text(8);
        p.deathDate = persons.text(9);
        p.deathPlace = persons.text(10);
        p.notes = persons.text(11);
        p.living = persons.int64(12) != 0;
        p.birthDateId = num(persons, 13);
        p.deathDateId = num(persons, 14);
        // A null leaves `lifeYears` empty instead of making it 0. Halves go to the even number:
        // 70.5 becomes 70 and 71.5 becomes 72.
        if (!persons.isNull(15))
            p.lifeYears = static_cast<int>(text::roundHalfEven(persons.real(15)));
        p.photo = persons.blob(16);
        p.birthYear = num(persons, 17);
        p.birthMonth = num(persons, 18);
        p.birthDay = num(persons, 19);
        writer.write(p);
    }
    return true;
}

} // namespace kl::charts
