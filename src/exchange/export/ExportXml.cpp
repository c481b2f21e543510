/*
 * Writes a whole project as one XML document: a header, then persons, families, events, documents,
 * sources, repositories, places and family lines. ExportXml rejects a blank target and hands over
 * to XmlRun::run, which opens the output, starts a read transaction, loads dates and lookup tables
 * into memory, prepares the per-owner queries and then streams the sections in order. Sections
 * point at each other by database id, so a person carries references to places, documents and
 * events that are described later. The loading and preparing must come before any section, because
 * the section writers use the hashes and statements without checking that they are filled.
 */
#include "exchange/export/ExportXml.h"

#include "common/dates/DateArithmetic.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace kl::exchange {

namespace {

using db::Statement;

// One row of DATES held in memory. Index 0 of the arrays is the first date and index 1 the second,
// which matters for ranges and periods.
struct DateRow {
    QString text;
    // style 0 is written as gregorian and 1 as julian; kind and q index the word tables in
    // dateContent, where 0 gives an empty text.
    int style = 0, kind = 0;
    // -1 marks a day, month or year that is not known; 0 is a value of its own and is written as
    // "0".
    int q[2] = {0, 0}, d[2] = {-1, -1}, m[2] = {-1, -1}, y[2] = {-1, -1};
    // Flat index k * 3 + part, with part 0 for day, 1 for month and 2 for year: M2 is 1 * 3 + 1 =
    // 4.
    bool null[6] = {}; // D1, M1, Y1, D2, M2, Y2 held NULL
};

// The state of a single export: the XML writer, the lookup tables and the prepared statements that
// the section methods share. The helpers write into whichever element is open at the time, so each
// method must close exactly what it opened.
class XmlRun {
public:
    // Both arguments are kept by reference and must outlive the run.
    XmlRun(db::Connection& c, const ExportOptions& o) : c_(c), o_(o) {}
    bool run();

private:
    // A condition to splice after WHERE; "1 = 1" keeps the SQL valid when nothing is filtered. The
    // IS NULL test is needed because NULL <> 1 is not true in SQL, so rows without a restriction
    // would be lost. RESN is unqualified, so it suits queries over one table that has that column.
    QString privacy() const
    {
        return o_.includePrivate ? QStringLiteral("1 = 1") : QStringLiteral("(RESN IS NULL OR RESN <> 1)");
    }
    // "text of a column": the element is written even when the column is null.
    void text(const char* name, const QString& value) { x_.writeTextElement(QString::fromLatin1(name), xmlSafeText(value)); }
    // NULL and an empty string look the same in the output: an empty element.
    void text(const char* name, const Statement& s, int i) { text(name, s.isNull(i) ? QString() : s.text(i)); }
    // "ref to a column": an empty element with the id, or none when null.
    void ref(const char* name, const Statement& s, int i)
    {
        // The attribute has to follow at once: QXmlStreamWriter accepts attributes only until the
        // next content or element is written.
        x_.writeEmptyElement(QString::fromLatin1(name));
        if (!s.isNull(i))
            x_.writeAttribute(QStringLiteral("id"), s.text(i));
    }
    // The column holds a DATES id, not a date. The element is written even when the column is NULL
    // or the id is unknown, and is then empty.
    void date(const char* name, const Statement& s, int i)
    {
        x_.writeStartElement(QString::fromLatin1(name));
        if (!s.isNull(i))
            dateContent(s.int64(i));
        x_.writeEndElement();
    }
    void dateContent(qint64 dateId);
    void citations(Statement& q, qint64 owner);
    void childs(qint64 famId);
    void person(const Statement& p);
    void family(const Statement& f);
    // The stages of run, in the order the file is written.
    void readDates();
    void readLookups();
    void prepareQueries();
    void writeHeader();
    void writePersons();
    void writeFamilies();
    void writeEvents();
    void writeDocuments();
    void writeSources();
    void writeRepositories();
    void writePlaces();
    void writeFamilyLines();
    template <class F>
    void rows(Statement& s, std::initializer_list<QVariant> params, F&& f)
    {
        // The statements are reused for one owner after another, so the previous run's position
        // has to be cleared before binding. For the same reason f must not start the same
        // statement again: that would reset the loop it is called from. Nested calls use a
        // different statement, as childs does inside the families loop of person.
        s.reset();
        // SQL placeholders are numbered from 1, whereas result columns are read from 0.
        int i = 1;
        for (const QVariant& v : params)
            s.bind(i++, v);
        while (s.step())
            f(s);
    }
    // Statements are held by pointer so that the members can stay empty until prepareQueries fills
    // them.
    std::unique_ptr<Statement> prep(const QString& sql) { return std::make_unique<Statement>(c_, sql); }

