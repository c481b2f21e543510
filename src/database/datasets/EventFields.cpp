// Event texts and the calculated fields of event, participant, fact and
// citation lists.
#include "database/datasets/EventFields.h"

#include "common/strings/UIStrings.h"
#include "database/DmDatasets.h"
#include "database/MainView.h"
#include "database/datasets/CalcLookups.h"
#include "database/datasets/DateAccess.h"
#include "database/datasets/DatasetTexts.h"
#include "database/datasets/EventValuesText.h"
#include "platform/db/Query.h"
#include "platform/text/Escape.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace kl {

namespace {

// A missing column value can arrive as an invalid variant or as a null one; the helpers below
// treat both alike.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Null becomes 0, and so does text that is no number. Callers rely on this to mean "no id", as in
// the tests for ids above 0.
int asInt(const QVariant& v)
{
    return isNull(v) ? 0 : v.toInt();
}

QString asText(const QVariant& v)
{
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// The reference tables of "DICT" fields by dictionary number.
struct DictTable {
    // The number stored in EVEN_TYPE_FIELD.DICT_ID, by which dictTable finds the entry.
    int dictId;
    // Table and column names are pasted into SQL text, since a statement can bind values but not
    // identifiers. They must therefore stay fixed literals and never come from data.
    const char* table;
    const char* key;
    const char* name;
    const char* kind; // card page kind in web-site mode, or nullptr
};

// The name column is spelled out for each table because it doesn't always follow the table's name:
// CHURCH_RANK uses RANK_NAME. An entry with a kind needs a matching page template,
// "ref/<kind>_0.html", when pages are written.
const DictTable kDicts[] = {
    {1, "REWARD", "REWARD_ID", "REWARD_NAME", "reward"},
    {2, "DESEASE", "DESEASE_ID", "DESEASE_NAME", nullptr},
    {3, "BATTLE", "BATTLE_ID", "BATTLE_NAME", "battle"},
    {4, "CEMETERY", "CEMETERY_ID", "CEMETERY_NAME", "cemetery"},
    {5, "SCHOOL", "SCHOOL_ID", "SCHOOL_NAME", nullptr},
    {6, "SPECIALITY", "SPECIALITY_ID", "SPECIALITY_NAME", nullptr},
    {7, "COUNTRY", "COUNTRY_ID", "COUNTRY_NAME", nullptr},
    {8, "CHURCH", "CHURCH_ID", "CHURCH_NAME", "church"},
    {9, "ORG", "ORG_ID", "ORG_NAME", nullptr},
    {10, "MILI_RANK", "MILI_RANK_ID", "MILI_RANK_NAME", nullptr},
    {11, "CHURCH_RANK", "CHURCH_RANK_ID", "RANK_NAME", nullptr},
};

// Returns nullptr for a number outside the table, including the 0 that asInt makes of a null
// DICT_ID; the caller then leaves the field out.
const DictTable* dictTable(int dictId)
{
    for (const DictTable& d : kDicts)
        if (d.dictId == dictId)
            return &d;
    return nullptr;
}

// The hint of a link to a reference record's page, in the interface language.
QString linkTitle(const QString& kind)
{
    Q_UNUSED(kind);
    return GetUIString(LocRes::sOpenLink);
}

// Years since the event and the first participant's age at it.
struct EventYears {
    // Both members stay null, not 0, when they can't be worked out, so that an unknown span isn't
    // shown as zero years.
    QVariant yearPass;
    QVariant yearAge;
};

// Only a date of kind 1 can give an age, because that needs one definite day to set against the
// birth date. Kinds 2 and 3 need both years above 0 and give the years passed alone. Any lookup or
// conversion that fails leaves the members still unset as null.
EventYears eventYears(const db::RowRef& r, const QDate& today)
{
    EventYears out;
    const QVariant dateId = r.value(QStringLiteral("DATE_ID"));
    if (isNull(dateId))
        return out;
    const std::optional<datasets::DateParts> d = datasets::lookupDate(dateId.toInt());
    if (!d)
        return out;
    if (d->kind == 1 && d->y1 > 0) {
        const std::optional<QDate> e = datasets::calendarValue(*d);
        if (!e)
            return out;
        // The later date goes first in both calls: today against the event, then the event against
        // the birth.
        out.yearPass = datasets::yearsBetween(today, *e);
        const std::optional<datasets::DateParts> b = datasets::lookupDate(asInt(r.value(QStringLiteral("BIRTH_DATE_ID"))));
        if (b) {
            const std::optional<QDate> bv = datasets::calendarValue(*b);
            if (bv)
                out.yearAge = datasets::yearsBetween(*e, *bv);
        }
    } else if ((d->kind == 2 || d->kind == 3) && d->y1 > 0 && d->y2 > 0) {
        const std::optional<QDate> e = datasets::calendarValue(*d);
        if (e)
            out.yearPass = datasets::yearsBetween(today, *e);
    }
    return out;
}

} // namespace

namespace {

using ValueRows = std::vector<std::vector<QVariant>>;

// The columns of an event's values, in this order (the whole project's read
// adds PERS_EVEN_ID after them).
const char* const kValueColumns = "ETF.FIELD_NAME, ETF.FIELD_TYPE, ETF.DICT_ID, ETF.SORT_NO, PEV.VALUE_NUMBER, "
                                  "PEV.VALUE_TEXT, PEV.VALUE_MEMO";
// The inner join drops a value whose field definition no longer exists, as there would be no name
// or type to show it with.
const char* const kValueTables = " FROM PERS_EVEN_VALUE AS PEV INNER JOIN EVEN_TYPE_FIELD AS ETF "
                                 "ON PEV.EVEN_TYPE_FIELD_ID = ETF.EVEN_TYPE_FIELD_ID";

// The text of one event's value rows [from, to) in field order.
QString valuesText(datasets::CalcLookups& lookups, const ValueRows& rows, std::size_t from, std::size_t to,
                   const QString& templateFolder, const QString& siteFolder,
                   const DmDatasets::CatalogPageWriter& writeCatalogPage)
{
    // Each value adds "name: value, " to the result, and the last separator is cut at the end. A
    // template folder switches to web-site mode, where texts are escaped for HTML and some
    // dictionary values become links. The rows must already be in display order, since nothing is
    // sorted here.
    datasets::CalcLookups* lookups_ = &lookups;
    const bool site = !templateFolder.isEmpty();
    auto esc = [site](const QString& s) { return site ? text::escapeHtml(s) : s; };
    QString result;
    for (std::size_t i = from; i < to; ++i) {
        const auto& row = rows[i];
        // Cells are addressed by their position in kValueColumns, so a change to that list must be
        // repeated in these indexes.
        const QString fieldName = asText(row[0]);
        const QString type = asText(row[1]);
        // For DATE, PLACE and DICT fields this number is the id of a row in another table.
        const int number = asInt(row[4]);
        QString v;
        bool add = true;
        if (type == QLatin1String("TEXT") || type == QLatin1String("URL") || type == QLatin1String("EMAIL")) {
            v = asText(row[5]);
        } else if (type == QLatin1String("MEMO")) {
            v = asText(row[6]);
        } else if (type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER")) {
            // Reads the raw cell and not `number`, so that 2.5 keeps its fraction and a null stays
            // empty instead of turning into 0. A stored 0 is shown.
            v = asText(row[4]);
        } else if (type == QLatin1String("BOOL")) {
            // The flag is stored as a word and compared without regard to case. Anything other
            // than TRUE or FALSE gives an empty text, and the field is skipped.
            const QString t = asText(row[5]).toUpper();
            v = t == QLatin1String("TRUE") ? GetUIString(sYes) : t == QLatin1String("FALSE") ? GetUIString(sNo) : QString();
        } else if (type == QLatin1String("DATE")) {
            // "?" marks an id whose row wasn't found; the test at the end of the loop drops such
            // fields.
            const auto r = lookups_->firstRow(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"),
                                              {{{}, number}});
            v = r.empty() ? QStringLiteral("?") : asText(r[0]);
        } else if (type == QLatin1String("PLACE")) {
            const auto r = lookups_->firstRow(
                QStringLiteral("SELECT %1 FROM PLACE WHERE PLACE_ID = ?").arg(datasets::placeNameExpr(QString())),
                {{{}, number}});
            v = r.empty() ? QStringLiteral("?") : asText(r[0]);
        } else if (type == QLatin1String("DICT")) {
            const DictTable* d = dictTable(asInt(row[2]));
            if (!d) {
                add = false;
            } else {
                const QString table = QString::fromLatin1(d->table);
                const QString key = QString::fromLatin1(d->key);
                const QString nameCol = QString::fromLatin1(d->name);
                // Only the id is bound. For dictionary 11 and id 3 the statement reads SELECT
                // RANK_NAME FROM CHURCH_RANK WHERE CHURCH_RANK_ID = ?, with 3 as its value.
                const auto r = lookups_->firstRow(
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(nameCol, table, key), {{{}, number}});
                if (r.empty()) {
                    v = QStringLiteral("?");
                } else if (site && d->kind) {
                    // The link goes straight into the result and the loop moves on, because the
                    // shared line at the end would escape its markup. Reward 12 links to
                    // "../ref/reward_12.html", a path relative to a page one folder below the
                    // site's root.
                    const QString k = QString::fromLatin1(d->kind);
                    // One substitution pass: a "%3" inside a name is text, not a placeholder.
                    result += QStringLiteral("%1: <a href=\"../ref/%2_%3.html\" title=\"%4\">%5</a>, ")
                                  .arg(esc(fieldName), k, QString::number(number), linkTitle(k), esc(asText(r[0])));
                    // Without a page writer the caller writes the record's page
                    // itself (once, not at every reference).
                    if (writeCatalogPage) {
                        const QString pageFile = siteFolder + QStringLiteral("/ref/") + k + QLatin1Char('_')
                            + QString::number(number) + QStringLiteral(".html");
                        // The folder has to exist before the copy, which doesn't create it.
                        QDir().mkpath(siteFolder + QStringLiteral("/ref"));
                        // QFile::copy refuses to overwrite, so a page left from an earlier run
                        // must go first or the old one would remain.
                        QFile::remove(pageFile);
                        QFile::copy(templateFolder + QStringLiteral("/ref/") + k + QStringLiteral("_0.html"), pageFile);
                        db::Query record(&lookups.connection());
                        // A reward's record also carries the name of its country. The outer join
                        // keeps rewards that have no country.
                        if (d->dictId == 1)
                            record.setSql(QStringLiteral("SELECT R.*, C.COUNTRY_NAME FROM REWARD AS R LEFT OUTER "
                                                         "JOIN COUNTRY AS C ON R.COUNTRY_ID = C.COUNTRY_ID WHERE "
                                                         "R.REWARD_ID = :ID"));
                        else
                            record.setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 = :ID").arg(table, key));
                        record.setParam(QStringLiteral("ID"), number);
                        record.open();
                        // The writer gets an open query that lives only until the end of this
                        // block, so it must finish reading before it returns.
                        writeCatalogPage(k.toUpper(), record, pageFile, siteFolder);
                    }
                    continue;
                } else {
                    v = asText(r[0]);
                }
            }
        } else {
            add = false;
        }
        // A field left empty (or naming a row that is gone) says nothing.
        if (!add || v.isEmpty() || v == QLatin1String("?"))
            continue;
        // Reached by plain values only. The multi-argument form fills both places in one pass, so
        // a "%2" inside a field name is left as it is.
        result += QStringLiteral("%1: %2, ").arg(esc(fieldName), esc(v));
    }
    // Each added piece is longer than two characters, so the test fails only for an empty result,
    // and otherwise exactly the last ", " is removed.
    if (result.size() > 2)
        result.chop(2);
    return result;
}

} // namespace

// Reads the values of a single event and formats them all as one range. Without a template folder
// the result is plain text, which is how the calculated fields below use it. Each call runs a
// query, plus one for each date, place or dictionary value, so for whole lists allEventValuesTexts
// saves the query per event.
QString GetEventValuesText(datasets::CalcLookups& lookups, int persEvenId, const QString& templateFolder,
                           const QString& siteFolder, const DmDatasets::CatalogPageWriter& writeCatalogPage)
{
    const ValueRows rows = lookups.allRows(QStringLiteral("SELECT ") + QString::fromLatin1(kValueColumns)
                                               + QString::fromLatin1(kValueTables)
                                               + QStringLiteral(" WHERE PEV.PERS_EVEN_ID = ? ORDER BY ETF.SORT_NO"),
                                           {{{}, persEvenId}});
    return valuesText(lookups, rows, 0, rows.size(), templateFolder, siteFolder, writeCatalogPage);
}

// Reads the values of all events in one query and cuts the rows into runs of equal PERS_EVEN_ID.
// Events with nothing to show get no entry, so a lookup for them falls back to the hash's default,
// an empty string.
QHash<int, QString> allEventValuesTexts(datasets::CalcLookups& lookups)
{
    // Ties of SORT_NO keep the order the values were stored in.
    const ValueRows rows = lookups.allRows(QStringLiteral("SELECT ") + QString::fromLatin1(kValueColumns)
                                               + QStringLiteral(", PEV.PERS_EVEN_ID")
                                               + QString::fromLatin1(kValueTables)
                                               + QStringLiteral(" ORDER BY PEV.PERS_EVEN_ID, ETF.SORT_NO, PEV.ROWID"),
                                           {});
    QHash<int, QString> texts;
    for (std::size_t from = 0; from < rows.size();) {
        // PERS_EVEN_ID is at index 7, right behind the seven columns of kValueColumns.
        const int evenId = asInt(rows[from][7]);
        std::size_t to = from + 1;
        // Works only because the query sorts by event first. Ids 4, 4, 7 give the ranges [0, 2)
        // and [2, 3); unsorted rows would split an event, and its later run would replace the
        // earlier text.
        while (to < rows.size() && asInt(rows[to][7]) == evenId)
            ++to;
        if (QString t = valuesText(lookups, rows, from, to, {}, {}, {}); !t.isEmpty())
            texts.insert(evenId, t);
        from = to;
    }
    return texts;
}

namespace {

// The extra columns of the person page's event tabs, by the tab's column set.
void attachEventColumnSetFields(DmDatasets& d, datasets::CalcLookups& lookupsOfProject)
{
    // A pointer, because the lambdas below capture by value: capturing the reference parameter
    // that way would copy the lookups object itself.
    datasets::CalcLookups* lookups = &lookupsOfProject;
    // Asked anew at each evaluation, so the same fields change their meaning when the tab changes.
    // Without a main view it gives 0, which the fields answer with an empty text or false.
    auto columnSet = [] { return mainView() ? mainView()->persEvenColumnSet() : 0; };
    // Binds the event id first and the code second; statements passed in must have their two
    // placeholders in that order.
    auto byCode = [lookups](int id, const QString& sql, const QString& code) {
        return lookups->firstRow(sql, {{{}, id}, {{}, code}});
    };
    // Returns an invalid variant when the event has no such value, which the grid fields pass on
    // as null.
    auto textByCode = [byCode](int id, const QString& code) -> QVariant {
        const auto r = byCode(id,
                              QStringLiteral("SELECT PEV.VALUE_TEXT FROM PERS_EVEN_VALUE AS PEV INNER JOIN "
                                             "EVEN_TYPE_FIELD AS ETF ON PEV.EVEN_TYPE_FIELD_ID = "
                                             "ETF.EVEN_TYPE_FIELD_ID WHERE PEV.PERS_EVEN_ID = ? AND ETF.GED_CODE = ?"),
                              code);
        return r.empty() ? QVariant() : r[0];
    };
    // Follows VALUE_NUMBER into the given table and returns the name of the row found. For SCHOOL
    // the selected columns become S.SCHOOL_ID and S.SCHOOL_NAME, hence index 1 in the result.
    auto dictByCode = [byCode](int id, const QString& table, const QString& key, const QString& name,
                               const QString& code) -> QVariant {
        const auto r = byCode(id,
                              QStringLiteral("SELECT S.%2, S.%3 FROM (PERS_EVEN_VALUE AS PEV INNER JOIN %1 AS S ON "
                                             "PEV.VALUE_NUMBER = S.%2) INNER JOIN EVEN_TYPE_FIELD AS ETF ON "
                                             "PEV.EVEN_TYPE_FIELD_ID = ETF.EVEN_TYPE_FIELD_ID WHERE PEV.PERS_EVEN_ID = "
                                             "? AND ETF.GED_CODE = ?")
                                  .arg(table, key, name),
                              code);
        return r.empty() ? QVariant() : r[1];
    };
    // Selects by field id, not by code. The outer join still returns a row when the place is gone,
    // but its name then depends on null columns.
    auto placeByField = [lookups](int id, int fieldId) -> QVariant {
        const auto r = lookups->firstRow(
            QStringLiteral("SELECT PEV.VALUE_NUMBER, %1 AS PLACE_NAME FROM PERS_EVEN_VALUE AS PEV LEFT OUTER JOIN "
                           "PLACE AS P ON PEV.VALUE_NUMBER = P.PLACE_ID WHERE PEV.PERS_EVEN_ID = ? AND "
                           "PEV.EVEN_TYPE_FIELD_ID = ?")
                .arg(datasets::placeNameExpr(QStringLiteral("P"))),
            {{{}, id}, {{}, fieldId}});
        return r.empty() ? QVariant() : r[1];
    };
    // Returns id, name and picture in that order, or an empty row when the event has no reward
    // under either code. The name column, the picture flag and the picture handler share it, so
    // they must agree on these positions.
    auto rewardOf = [lookups](int id) {
        return lookups->firstRow(
            QStringLiteral("SELECT R.REWARD_ID, R.REWARD_NAME, R.FOTO_REWARD FROM (PERS_EVEN_VALUE AS PEV INNER JOIN "
                           "REWARD AS R ON PEV.VALUE_NUMBER = R.REWARD_ID) INNER JOIN EVEN_TYPE_FIELD AS ETF ON "
                           "PEV.EVEN_TYPE_FIELD_ID = ETF.EVEN_TYPE_FIELD_ID WHERE PEV.PERS_EVEN_ID = ? AND "
                           "ETF.GED_CODE IN (?, ?)"),
            {{{}, id}, {{}, QStringLiteral("REWARD13")}, {{}, QStringLiteral("REWARD39")}});
    };
    d.qryPersEven->addCalculatedField(
        {QStringLiteral("STR_FIELD_1"), db::FieldType::WideText},
        [=](const db::RowRef& r) -> QVariant {
            const int id = asInt(r.value(QStringLiteral("PERS_EVEN_ID")));
            // Sets 3 and 8 both use the code ORG, but 3 shows the text typed into the value while
            // 8 looks the number up in the ORG table.
            switch (columnSet()) {
            case 2:
                return dictByCode(id, QStringLiteral("SPECIALITY"), QStringLiteral("SPECIALITY_ID"),
                                  QStringLiteral("SPECIALITY_NAME"), QStringLiteral("SPECIALITY"));
            case 3:
                return textByCode(id, QStringLiteral("ORG"));
            case 4:
                return placeByField(id, 104);
            case 6: {
                const auto rw = rewardOf(id);
                return rw.empty() ? QVariant() : rw[1];
            }
            case 7:
                return dictByCode(id, QStringLiteral("DESEASE"), QStringLiteral("DESEASE_ID"),
                                  QStringLiteral("DESEASE_NAME"), QStringLiteral("DESEASE"));
            case 8:
                return dictByCode(id, QStringLiteral("ORG"), QStringLiteral("ORG_ID"), QStringLiteral("ORG_NAME"),
                                  QStringLiteral("ORG"));
            default:
                return QString();
            }
        });
    d.qryPersEven->addCalculatedField({QStringLiteral("STR_FIELD_2"), db::FieldType::WideText},
                                      [=](const db::RowRef& r) -> QVariant {
                                          const int id = asInt(r.value(QStringLiteral("PERS_EVEN_ID")));
                                          // Sets 6 and 8 fill only the first text column, so they
                                          // end in the default here.
                                          switch (columnSet()) {
                                          case 2:
                                              return dictByCode(id, QStringLiteral("SCHOOL"), QStringLiteral("SCHOOL_ID"),
                                                                QStringLiteral("SCHOOL_NAME"), QStringLiteral("SCHOOL"));
                                          case 3:
                                              return textByCode(id, QStringLiteral("TITLE"));
                                          case 4:
                                              return placeByField(id, 103);
                                          case 7:
                                              return placeByField(id, 122);
                                          default:
                                              return QString();
                                          }
                                      });
    d.qryPersEven->addCalculatedField({QStringLiteral("BOOL_FIELD_1"), db::FieldType::Boolean},
                                      [=](const db::RowRef& r) -> QVariant {
                                          // Outside set 2 the answer is false and not null, so the
                                          // column always holds a definite Boolean.
                                          if (columnSet() != 2)
                                              return false;
                                          // Accepts "true" in any case, "1" and "-1", with blanks
                                          // around them ignored. A missing value turns into an
                                          // empty text and so counts as false.
                                          const QString t = asText(textByCode(
                                              asInt(r.value(QStringLiteral("PERS_EVEN_ID"))), QStringLiteral("ISDONE")));
                                          return t.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                              || t.trimmed() == QLatin1String("1") || t.trimmed() == QLatin1String("-1");
                                      });
    d.qryPersEven->addCalculatedField({QStringLiteral("BLOB_FIELD_1"), db::FieldType::WideText},
                                      [=](const db::RowRef& r) -> QVariant {
                                          // Only tells that a picture exists. The bytes themselves
                                          // are passed to the view by the handler below, for the
                                          // current event alone.
                                          if (columnSet() != 6)
                                              return QString();
                                          const auto rw = rewardOf(asInt(r.value(QStringLiteral("PERS_EVEN_ID"))));
                                          return !rw.empty() && !isNull(rw[2]) && !rw[2].toByteArray().isEmpty()
                                              ? QStringLiteral("YES")
                                              : QString();
                                      });
    // With the reward column set the window's reward picture follows the current event.
    QObject::connect(d.qryPersEven, &db::Dataset::dataChanged, d.qryPersEven, [=, &d] {
        // The view is fetched at each signal because it may be absent at that moment. The handler
        // keeps `d` by reference, so `d` has to outlive the dataset's signals.
        MainView* view = mainView();
        if (!view || view->persEvenColumnSet() != 6)
            return;
        // Stays empty when there is no event, reward or picture, and is handed over even then, so
        // that the picture of the previous event doesn't remain on view.
        QByteArray picture;
        if (d.qryPersEven->active() && d.qryPersEven->recordCount() > 0) {
            const auto rw = rewardOf(d.qryPersEven->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger());
            if (!rw.empty() && !isNull(rw[2]))
                picture = rw[2].toByteArray();
        }
        view->setRewardImage(picture);
    });
}

} // namespace

// Registers functions that the datasets call later, row by row. They keep references to `d` and
// `lookups`, so both must live as long as the datasets can calculate fields.
void datasets::attachEventFields(DmDatasets& d, datasets::CalcLookups& lookups)
{
    d.qryEvenPers->addCalculatedField({QStringLiteral("EVEN_INFO"), db::FieldType::WideText},
                                    [&lookups](const db::RowRef& r) {
                                        return GetEventValuesText(lookups, asInt(r.value(QStringLiteral("PERS_EVEN_ID"))));
                                    });
    // Each of the two year fields works out the pair anew and takes its half. The current date is
    // asked for at each evaluation, so nothing goes stale at midnight in stored state.
    d.qryEvenPers->addCalculatedField({QStringLiteral("YEAR_PASS"), db::FieldType::Integer},
                                    [](const db::RowRef& r) { return eventYears(r, DmDatasets::currentDate()).yearPass; });
    d.qryEvenPers->addCalculatedField({QStringLiteral("YEAR_AGE_1"), db::FieldType::Integer},
                                    [](const db::RowRef& r) { return eventYears(r, DmDatasets::currentDate()).yearAge; });

    d.qryPersEven->addCalculatedField(
        {QStringLiteral("EVEN_INFO"), db::FieldType::WideText}, [&d, &lookups](const db::RowRef& r) -> QVariant {
            // Finds the person whose list is shown: the query's own parameter first, then the
            // current row of qryPers if that is open, else 0. The texts below depend on which side
            // of an event this person is.
            const QVariant shown = d.qryPersEven->param(QStringLiteral("PERS_ID"));
            const int p = !shown.isNull() ? shown.toInt()
                : d.qryPers->active()       ? d.qryPers->fieldByName(QStringLiteral("PERS_ID")).asInteger()
                                          : 0;
            const int pers = asInt(r.value(QStringLiteral("PERS_ID")));
            const int pers2 = asInt(r.value(QStringLiteral("PERS_ID2")));
            // An event of type 67 that belongs to someone else is described by that person: a word
            // for son, daughter or child chosen by SEX, then the name. If the person isn't found,
            // the neutral word is used with an empty name.
            if (pers != p && asInt(r.value(QStringLiteral("EVEN_TYPE_ID"))) == 67) {
                const auto c = lookups.firstRow(QStringLiteral("SELECT DISPLAY_NAME, SEX FROM PERS WHERE PERS_ID = ?"),
                                                  {{{}, pers}});
                const QString sex = c.empty() ? QString() : asText(c[1]);
                const QString word = sex == QLatin1String("M") ? GetUIString(LocRes::sSon)
                    : sex == QLatin1String("F")                ? GetUIString(LocRes::sDaughter1)
                                                               : GetUIString(LocRes::sChild);
                return QStringLiteral("%1: %2").arg(word, c.empty() ? QString() : asText(c[0]));
            }
            QString second;
            // Names the other participant when both ids are set. For persons 12 and 30 the page of
            // 12 shows 30, and the page of 30 shows 12.
            if (pers > 0 && pers2 > 0) {
                const int other = p == pers ? pers2 : pers;
                const auto c = lookups.firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"),
                                                  {{{}, other}});
                second = GetUIString(LocRes::sSecondMember) + QStringLiteral(": ") + (c.empty() ? QString() : asText(c[0]));
            }
            const QString line =
                GetEventValuesText(lookups, asInt(r.value(QStringLiteral("PERS_EVEN_ID")))) + QLatin1Char(' ') + second;
            // Removes the joining blank when the values or the second participant are missing.
            return line.trimmed();
        });