    db::Connection& c_;
    const ExportOptions& o_;
    // Has no device until run gives it the output file.
    QXmlStreamWriter x_;
    // DATE_ID to its row. The whole table is held, so that writing a date costs a hash lookup
    // instead of a query.
    QHash<qint64, DateRow> dates_;
    // PLACE_ID to display name, used for properties whose value is a place.
    QHash<qint64, QString> places_;
    QHash<int, QString> quay_;
    // Upper-case file extension to document type name.
    QHash<QString, QString> docTypes_;
    // Prepared once by prepareQueries and run again for each owner through rows(); qParents_ is
    // stepped by hand in person.
    std::unique_ptr<Statement> qNames_, qParents_, qFams_, qChilds_, qProps_, qPersDocs_, qPersCit_, qPersEvents_,
        qFamDocs_, qFamCit_, qMembers_, qEvenDocs_, qEvenCit_, qPlaceNames_;
};

// Writes the parts of a date into the element the caller has open. An id missing from dates_
// writes nothing, which leaves that element empty. For a single date of 12 March 1850, date1 gets
// 12, 3 and 1850, while date2 is still written, with empty parts.
void XmlRun::dateContent(qint64 dateId)
{
    auto it = dates_.constFind(dateId);
    if (it == dates_.constEnd())
        return;
    const DateRow& r = *it;
    // Both elements carry the same stored text, DATE_STR.
    text("dateStr", r.text);
    text("dateGED", r.text);
    x_.writeStartElement(QStringLiteral("dateDetail"));
    // A NULL style was stored as -1 by readDates, so it gives an empty calendar and is not taken
    // for gregorian.
    text("calendar", r.style == 0 ? QStringLiteral("gregorian") : r.style == 1 ? QStringLiteral("julian") : QString());
    static const char* const kinds[] = {"", "date", "range", "period"};
    // The bounds test comes before the table access, so a code outside 1 to 3 gives an empty
    // element and no read past the array.
    text("type", r.kind >= 1 && r.kind <= 3 ? QString::fromLatin1(kinds[r.kind]) : QString());
    static const char* const quals[] = {"", "exactly", "about", "before", "after", "presumably", "calculated"};
    for (int k = 0; k < 2; ++k) {
        x_.writeStartElement(k == 0 ? QStringLiteral("date1") : QStringLiteral("date2"));
        text("type", r.q[k] >= 1 && r.q[k] <= 6 ? QString::fromLatin1(quals[r.q[k]]) : QString());
        // An absent part still gets its element, left empty, so each date has the same three
        // children.
        auto part = [&](const char* name, int v, bool isNull) {
            text(name, isNull || v == -1 ? QString() : QString::number(v));
        };
        // For k = 1 the flags are null[3], null[4] and null[5], the D2, M2 and Y2 of the row.
        part("day", r.d[k], r.null[k * 3]);
        part("month", r.m[k], r.null[k * 3 + 1]);
        part("year", r.y[k], r.null[k * 3 + 2]);
        x_.writeEndElement();
    }
    x_.writeEndElement();
}

// Shared by persons, families and events. q must be a statement built by the cit helper in
// prepareQueries, since the columns are read by number: 0 source, 1 page, 2 text, 3 notes, 4
// quality code, 5 date, 6 main-name flag. An owner without citations still gets an empty citations
// element.
void XmlRun::citations(Statement& q, qint64 owner)
{
    x_.writeStartElement(QStringLiteral("citations"));
    rows(q, {owner}, [&](const Statement& s) {
        x_.writeStartElement(QStringLiteral("citation"));
        // A person's citation of its main name says so: the name is the
        // person's own element.
        if (!s.isNull(6) && s.int64(6) != 0)
            x_.writeAttribute(QStringLiteral("mainName"), QStringLiteral("true"));
        ref("source", s, 0);
        text("pageURL", s, 1);
        text("text", s, 2);
        text("notes", s, 3);
        // Unlike the texts above, this element is left out altogether when the code is NULL or has
        // no row in QUAY.
        if (!s.isNull(4) && quay_.contains(static_cast<int>(s.int64(4))))
            text("quay", quay_.value(static_cast<int>(s.int64(4))));
        x_.writeStartElement(QStringLiteral("date"));
        // SOUR_DATE is read as text and used as a date id when it converts to an integer: " 42 "
        // looks up date 42, while "about 1900" fails to convert and leaves the date element empty.
        // For NULL, ok keeps its initial false.
        bool ok = false;
        const int dateId = s.isNull(5) ? 0 : s.text(5).trimmed().toInt(&ok);
        if (ok)
            dateContent(dateId);
        x_.writeEndElement();
        x_.writeEndElement();
    });
    x_.writeEndElement();
}

// Lists the children of a family in CHILD_ID order. Called for the families inside a person as
// well as for the family records, so a change here alters both sections.
void XmlRun::childs(qint64 famId)
{
    x_.writeStartElement(QStringLiteral("childs"));
    rows(*qChilds_, {famId}, [&](const Statement& s) {
        x_.writeEmptyElement(QStringLiteral("child"));
        x_.writeAttribute(QStringLiteral("id"), s.text(0));
        x_.writeAttribute(QStringLiteral("sex"), xmlSafeText(s.isNull(1) ? QString() : s.text(1)));
    });
    x_.writeEndElement();
}

// Columns of the persons query, see run().
enum PersCol { pId, pSex, pGivn, pMidn, pSurn, pDisplay, pNick, pNsfx, pMarSurn, pNpfx, pSpfx, pAlia, pLife, pBirthDate,
               pBirthPlace, pDeadDate, pDeadPlace, pLifeTime, pLifeTimeType, pResn, pDynasty, pCreate, pModify, pNotes };

// Writes one complete person element from the current row of the query in writePersons, whose
// columns PersCol names. That row stays current while the nested queries run, as they use
// statements of their own.
void XmlRun::person(const Statement& p)
{
    const qint64 id = p.int64(pId);
    x_.writeStartElement(QStringLiteral("person"));
    x_.writeAttribute(QStringLiteral("id"), QString::number(id));
    text("sex", p, pSex);
    x_.writeStartElement(QStringLiteral("name"));
    text("firstName", p, pGivn);
    text("middleName", p, pMidn);
    text("lastName", p, pSurn);
    text("fullName", p, pDisplay);
    text("nickName", p, pNick);
    text("suffix", p, pNsfx);
    text("birthName", p, pMarSurn);
    text("prefixFirstName", p, pNpfx);
    text("prefixLastName", p, pSpfx);
    text("altName", p, pAlia);
    // The names element is opened at the first row and closed after the loop only if it was
    // opened, so a person without further names has none. It sits inside the main name element.
    bool names = false;
    rows(*qNames_, {id}, [&](const Statement& n) {
        if (!names)
            x_.writeStartElement(QStringLiteral("names"));
        names = true;
        x_.writeStartElement(QStringLiteral("name"));
        // In the column order of qNames_: the loop index picks both the tag and the column, so the
        // array, the bound of 11 and the SELECT have to change together.
        static const char* const tags[] = {"type", "firstName", "middleName", "lastName", "fullName", "nickName",
                                           "suffix", "prefixFirstName", "prefixLastName", "altName", "notes"};
        for (int i = 0; i < 11; ++i)
            text(tags[i], n, i);
        x_.writeEndElement();
    });
    if (names)
        x_.writeEndElement();
    x_.writeEndElement(); // name
    // NULL counts as not living, so such a person is written with the death elements instead of an
    // age.
    const bool living = !p.isNull(pLife) && p.int64(pLife) != 0;
    text("alive", living ? QStringLiteral("X") : QString());
    if (living) {
        // Stays empty unless the birth date is in DATES with a year above 0.
        QString age;
        if (!p.isNull(pBirthDate) && p.int64(pBirthDate) > 0) {
            auto it = dates_.constFind(p.int64(pBirthDate));
            // An unknown month or day is -1 and is raised to 0 before the cast; as a quint16, -1
            // would turn into 65535.
            if (it != dates_.constEnd() && it->y[0] > 0)
                age = QString::number(YearsSince(static_cast<quint16>(it->y[0]), static_cast<quint16>(std::max(0, it->m[0])),
                                                 static_cast<quint16>(std::max(0, it->d[0]))));
        }
        text("age", age);
        date("dateBirth", p, pBirthDate);
        ref("placeBirth", p, pBirthPlace);
    } else {
        // The life span is written when it is above 0 and its type is 0, -1 or NULL. A LIFE_TIME
        // of 73 with type 2 gives an empty element.
        const double life = p.isNull(pLifeTime) ? 0 : p.real(pLifeTime);
        const int lifeType = p.isNull(pLifeTimeType) ? 0 : static_cast<int>(p.int64(pLifeTimeType));
        text("lifeTime", life > 0 && (lifeType == 0 || lifeType == -1) ? p.text(pLifeTime) : QString());
        date("dateBirth", p, pBirthDate);
        ref("placeBirth", p, pBirthPlace);
        date("dateDeath", p, pDeadDate);
        ref("placeDeath", p, pDeadPlace);
    }
    // Left out when NULL; a code that resnTexts does not know gives an empty element instead.
    if (!p.isNull(pResn))
        text("resn", o_.resnTexts.value(static_cast<int>(p.int64(pResn))));
    ref("familyLine", p, pDynasty);
    // The kind is matched against CHILD.TYPE_ID: 1 gives parents, 2 gives adopParents. The query
    // returns at most one row, so a single step is enough, and if a person has several links of a
    // kind the one with the lowest CHILD_ID is used.
    for (int kind : {1, 2}) {
        bool found = false;
        qParents_->reset();
        qParents_->bind(1, id);
        qParents_->bind(2, kind);
        if (qParents_->step()) {
            found = true;
            x_.writeStartElement(kind == 1 ? QStringLiteral("parents") : QStringLiteral("adopParents"));
            // The family id comes from CHILD and the parents from an outer join to FAM, so a link
            // to a family that has no row keeps its family id while mother and father are empty
            // references.
            ref("mother", *qParents_, 2);
            ref("father", *qParents_, 1);
            ref("family", *qParents_, 0);
            x_.writeEndElement();
        }
        // A missing kind 1 is shown by an empty element, a missing kind 2 by nothing.
        if (!found && kind == 1)
            x_.writeEmptyElement(QStringLiteral("parents"));
    }
    x_.writeStartElement(QStringLiteral("families"));
    // The id is bound twice because the person may stand in either spouse column of FAM.
    rows(*qFams_, {id, id}, [&](const Statement& f) {
        x_.writeStartElement(QStringLiteral("family"));
        x_.writeAttribute(QStringLiteral("id"), f.text(0));
        // The spouse is whoever stands in the other column, and the sex written follows the
        // column, not PERS.SEX. In a family with PERS1_ID 3 and PERS2_ID 5, person 3 gets spouse 5
        // with "F" and person 5 gets spouse 3 with "M". With no one in the other column there is
        // no spouse element.
        if (!f.isNull(1) && f.int64(1) == id && !f.isNull(2)) {
            x_.writeEmptyElement(QStringLiteral("spouse"));
            x_.writeAttribute(QStringLiteral("id"), f.text(2));
            x_.writeAttribute(QStringLiteral("sex"), QStringLiteral("F"));
        } else if (!f.isNull(2) && f.int64(2) == id && !f.isNull(1)) {
            x_.writeEmptyElement(QStringLiteral("spouse"));
            x_.writeAttribute(QStringLiteral("id"), f.text(1));
            x_.writeAttribute(QStringLiteral("sex"), QStringLiteral("M"));
        }
        text("type", f.isNull(3) ? QString() : o_.famTypeTexts.value(static_cast<int>(f.int64(3))));
        // Written as true or false here, whereas the family record marks the same flag with "X" or
        // an empty divorce element.
        text("divorced", !f.isNull(4) && f.int64(4) != 0 ? QStringLiteral("true") : QStringLiteral("false"));
        const qint64 famId = f.int64(0);
        childs(famId);
        x_.writeEndElement();
    });
    x_.writeEndElement();
    text("createDate", p, pCreate);
    text("modifyDate", p, pModify);
    text("notes", p, pNotes);
    x_.writeStartElement(QStringLiteral("properties"));
    rows(*qProps_, {id}, [&](const Statement& f) {
        x_.writeStartElement(QStringLiteral("property"));
        text("name", f, 1);
        // The type of the property decides which column holds the value: 4 (VALUE_TEXT), 5
        // (VALUE_NUMBER) or 6 (VALUE_MEMO). A type not listed below leaves the value element
        // empty.
        const QString type = f.isNull(3) ? QString() : f.text(3);
        x_.writeStartElement(QStringLiteral("value"));
        if (type == QLatin1String("TEXT") || type == QLatin1String("LIST") || type == QLatin1String("URL")) {
            x_.writeCharacters(xmlSafeText(f.isNull(4) ? QString() : f.text(4)));
        } else if (type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER")) {
            x_.writeCharacters(f.isNull(5) ? QString() : f.text(5));
        } else if (type == QLatin1String("PLACE")) {
            // Place and date values are ids kept in the numeric column, hence the read as a double
            // and the cast. An id that is not in places_ writes neither attribute nor text.
            const qint64 place = f.isNull(5) ? 0 : static_cast<qint64>(f.real(5));
            if (places_.contains(place)) {
                // The attribute must come before the characters, which close the start tag.
                x_.writeAttribute(QStringLiteral("id"), QString::number(place));
                x_.writeCharacters(xmlSafeText(places_.value(place)));
            }
        } else if (type == QLatin1String("DATE")) {
            if (!f.isNull(5))
                dateContent(static_cast<qint64>(f.real(5)));
        } else if (type == QLatin1String("MEMO")) {
            x_.writeCharacters(xmlSafeText(f.isNull(6) ? QString() : f.text(6)));
        } else if (type == QLatin1String("BOOL")) {
            // Exactly 1 is true and any other number false; NULL leaves the value empty, so "not
            // set" can be told from "false".
            if (!f.isNull(5))
                x_.writeCharacters(f.real(5) == 1 ? QStringLiteral("true") : QStringLiteral("false"));
        }
        x_.writeEndElement();
        text("GEDcode", f, 0);
        text("category", f, 2);
        // The NULL tests make date and place optional here; date() and ref() alone would write
        // empty elements.
        if (!f.isNull(7))
            date("date", f, 7);
        if (!f.isNull(8))
            ref("place", f, 8);
        text("notes", f, 9);
        x_.writeEndElement();
    });
    x_.writeEndElement();
    // Documents and events are given by id; their details stand once, in the sections written by
    // writeDocuments and writeEvents.
    x_.writeStartElement(QStringLiteral("documents"));
    rows(*qPersDocs_, {id}, [&](const Statement& d) { ref("doc", d, 0); });
    x_.writeEndElement();
    citations(*qPersCit_, id);
    x_.writeStartElement(QStringLiteral("events"));
    // Bound twice: an event belongs to the person through PERS_ID or PERS_ID2.
    rows(*qPersEvents_, {id, id}, [&](const Statement& e) { ref("event", e, 0); });
    x_.writeEndElement();
    x_.writeEndElement(); // person
}

// Writes one family record from the current row of the query in writeFamilies. The numbers below
// are positions in that SELECT, so the two must be changed together.
void XmlRun::family(const Statement& f)
{
    const qint64 id = f.int64(0);
    x_.writeStartElement(QStringLiteral("family"));
    x_.writeAttribute(QStringLiteral("id"), QString::number(id));
    ref("husb", f, 1);
    ref("wife", f, 2);
    text("type", f.isNull(3) ? QString() : o_.famTypeTexts.value(static_cast<int>(f.int64(3))));
    // An "X" or an empty element, the same convention as alive in person.
    text("divorce", !f.isNull(4) && f.int64(4) != 0 ? QStringLiteral("X") : QString());
    childs(id);
    text("notes", f, 5);
    text("createDate", f, 6);
    text("modifyDate", f, 7);
    // As for persons, resn is left out when the column is NULL.
    if (!f.isNull(8))
        text("resn", o_.resnTexts.value(static_cast<int>(f.int64(8))));
    x_.writeStartElement(QStringLiteral("documents"));
    rows(*qFamDocs_, {id}, [&](const Statement& d) { ref("doc", d, 0); });
    x_.writeEndElement();
    citations(*qFamCit_, id);
    x_.writeEndElement();
}

// Returns true or throws. QSaveFile collects the output in a temporary file and replaces the
// target at commit, so an exception from any stage leaves an existing target as it was.
bool XmlRun::run()
{
    QSaveFile file(o_.target);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file.errorString()));
    // All stages read inside this transaction, so that the ids written in one section belong to
    // the same state of the project as the rows of the others.
    db::Transaction read(c_);
    // These three fill the hashes and statement pointers that the section writers below rely on.
    readDates();
    readLookups();
    prepareQueries();
    // The writer keeps a pointer to this local file, so x_ must not be written to after run
    // returns.
    x_.setDevice(&file);
    x_.setAutoFormatting(true);
    x_.writeStartDocument(QStringLiteral("1.0"));
    x_.writeStartElement(QStringLiteral("xml"));

    writeHeader();
    writePersons();
    writeFamilies();
    writeEvents();
    writeDocuments();
    writeSources();
    writeRepositories();
    writePlaces();
    writeFamilyLines();
    x_.writeEndElement(); // xml
    x_.writeEndDocument();
    read.commit();
    // Write errors are remembered by the stream and checked once, here. After such an error the
    // short circuit skips commit, and the incomplete output does not replace the target.
    if (x_.hasError() || !file.commit())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file.errorString()));
    return true;
}

// Loads all of DATES before anything is written. A NULL part is kept both as a flag and as -1.
void XmlRun::readDates()
{
    Statement s(c_, QStringLiteral("SELECT DATE_ID, DATE_STR, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2 "
                                   "FROM DATES"));
    while (s.step()) {
        DateRow r;
        r.text = s.isNull(1) ? QString() : s.text(1);
        // -1 rather than 0, because 0 means gregorian.
        r.style = s.isNull(2) ? -1 : static_cast<int>(s.int64(2));
        r.kind = s.isNull(3) ? 0 : static_cast<int>(s.int64(3));
        for (int k = 0; k < 2; ++k) {
            // The two dates sit in equal groups of four columns, qualifier, day, month, year:
            // columns 4 to 7 for k = 0 and 8 to 11 for k = 1.
            const int base = 4 + k * 4;
            r.q[k] = s.isNull(base) ? 0 : static_cast<int>(s.int64(base));
            // The flags are set before the values, because the three lines that follow test them.
            r.null[k * 3] = s.isNull(base + 1);
            r.null[k * 3 + 1] = s.isNull(base + 2);
            r.null[k * 3 + 2] = s.isNull(base + 3);
            r.d[k] = r.null[k * 3] ? -1 : static_cast<int>(s.int64(base + 1));
            r.m[k] = r.null[k * 3 + 1] ? -1 : static_cast<int>(s.int64(base + 2));
            r.y[k] = r.null[k * 3 + 2] ? -1 : static_cast<int>(s.int64(base + 3));
        }
        dates_.insert(s.int64(0), r);
    }
}