    attachEventColumnSetFields(d, lookups);

    d.qryEvenPersMem->addCalculatedField({QStringLiteral("MEM_NAME"), db::FieldType::WideText},
                                       [](const db::RowRef& r) -> QVariant {
                                           // A known sex picks its own form even if that is empty.
                                           // Only for an unknown sex does the male form come
                                           // first, with the female one as a substitute.
                                           const QString sex = asText(r.value(QStringLiteral("SEX")));
                                           const QString men = asText(r.value(QStringLiteral("MEM_NAME_MEN")));
                                           const QString miss = asText(r.value(QStringLiteral("MEM_NAME_MISS")));
                                           if (sex == QLatin1String("M"))
                                               return men;
                                           if (sex == QLatin1String("F"))
                                               return miss;
                                           return men.isEmpty() ? miss : men;
                                       });

    d.qryPersFact->addCalculatedField(
        {QStringLiteral("FACT_VALUE"), db::FieldType::WideText}, [&lookups](const db::RowRef& r) -> QVariant {
            // Facts keep their type in COLUMN_TYPE and their content in one of three value
            // columns. Unknown types, and dates or places without an id above 0, fall through to
            // the empty text at the end.
            const QString type = asText(r.value(QStringLiteral("COLUMN_TYPE")));
            const QVariant number = r.value(QStringLiteral("VALUE_NUMBER"));
            if (type == QLatin1String("TEXT") || type == QLatin1String("LIST") || type == QLatin1String("URL"))
                return asText(r.value(QStringLiteral("VALUE_TEXT")));
            if (type == QLatin1String("MEMO"))
                return asText(r.value(QStringLiteral("VALUE_MEMO")));
            // Written by the rules of the user's locale, unlike the numbers in event texts. Null
            // stays empty, while 0 is shown.
            if (type == QLatin1String("INTEGER") || type == QLatin1String("NUMBER"))
                return isNull(number) ? QString() : QLocale().toString(number.toDouble(), 'g', 15);
            if (type == QLatin1String("DATE") && asInt(number) > 0) {
                const auto found = lookups.firstRow(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"),
                                                    {{{}, asInt(number)}});
                return found.empty() ? QString() : asText(found[0]);
            }
            if (type == QLatin1String("PLACE") && asInt(number) > 0) {
                const auto found = lookups.firstRow(
                    QStringLiteral("SELECT %1 FROM PLACE WHERE PLACE_ID = ?").arg(datasets::placeNameExpr(QString())),
                    {{{}, asInt(number)}});
                return found.empty() ? QString() : asText(found[0]);
            }
            // Here the flag is the number 1, not a word as in event values; null and everything
            // else read as no.
            if (type == QLatin1String("BOOL"))
                return asInt(number) == 1 ? GetUIString(LocRes::sYes) : GetUIString(LocRes::sNo);
            return QString();
        });

    d.qrySourEven->addCalculatedField({QStringLiteral("EVEN_NAME"), db::FieldType::WideText}, [](const db::RowRef& r) -> QVariant {
        return QString(asText(r.value(QStringLiteral("EVEN_TYPE_NAME"))) + QLatin1Char(' ')
                       + asText(r.value(QStringLiteral("DISPLAY_NAME"))));
    });
    d.qrySourFam->addCalculatedField({QStringLiteral("FAM_NAME"), db::FieldType::WideText}, [](const db::RowRef& r) -> QVariant {
        // A missing spouse is replaced by a notice in angle brackets, so both sides of the dash
        // are always filled and a notice can't be taken for a name.
        const QString h = asText(r.value(QStringLiteral("HUSB_NAME")));
        const QString w = asText(r.value(QStringLiteral("WIFE_NAME")));
        return QStringLiteral("%1 - %2")
            .arg(h.isEmpty() ? QStringLiteral("<") + GetUIString(LocRes::sSpouse1NotAsgnd) + QStringLiteral(">") : h,
                 w.isEmpty() ? QStringLiteral("<") + GetUIString(LocRes::sSpouse2NotAsgnd) + QStringLiteral(">") : w);
    });
}

} // namespace kl