// Loads the small tables that are looked up by key: place names, citation quality names and
// document types by file extension.
void XmlRun::readLookups()
{
    Statement s(c_, QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME, LONG_NAME FROM PLACE"));
    while (s.step()) {
        const QString google = s.isNull(1) ? QString() : s.text(1);
        // GOOGLE_NAME is preferred; if it is NULL or blank, LONG_NAME is used, and if that is NULL
        // too, the name is empty.
        places_.insert(s.int64(0), google.trimmed().isEmpty() ? (s.isNull(2) ? QString() : s.text(2)) : google);
    }
    Statement q(c_, QStringLiteral("SELECT QUAY_CODE, QUAY_NAME FROM QUAY"));
    while (q.step())
        if (!q.isNull(0))
            quay_.insert(static_cast<int>(q.int64(0)), q.isNull(1) ? QString() : q.text(1));
    // The order decides which row wins when an extension occurs more than once: the lowest
    // FILE_EXT_ID.
    Statement t(c_, QStringLiteral("SELECT FE.FILE_EXT, DT.DOC_TYPE_NAME FROM FILE_EXT AS FE INNER JOIN DOC_TYPE AS DT "
                                   "ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID ORDER BY FE.FILE_EXT_ID"));
    while (t.step()) {
        const QString ext = t.isNull(0) ? QString() : t.text(0).toUpper();
        // "jpg" and "JPG" share the key "JPG". Without this test a later row would overwrite the
        // first, since insert replaces the value of an existing key.
        if (!docTypes_.contains(ext))
            docTypes_.insert(ext, t.isNull(1) ? QString() : t.text(1));
    }
}

// Builds the statements that are run per person, family, event or place. Their results are read by
// column number, so a column added or moved in a SELECT has to be followed in the code that reads
// it. Each has a fixed order, which keeps the output stable between runs.
void XmlRun::prepareQueries()
{
    // The citation tables share one layout. Table and column names are put into the text because a
    // placeholder can stand for a value but not for an identifier.
    auto cit = [this](const char* table, const char* owner) {
        const QString t = QString::fromLatin1(table);
        // A table without NAME_CITED gets a constant NULL in its place, so that column 6 exists
        // for citations(), which then writes no mainName attribute.
        const QString ofName = c_.columnExists(t, QStringLiteral("NAME_CITED")) ? QStringLiteral("NAME_CITED") : QStringLiteral("NULL");
        return prep(QStringLiteral("SELECT SOUR_ID, PAGE, SOUR_TEXT, NOTES, QUAY, SOUR_DATE, %3 FROM %1 WHERE %2 = ? ORDER BY rowid")
                        .arg(t, QString::fromLatin1(owner), ofName));
    };
    // The outer join keeps a name whose type is missing; its type element is then empty.
    qNames_ = prep(QStringLiteral("SELECT PNT.PERS_NAME_TYPE_NAME, PN.GIVN, PN.MIDN, PN.SURN, PN.FULL_NAME, PN.NICK, PN.NSFX, "
                                  "PN.NPFX, PN.SPFX, PN.ALIA, PN.NOTES FROM PERS_NAME AS PN LEFT OUTER JOIN PERS_NAME_TYPE AS PNT "
                                  "ON PN.TYPE_ID = PNT.PERS_NAME_TYPE_ID WHERE PN.PERS_ID = ? ORDER BY PN.PERS_NAME_ID"));
    qParents_ = prep(QStringLiteral("SELECT C.FAM_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD AS C LEFT OUTER JOIN FAM AS F "
                                    "ON C.FAM_ID = F.FAM_ID WHERE C.PERS_ID = ? AND C.TYPE_ID = ? ORDER BY C.CHILD_ID LIMIT 1"));
    qFams_ = prep(QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD FROM FAM WHERE PERS1_ID = ? OR "
                                 "PERS2_ID = ? ORDER BY FAM_ID"));
    // The inner join supplies the child's sex and drops links whose person has no row in PERS.
    qChilds_ = prep(QStringLiteral("SELECT C.PERS_ID, P.SEX FROM CHILD AS C INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID "
                                   "WHERE C.FAM_ID = ? ORDER BY C.CHILD_ID"));
    // Columns 4 to 6 are the three possible places of the value; COLUMN_TYPE, column 3, tells
    // person() which one to read.
    qProps_ = prep(QStringLiteral("SELECT FT.FACT_TYPE_CODE, FT.FACT_TYPE_NAME, FT.CATEGORY_NAME, FT.COLUMN_TYPE, PF.VALUE_TEXT, "
                                  "PF.VALUE_NUMBER, PF.VALUE_MEMO, PF.DATE_ID, PF.PLACE_ID, PF.NOTES FROM PERS_FACT AS PF "
                                  "INNER JOIN FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID WHERE PF.PERS_ID = ? "
                                  "ORDER BY PF.PERS_FACT_ID"));
    qPersDocs_ = prep(QStringLiteral("SELECT DOC_ID FROM PERS_DOC WHERE PERS_ID = ? ORDER BY PERS_DOC_ID"));
    qPersCit_ = cit("PERS_SOUR", "PERS_ID");
    qPersEvents_ = prep(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE PERS_ID = ? OR PERS_ID2 = ? ORDER BY PERS_EVEN_ID"));
    qFamDocs_ = prep(QStringLiteral("SELECT DOC_ID FROM FAM_DOC WHERE FAM_ID = ? ORDER BY FAM_DOC_ID"));
    qFamCit_ = cit("FAM_SOUR", "FAM_ID");
    // Fetches both forms of the role name together with the person's sex, by which writeEvents
    // chooses.
    qMembers_ = prep(QStringLiteral("SELECT PEM.PERS_ID, ETM.MEM_NAME_MEN, ETM.MEM_NAME_MISS, P.SEX FROM PERS_EVEN_MEM AS PEM "
                                    "INNER JOIN EVEN_TYPE_MEM AS ETM ON PEM.EVEN_TYPE_MEM_ID = ETM.EVEN_TYPE_MEM_ID "
                                    "INNER JOIN PERS AS P ON PEM.PERS_ID = P.PERS_ID WHERE PEM.PERS_EVEN_ID = ? "
                                    "ORDER BY PEM.PERS_EVEN_MEM_ID"));
    qEvenDocs_ = prep(QStringLiteral("SELECT DOC_ID FROM PERS_EVEN_DOC WHERE PERS_EVEN_ID = ? ORDER BY PERS_EVEN_DOC_ID"));
    qEvenCit_ = cit("PERS_EVEN_SOUR", "PERS_EVEN_ID");
    qPlaceNames_ = prep(QStringLiteral("SELECT PLACE_NAME_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES FROM PLACE_NAME "
                                       "WHERE PLACE_ID = ? ORDER BY PLACE_NAME_ID"));
}

// Writes the program, the description and the author. Dates and texts here describe the export
// itself, not the records.
void XmlRun::writeHeader()
{
    // Falls back to the current time when the caller set no clock.
    const QDateTime now = o_.now.isValid() ? o_.now : QDateTime::currentDateTime();
    x_.writeStartElement(QStringLiteral("header"));
    text("program", QStringLiteral("Kinloom"));
    text("version", QStringLiteral("1.0"));
    text("notes", o_.description);
    text("fileName", o_.target);
    // Formatted by the system locale, so the text differs from one machine to another and is meant
    // for reading, not for parsing.
    text("createDate", QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                           + QLocale::system().toString(now.time(), QLocale::LongFormat));
    x_.writeStartElement(QStringLiteral("author"));
    {
        Statement s(c_, QStringLiteral("SELECT SUBM_NAME, COUNTRY, STATE, CITY, POST, ADDRESS, PHONE1, PHONE2, PHONE3, EMAIL, "
                                       "FAX, WWW, LANG, NOTES FROM SUBMITTER ORDER BY SUBM_ID LIMIT 1"));
        // The author is the submitter with the lowest SUBM_ID; if the table is empty, the author
        // element stays empty.
        if (s.step()) {
            text("name", s, 0);
            x_.writeStartElement(QStringLiteral("address"));
            // These five tags match columns 1 to 5, and the eight in rest match columns 6 to 13;
            // hence the offsets in the loops.
            static const char* const addr[] = {"country", "state", "city", "postIndex", "addressString"};
            for (int i = 0; i < 5; ++i)
                text(addr[i], s, 1 + i);
            x_.writeEndElement();
            static const char* const rest[] = {"phone1", "phone2", "phone3", "email", "fax", "www", "language", "notes"};
            for (int i = 0; i < 8; ++i)
                text(rest[i], s, 6 + i);
        }
    }
    x_.writeEndElement();
    x_.writeEndElement();
}

// Writes the persons and reports progress, which counts persons alone.
void XmlRun::writePersons()
{
    // With a selection the total is its size; otherwise the rows are counted under the same
    // condition the main query uses.
    const qint64 total = o_.persons ? o_.persons->size()
                                    : c_.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE %1").arg(privacy())).toLongLong();
    // Limits the reports to roughly 200: with 5000 persons every 25th is reported. For 150 persons
    // the division gives 0, and the lower bound of 1 keeps the modulo below from dividing by zero.
    const qint64 step = std::max<qint64>(1, total / 200);
    qint64 done = 0;
    if (o_.progress)
        o_.progress(0, total);
    x_.writeStartElement(QStringLiteral("persons"));
    {
        // The column order must match PersCol, by which person() reads the row.
        Statement p(c_, QStringLiteral("SELECT PERS_ID, SEX, GIVN, MIDN, SURN, DISPLAY_NAME, NICK, NSFX, MAR_SURN, NPFX, SPFX, "
                                       "ALIA, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, "
                                       "LIFE_TIME_TYPE, RESN, DYNASTY_ID, CREATE_DATE, MODIFY_DATE, NOTES FROM PERS WHERE %1 "
                                       "ORDER BY PERS_ID")
                            .arg(privacy()));
        while (p.step()) {
            // The selection is tested here and the privacy condition in the SQL, so a person has
            // to pass both.
            if (o_.persons && !o_.persons->contains(p.int64(0)))
                continue;
            person(p);
            if (o_.progress && ++done % step == 0)
                o_.progress(done, total);
        }
    }
    x_.writeEndElement();
    // Reports completion explicitly, because the loop may end short of the total, for instance
    // when a chosen person was filtered out by the privacy condition.
    if (o_.progress)
        o_.progress(total, total);
}

// Writes the family records in FAM_ID order, under the same privacy condition as the persons.
void XmlRun::writeFamilies()
{
    x_.writeStartElement(QStringLiteral("families"));
    {
        Statement f(c_, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, NOTES, CREATE_DATE, MODIFY_DATE, "
                                       "RESN FROM FAM WHERE %1 ORDER BY FAM_ID")
                            .arg(privacy()));
        while (f.step())
            family(f);
    }
    x_.writeEndElement();
}

// Writes the events with their members, documents and citations. The inner join to EVEN_TYPE means
// that an event whose type has no row is not written.
void XmlRun::writeEvents()
{
    x_.writeStartElement(QStringLiteral("events"));
    {
        Statement e(c_, QStringLiteral("SELECT PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, ET.GED_CODE, PE.DATE_ID, PE.PLACE_ID, "
                                       "PE.NOTES, PE.RESN FROM PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET "
                                       "ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID ORDER BY PE.PERS_EVEN_ID"));
        while (e.step()) {
            const qint64 id = e.int64(0);
            x_.writeStartElement(QStringLiteral("event"));
            x_.writeAttribute(QStringLiteral("id"), QString::number(id));
            text("type", e, 1);
            text("GEDcode", e, 2);
            x_.writeStartElement(QStringLiteral("members"));
            rows(*qMembers_, {id}, [&](const Statement& m) {
                x_.writeEmptyElement(QStringLiteral("person"));
                x_.writeAttribute(QStringLiteral("id"), m.text(0));
                const QString sex = m.isNull(3) ? QString() : m.text(3);
                // The role name has a male and a female form, chosen by the member's sex. For any
                // other sex the role attribute is left out.
                if (sex == QLatin1String("M"))
                    x_.writeAttribute(QStringLiteral("role"), xmlSafeText(m.isNull(1) ? QString() : m.text(1)));
                else if (sex == QLatin1String("F"))
                    x_.writeAttribute(QStringLiteral("role"), xmlSafeText(m.isNull(2) ? QString() : m.text(2)));
            });
            x_.writeEndElement();
            date("date", e, 3);
            ref("place", e, 4);
            text("notes", e, 5);
            if (!e.isNull(6))
                text("resn", o_.resnTexts.value(static_cast<int>(e.int64(6))));
            x_.writeStartElement(QStringLiteral("documents"));
            rows(*qEvenDocs_, {id}, [&](const Statement& d) { ref("doc", d, 0); });
            x_.writeEndElement();
            citations(*qEvenCit_, id);
            x_.writeEndElement();
        }
    }
    x_.writeEndElement();
}

// Writes the description of each document, not its file. The album comes from an outer join, so a
// document without one is kept with an empty album element.
void XmlRun::writeDocuments()
{
    x_.writeStartElement(QStringLiteral("documents"));
    {
        Statement d(c_, QStringLiteral("SELECT D.DOC_ID, D.DOC_NAME, D.FILE_EXT, A.ALBUM_NAME, D.FILE_NAME, D.FILE_DATE, "
                                       "D.FILE_SIZE, D.CREATE_DATE, D.MODIFY_DATE, D.NOTES, D.DATE_ID, D.PLACE_ID FROM DOC AS D "
                                       "LEFT OUTER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID ORDER BY D.DOC_ID"));
        while (d.step()) {
            x_.writeStartElement(QStringLiteral("document"));
            x_.writeAttribute(QStringLiteral("id"), d.text(0));
            text("name", d, 1);
            const QString ext = d.isNull(2) ? QString() : d.text(2);
            // docTypes_ has upper-case keys, so the extension is raised for the lookup but written
            // below as it is stored. An unknown extension gives no type element.
            auto type = docTypes_.constFind(ext.toUpper());
            if (type != docTypes_.constEnd())
                text("type", *type);
            text("album", d, 3);
            text("fileName", d, 4);
            text("fileDate", d, 5);
            text("fileSize", d, 6);
            text("fileExt", ext);
            text("createDate", d, 7);
            text("modifyDate", d, 8);
            text("notes", d, 9);
            date("date", d, 10);
            ref("place", d, 11);
            x_.writeEndElement();
        }
    }
    x_.writeEndElement();
}

void XmlRun::writeSources()
{
    x_.writeStartElement(QStringLiteral("sources"));
    {
        Statement s(c_, QStringLiteral("SELECT SOUR_ID, MEDIA_TYPE, SOUR_NAME, REPO_ID, LINK, AUTH, ABBR, AGNC, PUBL, "
                                       "CALL_NUMBER, CREATE_DATE, MODIFY_DATE, NOTES FROM SOUR ORDER BY SOUR_ID"));
        while (s.step()) {
            x_.writeStartElement(QStringLiteral("source"));
            x_.writeAttribute(QStringLiteral("id"), s.text(0));
            // The stored code is replaced by its text from the options; a code without one gives
            // an empty element.
            text("type", s.isNull(1) ? QString() : o_.sourTypeTexts.value(s.text(1)));
            text("title", s, 2);
            ref("repository", s, 3);
            // Nine tags for columns 4 to 12 of the SELECT.
            static const char* const tags[] = {"link", "author", "abbr", "agency", "publication", "callNumber",
                                               "createDate", "modifyDate", "notes"};
            for (int i = 0; i < 9; ++i)
                text(tags[i], s, 4 + i);
            x_.writeEndElement();
        }
    }
    x_.writeEndElement();
}

// Writes the repositories that the sources refer to by id.
void XmlRun::writeRepositories()
{
    x_.writeStartElement(QStringLiteral("repositories"));
    {
        Statement r(c_, QStringLiteral("SELECT REPO_ID, REPO_NAME, COUNTRY, STATE, CITY, POST, ADDRESS, PHONE1, PHONE2, PHONE3, "
                                       "CREATE_DATE, MODIFY_DATE, NOTES FROM REPO ORDER BY REPO_ID"));
        while (r.step()) {
            x_.writeStartElement(QStringLiteral("repository"));
            x_.writeAttribute(QStringLiteral("id"), r.text(0));
            text("name", r, 1);
            x_.writeStartElement(QStringLiteral("address"));
            // Columns 2 to 6 go inside the address element; the phones, dates and notes from
            // column 7 on follow outside it.
            static const char* const addr[] = {"country", "state", "city", "postIndex", "addressString"};
            for (int i = 0; i < 5; ++i)
                text(addr[i], r, 2 + i);
            x_.writeEndElement();
            static const char* const tags[] = {"phone1", "phone2", "phone3", "createDate", "modifyDate", "notes"};
            for (int i = 0; i < 6; ++i)
                text(tags[i], r, 7 + i);
            x_.writeEndElement();
        }
    }
    x_.writeEndElement();
}

// Writes the places as a flat list; the hierarchy is expressed by parentPlace references. The
// order is by PLACE_ID, so a place may come before its parent and a reader has to resolve the
// references afterwards.
void XmlRun::writePlaces()
{
    x_.writeStartElement(QStringLiteral("places"));
    {
        Statement p(c_, QStringLiteral("SELECT P.PLACE_ID, P.PARENT_ID, P.SHORT_NAME, P.LONG_NAME, PT.TYPE_NAME, P.LATITUDE, "
                                       "P.LONGITUDE, P.NOTES, P.CREATE_DATE, P.MODIFY_DATE FROM PLACE AS P LEFT OUTER JOIN "
                                       "PLACE_TYPE AS PT ON P.PLACE_TYPE_ID = PT.PLACE_TYPE_ID ORDER BY P.PLACE_ID"));
        while (p.step()) {
            const qint64 id = p.int64(0);
            x_.writeStartElement(QStringLiteral("place"));
            x_.writeAttribute(QStringLiteral("id"), QString::number(id));
            ref("parentPlace", p, 1);
            // Eight tags for columns 2 to 9, after the place's own id and its parent's.
            static const char* const tags[] = {"shortName", "longName", "type", "latitude", "longitude", "notes",
                                               "createDate", "modifyDate"};
            for (int i = 0; i < 8; ++i)
                text(tags[i], p, 2 + i);
            x_.writeStartElement(QStringLiteral("historyNames"));
            // Former names with their periods. Column 0 is the id of the name and becomes an
            // attribute, so the tags start at column 1.
            rows(*qPlaceNames_, {id}, [&](const Statement& n) {
                x_.writeStartElement(QStringLiteral("historyName"));
                x_.writeAttribute(QStringLiteral("id"), n.text(0));
                static const char* const h[] = {"startDate", "endDate", "shortName", "longName", "notes"};
                for (int i = 0; i < 5; ++i)
                    text(h[i], n, 1 + i);
                x_.writeEndElement();
            });
            x_.writeEndElement();
            x_.writeEndElement();
        }
    }
    x_.writeEndElement();
}

// Writes the records that the familyLine reference of a person points to by DYNASTY_ID.
void XmlRun::writeFamilyLines()
{
    x_.writeStartElement(QStringLiteral("familyLines"));
    {
        Statement d(c_, QStringLiteral("SELECT DYNASTY_ID, DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES FROM DYNASTY "
                                       "ORDER BY DYNASTY_ID"));
        while (d.step()) {
            x_.writeStartElement(QStringLiteral("familyLine"));
            x_.writeAttribute(QStringLiteral("id"), d.text(0));
            static const char* const tags[] = {"name", "maleLastName", "femaleLastName", "notes"};
            for (int i = 0; i < 4; ++i)
                text(tags[i], d, 1 + i);
            x_.writeEndElement();
        }
    }
    x_.writeEndElement();
}

} // namespace

// Drops the characters that XML 1.0 does not allow, even in escaped form, and keeps the rest
// unchanged: "A", U+0001, "B" becomes "AB". Markup characters such as "<" pass through, since
// QXmlStreamWriter escapes them.
QString xmlSafeText(const QString& text)
{
    QString out;
    // Characters are only ever removed, so the input length is enough.
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (c.isHighSurrogate()) {
            // A surrogate pair is copied as a unit and ++i steps over its second half. A high half
            // without a partner is dropped, because it is not a valid character by itself.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        // The low half of a valid pair was consumed above, so one met here stands alone.
        if (c.isLowSurrogate())
            continue;
        // Of the control characters below 0x20, XML 1.0 allows just tab, line feed and carriage
        // return.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

// A blank target is refused before any file is opened or the database is read. The result is true
// on success, and failures are thrown.
bool ExportXml(db::Connection& connection, const ExportOptions& options)
{
    if (options.target.trimmed().isEmpty())
        throw Error(QStringLiteral("No file name was given"));
    XmlRun run(connection, options);
    return run.run();
}

} // namespace kl::exchange
