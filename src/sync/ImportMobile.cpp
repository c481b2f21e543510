#include "sync/ImportMobile.h"

#include "common/names/DisplayName.h"
#include "common/strings/UIStrings.h"
#include "common/report/ShowTrace.h"
#include "database/DmMemTables.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "common/utils/WorkRecord.h"
#include "database/projects/InterruptedWork.h"
#include "database/newproject/NewProject.h"
#include "database/persons/DisplayNames.h"
#include "database/relations/DeleteCascade.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "sync/ConflictText.h"
#include "sync/HeldTexts.h"
#include "sync/ReceivedText.h"
#include "sync/SyncWire.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace kl::sync {

namespace {

QVariant val(const db::MemTable& t, int row, const char* field)
{
    return t.valueAt(row, t.fieldIndex(QLatin1String(field)));
}

const char* const kDateColumns[] = {"STYLE_ID", "TYPE_ID", "TYPE_D1", "D1", "M1", "Y1", "TYPE_D2", "D2", "M2", "Y2", "DATE_STR"};

// One column written by a round trip; a flag compares as true and false.
struct Column {
    const char* name;
    QVariant value;
    bool flag = false;
};

bool isBlank(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Whether a stored value and the one to write are alike: no value and an
// empty text are, and so are a number and its text.
bool sameValue(const QVariant& stored, const QVariant& now)
{
    if (isBlank(stored) || isBlank(now))
        return isBlank(stored) && isBlank(now);
    if (stored.typeId() != QMetaType::QString || now.typeId() != QMetaType::QString) {
        bool ok1 = false, ok2 = false;
        const double a = stored.toDouble(&ok1), b = now.toDouble(&ok2);
        if (ok1 && ok2)
            return a == b;
    }
    return stored.toString() == now.toString();
}

QVariant nullIfEmpty(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}

// A received text of a row the desktop sent: the wire loses line breaks and
// swaps "|" and "#" for look-alikes, and a client keeps only the start of a
// long note, so the desktop's value is merged with what came back rather
// than replaced by it, read against what the client held of it. A name
// field's width is what a client keeps of it.
MergedText keptOrReceived(const db::MemTable& t, int row, int col, const QString& desktop, const HeldText* held)
{
    const db::FieldDef& def = t.fieldDef(col);
    const bool memo = def.type == db::FieldType::Memo;
    return mergeReceived(t.valueAt(row, col).toString(), desktop, memo ? kClientTextChars : def.size, held,
                         memo ? MergeKind::Note : MergeKind::Name, GetUIString(LocRes::sSyncPhoneText));
}

class Writer {
public:
    Writer(DmMemTables& t, db::Connection& c, bool roundTrip, const MobileImportOptions& o,
           std::vector<MobileConflict>& conflicts)
        : t_(t), c_(c), roundTrip_(roundTrip), o_(o), conflicts_(conflicts)
    {
    }

    void run()
    {
        if (roundTrip_) {
            loadExisting();
            held_ = HeldTexts::load(c_, o_.clientNo);
        } else {
            ClearTargetProject(c_, true);
        }
        check("persons");
        writePersons();
        check("families");
        writeFamilies();
        check("children");
        writeChildren();
        if (roundTrip_) {
            dropUnnamed();
            keepUnnamedPlaces();
        }
        // Main dates the client removed, and the own dates of events that
        // took the person's again.
        deleteUnusedDates(c_, unusedDates_);
        if (roundTrip_ && !o_.clientNo.isEmpty())
            rememberReceived(c_, o_.clientNo, received_);
    }

private:
    // A received row's value by the field's name: the names are the callers'
    // literals, so each is looked up once per run, not once per row.
    QVariant val(const db::MemTable& t, int row, const char* field) { return t.valueAt(row, column(t, field)); }

    int column(const db::MemTable& t, const char* field)
    {
        const auto [it, added] = columns_.try_emplace({&t, field}, -1);
        if (added)
            it->second = t.fieldIndex(QLatin1String(field));
        return it->second;
    }

    void check(const char* step)
    {
        if (o_.checkpoint)
            o_.checkpoint(step);
    }

    // A statement of the import, prepared once per run and ready to bind: each
    // is run once or more per received row, and preparing it anew each time
    // cost more than the writing.
    db::Statement& prepared(const QString& sql)
    {
        std::unique_ptr<db::Statement>& st = statements_[sql];
        if (!st)
            st = std::make_unique<db::Statement>(c_, sql);
        st->reset();
        st->clearBindings();
        return *st;
    }

    int write(const QString& sql, const db::Params& params)
    {
        db::Statement& st = prepared(sql);
        st.bindAll(params);
        return st.execute();
    }

    // One text column of one row of the target; the table and columns come
    // from the fixed names of the callers.
    QString storedText(const char* table, const char* column, const char* key, int id)
    {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key));
        db::Statement& st = prepared(sql);
        st.bind(1, id);
        return st.step() ? st.text(0) : QString();
    }

    QSet<int> ids(const QString& sql)
    {
        QSet<int> out;
        db::Statement st(c_, sql);
        while (st.step())
            out.insert(int(st.int64(0)));
        return out;
    }

    void loadExisting()
    {
        persons_ = ids(QStringLiteral("SELECT PERS_ID FROM PERS"));
        families_ = ids(QStringLiteral("SELECT FAM_ID FROM FAM"));
        children_ = ids(QStringLiteral("SELECT CHILD_ID FROM CHILD"));
        places_ = ids(QStringLiteral("SELECT PLACE_ID FROM PLACE"));
    }

    // The eleven values of a received date (the DATES columns from STYLE_ID
    // to DATE_STR), or nullopt when the id names no received date.
    std::optional<db::Params> receivedDate(const QVariant& receivedId)
    {
        if (receivedId.isNull())
            return std::nullopt;
        const db::MemTable& d = t_.dxDatesMob;
        const int v = d.find(QStringLiteral("DATE_ID"), receivedId.toInt());
        if (v < 0)
            return std::nullopt;
        const int r = d.storedRow(v);
        // Read at every received birth and death: the columns are found once.
        if (dateColumns_[0] < 0)
            for (size_t i = 0; i < std::size(kDateColumns); ++i)
                dateColumns_[i] = column(d, kDateColumns[i]);
        db::Params p;
        p.reserve(std::size(kDateColumns));
        for (const int col : dateColumns_)
            p.push_back({{}, d.valueAt(r, col)});
        return p;
    }

    QVariant insertDate(const db::Params& p)
    {
        write(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                p);
        return c_.lastInsertIdFor(QStringLiteral("DATES"));
    }

    // Writes a received date over the stored row `id` when it differs from
    // it (the texts as the wire carries them, an empty number as 0); false
    // when the row is as received, or is missing.
    bool dateDiffers(const db::Params& got, const QVariant& id, bool& missing)
    {
        missing = true;
        if (id.isNull())
            return true;
        db::Statement& st = prepared(QStringLiteral("SELECT STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, "
                                                    "D2, M2, Y2, DATE_STR FROM DATES WHERE DATE_ID = ?"));
        st.bind(1, id.toInt());
        if (!st.step())
            return true;
        missing = false;
        for (int i = 0; i < 10; ++i)
            if (st.value(i).toLongLong() != got[size_t(i)].second.toLongLong())
                return true;
        return outText(st.text(10)).trimmed() != got[10].second.toString().trimmed();
    }

    // lifeEventKey of the desktop's date row `date` (missing: no date) and
    // place; `read`, when given, gets the date's values.
    QString storedLifeEventKey(const QVariant& date, const QVariant& place, std::vector<QVariant>* read = nullptr)
    {
        std::vector<QVariant> own;
        std::vector<QVariant>& values = read ? *read : own;
        if (!date.isNull()) {
            db::Statement& st = prepared(QStringLiteral("SELECT STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, "
                                                        "D2, M2, Y2, DATE_STR FROM DATES WHERE DATE_ID = ?"));
            st.bind(1, date.toInt());
            if (st.step())
                for (int i = 0; i < 11; ++i)
                    values.push_back(st.value(i));
        }
        return lifeEventKey(values, place);
    }

    // A kept person's main birth (67) or death (69) as received. A date and
    // place that came back as stored change nothing; else the person's date
    // row takes the received values, the event the main date came from (the
    // first record of its kind) follows, and `changed` is set; the person's
    // other events of the kind keep their own. Returns the date id for the
    // person row.
    QVariant lifeDate(int persId, int type, const QVariant& receivedId, QVariant& place, const QVariant& oldDate,
                      const QVariant& oldPlace, int field, HeldRecord& back, bool& personChanged)
    {
        const std::optional<db::Params> got = receivedDate(receivedId);
        // Read against what the phone held: a birth or death it sent back as
        // it held it keeps the desktop's; one changed on both sides too, and
        // is listed.
        std::vector<QVariant> values;
        if (got) {
            values.reserve(got->size());
            for (const auto& v : *got)
                values.push_back(v.second);
        }
        // The project keeps the key's digest alone.
        // A place deleted here that came back is held by its old key.
        const QVariant heldPlace = place.isNull() || !placesBack_.contains(place.toInt()) ? place : QVariant(placesBack_.value(place.toInt()));
        const QString phoneKey = lifeEventKey(values, heldPlace);
        HeldText phone;
        phone.confirmed = true;
        phone.digest = heldDigest(phoneKey);
        phone.derived = true;
        back.texts.push_back(phone);
        if (const HeldText* held = held_.find(HeldKind::Person, persId, field)) {
            // As the phone held it: the desktop's row need not be read.
            if (phone.digest == held->digest) {
                place = oldPlace;
                return oldDate;
            }
            std::vector<QVariant> desktopValues;
            const QString desktopKey = storedLifeEventKey(oldDate, oldPlace, &desktopValues);
            if (phoneKey == desktopKey)
                return oldDate;
            // A place the phone dropped that was changed here since is a
            // delete over an edit too.
            const bool asHeldHere = heldDigest(desktopKey) == held->digest;
            const bool placeDropped = asHeldHere && place.isNull() && !oldPlace.isNull()
                                   && changedSinceHeld(c_, held_, HeldKind::Place, oldPlace.toInt());
            if (!asHeldHere || placeDropped) {
                MobileConflict c = mobileConflict(HeldKind::Person, persId, field, lifeEventShown(c_, values, place));
                c.desktop = lifeEventShown(c_, desktopValues, oldPlace);
                c.phoneData = lifeEventData(values, place);
                const bool phoneNone = values.empty() && place.isNull();
                const bool desktopNone = desktopValues.empty() && oldPlace.isNull();
                c.what = phoneNone || placeDropped ? ConflictCase::DeletedOnPhone
                       : desktopNone ? ConflictCase::DeletedHere
                                     : ConflictCase::BothChanged;
                conflicts_.push_back(std::move(c));
                place = oldPlace;
                return oldDate;
            }
        }
        QVariant date = oldDate;
        bool changed = false;
        if (!got) {
            changed = !oldDate.isNull();
            date = QVariant();
        } else if (bool missing = false; dateDiffers(*got, oldDate, missing)) {
            changed = true;
            if (missing) {
                date = insertDate(*got);
            } else {
                db::Params p = *got;
                p[10].second = mergeReceivedText(got->at(10).second.toString(), storedText("DATES", "DATE_STR", "DATE_ID", oldDate.toInt()), 0);
                p.push_back({{}, oldDate});
                write(QStringLiteral("UPDATE DATES SET STYLE_ID = ?, TYPE_ID = ?, TYPE_D1 = ?, D1 = ?, M1 = ?, Y1 = ?, "
                                       "TYPE_D2 = ?, D2 = ?, M2 = ?, Y2 = ?, DATE_STR = ? WHERE DATE_ID = ?"),
                        p);
            }
        }
        if (!changed && sameValue(place, oldPlace))
            return date;
        personChanged = true;
        if (!got && !oldDate.isNull())
            unusedDates_.append(oldDate.toInt());
        const std::optional<std::pair<int, QVariant>> ev = mainEvent(persId, type, oldDate);
        if (!ev)
            return date;
        if (changed) {
            if (!ev->second.isNull() && !sameValue(ev->second, date))
                unusedDates_.append(ev->second.toInt());
            write(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ?, PLACE_ID = ?, MODIFY_DATE = now() WHERE PERS_EVEN_ID = ?"),
                  {{{}, date}, {{}, place}, {{}, ev->first}});
        } else {
            write(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = ?, MODIFY_DATE = now() WHERE PERS_EVEN_ID = ?"),
                  {{{}, place}, {{}, ev->first}});
        }
        write(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"),
              {{{}, ev->first}});
        return date;
    }

    // The person's event of `type` its main date came from, with its date id:
    // the one sharing the main date's row, else the first of its kind.
    std::optional<std::pair<int, QVariant>> mainEvent(int persId, int type, const QVariant& mainDate)
    {
        db::Statement& st = prepared(QStringLiteral("SELECT PERS_EVEN_ID, DATE_ID FROM PERS_EVEN WHERE PERS_ID = ? AND "
                                                    "EVEN_TYPE_ID = ? ORDER BY PERS_EVEN_ID"));
        const db::Rewind rewind(st);
        st.bind(1, persId);
        st.bind(2, type);
        std::optional<std::pair<int, QVariant>> first;
        while (st.step()) {
            const std::pair<int, QVariant> ev{int(st.int64(0)), st.value(1)};
            if (!mainDate.isNull() && !ev.second.isNull() && ev.second.toLongLong() == mainDate.toLongLong())
                return ev;
            if (!first)
                first = ev;
        }
        return first;
    }

    // Updates row `id` of `table` with the columns' values when any differs
    // from the stored one, stamping MODIFY_DATE and, with a history table, a
    // row "modified" there: a record the client sent back unchanged keeps its
    // date and history. Table and column names come from the callers' fixed
    // lists.
    void updateChanged(const char* table, const char* key, int id, const std::vector<Column>& columns, const char* history,
                       bool force = false)
    {
        const ChangeSql& sql = changeSql(table, key, columns, history);
        db::Statement& st = prepared(sql.select);
        st.bind(1, id);
        bool same = st.step() && !force;
        for (int i = 0; same && i < int(columns.size()); ++i)
            same = columns[size_t(i)].flag ? (st.value(i).toLongLong() != 0) == columns[size_t(i)].value.toBool()
                                           : sameValue(st.value(i), columns[size_t(i)].value);
        if (same)
            return;
        db::Params p;
        for (const Column& col : columns)
            p.push_back({{}, col.flag ? QVariant(col.value.toBool() ? 1 : 0) : col.value});
        p.push_back({{}, id});
        write(sql.update, p);
        if (history)
            write(sql.history, {{{}, id}});
    }

    // The statements of updateChanged for one table and list of columns,
    // made once per run: the names are the callers' fixed literals, so their
    // addresses name the list.
    struct ChangeSql {
        QString select, update, history;
    };
    const ChangeSql& changeSql(const char* table, const char* key, const std::vector<Column>& columns, const char* history)
    {
        std::vector<const char*> names{table, key, history};
        for (const Column& col : columns)
            names.push_back(col.name);
        auto it = changeSql_.find(names);
        if (it != changeSql_.end())
            return it->second;
        QStringList cols;
        for (const Column& col : columns)
            cols << QLatin1String(col.name);
        ChangeSql sql;
        sql.select = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                         .arg(cols.join(QStringLiteral(", ")), QLatin1String(table), QLatin1String(key));
        sql.update = QStringLiteral("UPDATE %1 SET %2 = ?, MODIFY_DATE = now() WHERE %3 = ?")
                         .arg(QLatin1String(table), cols.join(QStringLiteral(" = ?, ")), QLatin1String(key));
        if (history)
            sql.history = QStringLiteral("INSERT INTO %1 (%2, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())")
                              .arg(QLatin1String(history), QLatin1String(key));
        return changeSql_.emplace(std::move(names), std::move(sql)).first->second;
    }

    // A place the desktop sent, coming back: the names, notes and
    // coordinates the client changed are written; its parent and type stay
    // the desktop's. Each received record of the place is read against what
    // was sent and the place as it stood before this receive, so that one
    // sent back unchanged undoes no other's change, now or when the same
    // project is taken again.
    void writeKeptPlace(int r, int id)
    {
        static const char* const columns[] = {"SHORT_NAME", "LONG_NAME", "NOTES", "LATITUDE", "LONGITUDE"};
        static const char* const received[] = {"SHORT_NAME", "LONG_NAME", "DESCRIPTION", "LATITUDE", "LONGITUDE"};
        auto it = placeBefore_.find(id);
        if (it == placeBefore_.end()) {
            db::Statement& st = prepared(QStringLiteral("SELECT SHORT_NAME, LONG_NAME, NOTES, LATITUDE, LONGITUDE "
                                                        "FROM PLACE WHERE PLACE_ID = ?"));
            const db::Rewind rewind(st);
            st.bind(1, id);
            if (!st.step())
                return;
            KeptPlace p;
            for (int i = 0; i < 5; ++i)
                p.before[i] = p.now[i] = st.value(i);
            it = placeBefore_.insert(id, p);
        }
        const db::MemTable& pl = t_.dxPlaceMob;
        for (int i = 0; i < 5; ++i) {
            QVariant got;
            if (i < kPlaceHeldTexts) {
                MergedText m = keptOrReceived(pl, r, column(pl, received[i]), it->before[i].toString(), held_.find(HeldKind::Place, id, i));
                if (m.conflict)
                    conflicts_.push_back(textConflict(HeldKind::Place, id, i, it->before[i].toString(),
                                                      val(pl, r, received[i]).toString(), m.value));
                got = std::move(m.value);
            } else {
                const QVariant c = val(pl, r, received[i]);
                got = c.isNull() || c.toDouble() == 0.0 ? QVariant() : QVariant(c.toDouble());
            }
            if (!sameValue(it->before[i], got))
                it->now[i] = got;
        }
        std::vector<Column> values;
        for (int i = 0; i < 5; ++i)
            values.push_back({columns[i], it->now[i]});
        updateChanged("PLACE", "PLACE_ID", id, values, "PLACE_HIST");
    }

    // One PLACE row per received place, its parents first.
    QVariant place(const QVariant& receivedId, int depth = 0)
    {
        if (receivedId.isNull())
            return {};
        const int id = receivedId.toInt();
        if (auto it = placeMap_.constFind(id); it != placeMap_.constEnd())
            return *it ? QVariant(*it) : QVariant();
        const db::MemTable& pl = t_.dxPlaceMob;
        const int v = pl.find(QStringLiteral("PLACE_ID"), id);
        if (v < 0)
            return {};
        const int r = pl.storedRow(v);
        const QVariant ext = val(pl, r, "EXTERNAL_ID");
        // A place deleted here: sent back as the phone got it (or its copy
        // deleted again by the user), the delete stands and names of it name
        // no place; changed there, it comes back once and is listed.
        const int key = ext.isNull() ? 0 : ext.toInt();
        int kept = roundTrip_ && places_.contains(key) ? key : 0;
        const std::vector<HeldText>* gone = roundTrip_ && key > 0 && !kept ? held_.record(HeldKind::Place, key, true) : nullptr;
        if (gone) {
            kept = held_.cameBackAs(HeldKind::Place, key);
            if (!kept)
                kept = placesBack_.key(key, 0);
            if (kept && places_.contains(kept)) {
                held_.adopt(HeldKind::Place, key, kept);
                placesBack_.insert(kept, key);
            } else if (kept || !placeChangedOnPhone(r, *gone)) {
                placeMap_.insert(id, 0);
                return {};
            }
        }
        if (kept) {
            placeMap_.insert(id, kept);
            writeKeptPlace(r, kept);
            return kept;
        }
        // A parent received too becomes its new row; a round trip may name a
        // place of the target; else the root place. A loop of parents ends.
        placeMap_.insert(id, 1);
        QVariant parent = 1;
        const QVariant p = val(pl, r, "PARENT_ID");
        if (!p.isNull() && p.toInt() != id && depth < 64) {
            if (pl.find(QStringLiteral("PLACE_ID"), p.toInt()) >= 0) {
                const QVariant np = place(p, depth + 1);
                if (!np.isNull())
                    parent = np;
            } else if (roundTrip_ && places_.contains(p.toInt())) {
                parent = p.toInt();
            }
        }
        auto coord = [&](const char* f) {
            const QVariant c = val(pl, r, f);
            return c.isNull() || c.toDouble() == 0.0 ? QVariant() : QVariant(c.toDouble());
        };
        write(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, LATITUDE, "
                               "LONGITUDE, NOTES, CREATE_DATE) VALUES (?, ?, -1, ?, ?, ?, ?, ?, now())"),
                {{{}, parent},
                 {{}, val(pl, r, "TYPE_ID")},
                 {{}, val(pl, r, "SHORT_NAME").toString()},
                 {{}, val(pl, r, "LONG_NAME").toString()},
                 {{}, coord("LATITUDE")},
                 {{}, coord("LONGITUDE")},
                 {{}, val(pl, r, "DESCRIPTION").toString()}});
        const int newId = int(c_.lastInsertIdFor(QStringLiteral("PLACE")));
        placeMap_.insert(id, newId);
        if (gone) {
            listWholeRecord(HeldKind::Place, newId, ConflictCase::DeletedHere);
            rememberCameBack(c_, HeldKind::Place, key, newId);
            placesBack_.insert(newId, key);
            // Another record of the same place in this message finds it.
            places_.insert(newId);
        }
        return newId;
    }

    void writePersons()
    {
        db::MemTable& pm = t_.dxPersMob;
        const int sCol = pm.fieldIndex(QStringLiteral("PERSON_ID_S"));
        for (int r = 0; r < pm.storedRowCount(); ++r) {
            int newId = keyFor(pm, r, "PERSON_ID", HeldKind::PhonePerson, persons_, claimedPersons_);
            if (newId) {
                writeKeptPerson(r, newId);
            } else {
                // A person deleted here since the phone got it: sent back as
                // the phone got it, the delete stands; changed there, the
                // person comes back and the conflict is listed.
                const int gone = deletedKey(pm, r, "PERSON_ID", HeldKind::Person, HeldKind::PhonePerson);
                if (gone && !personChangedOnPhone(r, *held_.record(HeldKind::Person, gone, true))) {
                    skippedPersons_.insert(val(pm, r, "PERSON_ID").toInt());
                    rememberMade(pm, r, "PERSON_ID", HeldKind::PhonePerson, gone);
                    continue;
                }
                // Brought back by another phone: this one's changes go to that copy.
                if ((newId = cameBack(HeldKind::Person, gone, persons_, claimedPersons_))) {
                    writeKeptPerson(r, newId);
                } else {
                    newId = insertPerson(r);
                    if (roundTrip_)
                        rememberNewPerson(r, newId);
                    if (gone) {
                        cameBackPersons_.insert(val(pm, r, "PERSON_ID").toInt());
                        listWholeRecord(HeldKind::Person, newId, ConflictCase::DeletedHere);
                        rememberCameBack(c_, HeldKind::Person, gone, newId);
                    }
                }
            }
            rememberMade(pm, r, "PERSON_ID", HeldKind::PhonePerson, newId);
            pm.setValueAt(r, sCol, newId);
        }
    }

    // The desktop's key of a received record that names a record deleted
    // here since the phone got it (by the desktop's key it was sent under, or
    // the one given to it when the phone made it), or 0.
    int deletedKey(const db::MemTable& t, int r, const char* ownId, HeldKind kind, HeldKind made)
    {
        if (!roundTrip_)
            return 0;
        if (const HeldText* h = held_.find(made, val(t, r, ownId).toInt(), 0))
            if (const int key = h->digest.toInt(); key > 0 && held_.record(kind, key, true))
                return key;
        const QVariant ext = val(t, r, "EXTERNAL_ID");
        return !ext.isNull() && ext.toInt() > 0 && held_.record(kind, ext.toInt(), true) ? ext.toInt() : 0;
    }

    // The copy a record deleted here as `gone` came back as from another
    // phone (or an earlier receive), claimed, with what this phone held of it
    // read as that copy's; 0 when there is none.
    int cameBack(HeldKind kind, int gone, const QSet<int>& existing, QSet<int>& claimed)
    {
        const int id = gone ? held_.cameBackAs(kind, gone) : 0;
        if (!id || !existing.contains(id) || claimed.contains(id))
            return 0;
        claimed.insert(id);
        held_.adopt(kind, gone, id);
        return id;
    }

    // Whether the phone changed a place (received row `r`) from what it held.
    bool placeChangedOnPhone(int r, const std::vector<HeldText>& held)
    {
        const char* const fields[] = {"SHORT_NAME", "LONG_NAME", "DESCRIPTION"};
        for (int i = 0; i < kPlaceHeldTexts; ++i)
            if (size_t(i) >= held.size() || textChanged(val(t_.dxPlaceMob, r, fields[i]).toString(), held[size_t(i)]))
                return true;
        return false;
    }

    // Whether the phone changed a person (received row `r`) from what it held
    // (`held`): a text, or a birth or death (a place it made counts).
    bool personChangedOnPhone(int r, const std::vector<HeldText>& held)
    {
        const db::MemTable& pm = t_.dxPersMob;
        const char* const fields[] = {"LAST_NAME", "FIRST_NAME", "MIDDLE_NAME", "MAR_NAME", "DESCRIPTION"};
        if (held.size() < size_t(kPersonHeldFields))
            return true;
        for (int i = 0; i < kPersonHeldTexts; ++i)
            if (textChanged(val(pm, r, fields[i]).toString(), held[size_t(i)]))
                return true;
        for (int k = 0; k < 2; ++k) {
            std::vector<QVariant> values;
            if (const std::optional<db::Params> d = receivedDate(val(pm, r, k ? "DEATH_DATE_ID" : "BIRTH_DATE_ID")))
                for (const auto& v : *d)
                    values.push_back(v.second);
            const QVariant p = val(pm, r, k ? "DEATH_PLACE_ID" : "BIRTH_PLACE_ID");
            QVariant where;
            if (!p.isNull()) {
                const int v = t_.dxPlaceMob.find(QStringLiteral("PLACE_ID"), p.toInt());
                const QVariant ext = v < 0 ? QVariant() : val(t_.dxPlaceMob, t_.dxPlaceMob.storedRow(v), "EXTERNAL_ID");
                if (v >= 0 && (ext.isNull() || !places_.contains(ext.toInt())))
                    return true;
                where = ext;
            }
            if (heldDigest(lifeEventKey(values, where)) != held[size_t(kPersonHeldTexts + k)].digest)
                return true;
        }
        return false;
    }

    // Lists a whole record deleted on one side and changed on the other:
    // each side's value is the record as it stands (its name and note), or
    // none on the side that deleted it.
    void listWholeRecord(HeldKind kind, int id, ConflictCase what)
    {
        QString shown;
        if (kind == HeldKind::Person) {
            db::Statement& st = prepared(QStringLiteral("SELECT DISPLAY_NAME, NOTES FROM PERS WHERE PERS_ID = ?"));
            const db::Rewind rewind(st);
            st.bind(1, id);
            if (st.step())
                shown = st.text(0) + (st.text(1).trimmed().isEmpty() ? QString() : QStringLiteral("\n") + st.text(1));
        } else if (kind == HeldKind::Place) {
            shown = storedText("PLACE", "SHORT_NAME", "PLACE_ID", id);
        } else {
            shown = storedText("FAM", "NOTES", "FAM_ID", id);
        }
        MobileConflict c = mobileConflict(kind, id, -1, what == ConflictCase::DeletedHere ? shown : QString());
        c.what = what;
        if (what == ConflictCase::DeletedOnPhone)
            c.desktop = shown;
        conflicts_.push_back(std::move(c));
    }

    // The desktop's key of a received record: the one the desktop sent it
    // under, or the one the desktop gave it when this phone made it; 0 when
    // the record is new here (or not a round trip). The key is claimed.
    int keyFor(const db::MemTable& t, int r, const char* ownId, HeldKind made, const QSet<int>& existing,
               QSet<int>& claimed)
    {
        if (!roundTrip_)
            return 0;
        const QVariant ext = val(t, r, "EXTERNAL_ID");
        int key = 0;
        if (!ext.isNull() && existing.contains(ext.toInt()) && !claimed.contains(ext.toInt()))
            key = ext.toInt();
        else if (const HeldText* h = held_.find(made, val(t, r, ownId).toInt(), 0))
            key = h->digest.toInt();
        if (!key || !existing.contains(key) || claimed.contains(key))
            return 0;
        claimed.insert(key);
        return key;
    }

    // A record the phone made (not under a key the desktop sent) keeps the key
    // the desktop gave it at the next exchanges: the phone's own id names it.
    void rememberMade(const db::MemTable& t, int r, const char* ownId, HeldKind made, int key)
    {
        const QVariant ext = val(t, r, "EXTERNAL_ID");
        if (!roundTrip_ || o_.clientNo.isEmpty() || (!ext.isNull() && ext.toInt() == key))
            return;
        HeldText h;
        h.digest = QByteArray::number(key);
        h.derived = true;
        received_.push_back({made, val(t, r, ownId).toInt(), {h}});
    }

    // What the phone holds of a person it made: what it sent.
    void rememberNewPerson(int r, int id)
    {
        const db::MemTable& pm = t_.dxPersMob;
        HeldRecord back{HeldKind::Person, id, {}};
        for (const char* f : {"LAST_NAME", "FIRST_NAME", "MIDDLE_NAME", "MAR_NAME", "DESCRIPTION"})
            back.texts.push_back(sentBack(val(pm, r, f).toString()));
        for (const auto& [dateField, placeField] : {std::pair{"BIRTH_DATE_ID", "BIRTH_PLACE_ID"},
                                                    std::pair{"DEATH_DATE_ID", "DEATH_PLACE_ID"}}) {
            std::vector<QVariant> values;
            if (const std::optional<db::Params> d = receivedDate(val(pm, r, dateField)))
                for (const auto& v : *d)
                    values.push_back(v.second);
            const QVariant where = place(val(pm, r, placeField));
            HeldText h = heldText(lifeEventKey(values, where), true);
            h.digest = heldDigest(h.text);
            h.derived = true;
            back.texts.push_back(std::move(h));
        }
        received_.push_back(std::move(back));
    }

    // A text a phone sent that the desktop wrote as it came.
    static HeldText sentBack(const QString& text)
    {
        HeldText h = heldText(text, true);
        h.digest = heldDigest(QStringView(text).trimmed());
        h.derived = outText(text) == text;
        return h;
    }

    int insertPerson(int r)
    {
        const db::MemTable& pm = t_.dxPersMob;
        const QString sex = val(pm, r, "SEX").toString();
        PersonNameParts parts;
        parts.insert(QStringLiteral("SURN"), val(pm, r, "LAST_NAME").toString());
        parts.insert(QStringLiteral("GIVN"), val(pm, r, "FIRST_NAME").toString());
        parts.insert(QStringLiteral("MIDN"), val(pm, r, "MIDDLE_NAME").toString());
        const QString name = keptOrBuiltDisplayName(c_, 0, sex, parts);
        const std::optional<db::Params> birthDate = receivedDate(val(pm, r, "BIRTH_DATE_ID"));
        const QVariant birth = birthDate ? insertDate(*birthDate) : QVariant();
        const QVariant birthPlace = place(val(pm, r, "BIRTH_PLACE_ID"));
        const std::optional<db::Params> deathDate = receivedDate(val(pm, r, "DEATH_DATE_ID"));
        const QVariant death = deathDate ? insertDate(*deathDate) : QVariant();
        const QVariant deathPlace = place(val(pm, r, "DEATH_PLACE_ID"));
        write(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, IS_LIFE, BIRTH_DATE_ID, "
                               "BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, NOTES, CREATE_DATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now())"),
                {{{}, sex},
                 {{}, name},
                 {{}, parts.value(QStringLiteral("SURN"))},
                 {{}, parts.value(QStringLiteral("GIVN"))},
                 {{}, parts.value(QStringLiteral("MIDN"))},
                 {{}, val(pm, r, "MAR_NAME").toString()},
                 {{}, val(pm, r, "IS_LIFE").toBool() ? 1 : 0},
                 {{}, birth},
                 {{}, birthPlace},
                 {{}, death},
                 {{}, deathPlace},
                 {{}, val(pm, r, "DESCRIPTION").toString()}});
        return int(c_.lastInsertIdFor(QStringLiteral("PERS")));
    }

    // The display name of kept person `id` as keptOrBuiltDisplayName gives it
    // (`stored`: the names as writeKeptPerson reads them, `text`: the received
    // ones merged). A person whose sex and names all came back as stored
    // keeps the stored name without the person's row being read again.
    QString displayName(int id, const QString& sex, const QVariant (&stored)[14], const QString (&text)[kPersonHeldTexts],
                        const QString& storedSex, const QString& storedName)
    {
        // A name stored as a number reads as a text of its own spelling: the
        // full comparison decides then.
        bool same = sex == storedSex && !storedName.isEmpty();
        for (int i = 0; same && i < 9; ++i)
            same = (stored[i].isNull() || stored[i].typeId() == QMetaType::QString)
                && (i < 5 || text[i - 5] == stored[i].toString());
        if (same)
            return storedName;
        PersonNameParts parts;
        const char* const kept[] = {"NPFX", "NICK", "SPFX", "NSFX", "ALIA"};
        for (int i = 0; i < 5; ++i)
            parts.insert(QLatin1String(kept[i]), stored[i].toString());
        const char* const named[] = {"SURN", "GIVN", "MIDN", "MAR_SURN"};
        for (int i = 0; i < 4; ++i)
            parts.insert(QLatin1String(named[i]), text[i]);
        return keptOrBuiltDisplayName(c_, id, sex, parts);
    }

    // A person the desktop sent, coming back: what came back unchanged stays
    // as the desktop holds it, and a person the client did not change is not
    // written at all.
    void writeKeptPerson(int r, int id)
    {
        const db::MemTable& pm = t_.dxPersMob;
        db::Statement& st = prepared(QStringLiteral("SELECT NPFX, NICK, SPFX, NSFX, ALIA, SURN, GIVN, MIDN, MAR_SURN, NOTES, "
                                                    "BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, SEX, "
                                                    "DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, id);
        if (!st.step())
            return;
        QVariant stored[14];
        for (int i = 0; i < 14; ++i)
            stored[i] = st.value(i);
        const QString storedSex = st.text(14);
        const QString storedName = st.text(15);
        st.reset();
        QString text[kPersonHeldTexts];
        const char* const received[] = {"LAST_NAME", "FIRST_NAME", "MIDDLE_NAME", "MAR_NAME", "DESCRIPTION"};
        HeldRecord back{HeldKind::Person, id, {}};
        back.texts.reserve(kPersonHeldFields);
        for (int i = 0; i < kPersonHeldTexts; ++i) {
            MergedText m = keptOrReceived(pm, r, column(pm, received[i]), stored[5 + i].toString(), held_.find(HeldKind::Person, id, i));
            if (m.conflict)
                conflicts_.push_back(textConflict(HeldKind::Person, id, i, stored[5 + i].toString(),
                                                  val(pm, r, received[i]).toString(), m.value));
            text[i] = std::move(m.value);
            // The project keeps the digests alone: the text goes now rather
            // than after the last person.
            m.held.text = QString();
            back.texts.push_back(std::move(m.held));
        }
        const QString sex = val(pm, r, "SEX").toString();
        // The person row keeps the place of a birth or death the phone did
        // not change, or changed in conflict with the desktop.
        QVariant birthPlace = place(val(pm, r, "BIRTH_PLACE_ID"));
        // A main date changed in place leaves the person row's ids as they
        // were; the person is changed all the same.
        bool lifeChanged = false;
        const QVariant birth = lifeDate(id, 67, val(pm, r, "BIRTH_DATE_ID"), birthPlace, stored[10], stored[11],
                                        kPersonHeldTexts, back, lifeChanged);
        QVariant deathPlace = place(val(pm, r, "DEATH_PLACE_ID"));
        const QVariant death = lifeDate(id, 69, val(pm, r, "DEATH_DATE_ID"), deathPlace, stored[12], stored[13],
                                        kPersonHeldTexts + 1, back, lifeChanged);
        received_.push_back(std::move(back));
        updateChanged("PERS", "PERS_ID", id,
                      {{"SEX", sex},
                       {"DISPLAY_NAME", displayName(id, sex, stored, text, storedSex, storedName)},
                       {"SURN", text[0]},
                       {"GIVN", text[1]},
                       {"MIDN", text[2]},
                       {"MAR_SURN", text[3]},
                       {"IS_LIFE", val(pm, r, "IS_LIFE"), true},
                       {"BIRTH_DATE_ID", birth},
                       {"BIRTH_PLACE_ID", birthPlace},
                       {"DEAD_DATE_ID", death},
                       {"DEAD_PLACE_ID", deathPlace},
                       {"NOTES", text[4]}},
                      "PERS_HIST", lifeChanged);
    }

    QVariant mapId(const db::MemTable& t, const char* idField, const char* newField, const QVariant& id)
    {
        if (id.isNull() || id.toInt() <= 0)
            return {};
        const int v = t.find(QLatin1String(idField), id.toInt());
        if (v < 0)
            return {};
        return nullIfEmpty(t.valueAt(t.storedRow(v), column(t, newField)));
    }

    QVariant MapMobilePersonId(const QVariant& id) { return mapId(t_.dxPersMob, "PERSON_ID", "PERSON_ID_S", id); }
    QVariant MapMobileFamilyId(const QVariant& id) { return mapId(t_.dxFamMob, "FAMILY_ID", "FAMILY_ID_S", id); }

    void writeFamilies()
    {
        db::MemTable& fm = t_.dxFamMob;
        const int sCol = fm.fieldIndex(QStringLiteral("FAMILY_ID_S"));
        for (int r = 0; r < fm.storedRowCount(); ++r) {
            int keep = keyFor(fm, r, "FAMILY_ID", HeldKind::PhoneFamily, families_, claimedFamilies_);
            QString notes = val(fm, r, "DESCRIPTION").toString();
            // A family deleted here: as for a person.
            const int gone = keep ? 0 : deletedKey(fm, r, "FAMILY_ID", HeldKind::Family, HeldKind::PhoneFamily);
            if (gone) {
                const std::vector<HeldText>& held = *held_.record(HeldKind::Family, gone, true);
                if (!held.empty() && !textChanged(notes, held[0])) {
                    skippedFamilies_.insert(val(fm, r, "FAMILY_ID").toInt());
                    rememberMade(fm, r, "FAMILY_ID", HeldKind::PhoneFamily, gone);
                    continue;
                }
                // Another phone's changes brought it back: as for a person.
                keep = cameBack(HeldKind::Family, gone, families_, claimedFamilies_);
            }
            if (keep) {
                const QString before = storedText("FAM", "NOTES", "FAM_ID", keep);
                MergedText m = keptOrReceived(fm, r, column(fm, "DESCRIPTION"), before, held_.find(HeldKind::Family, keep, 0));
                if (m.conflict)
                    conflicts_.push_back(textConflict(HeldKind::Family, keep, 0, before, notes, m.value));
                notes = std::move(m.value);
                received_.push_back({HeldKind::Family, keep, {std::move(m.held)}});
            }
            const QVariant husband = MapMobilePersonId(val(fm, r, "HUSBAND_ID"));
            const QVariant wife = MapMobilePersonId(val(fm, r, "WIFE_ID"));
            const QVariant type = val(fm, r, "TYPE_ID");
            const bool divorced = val(fm, r, "IS_RAZVOD").toBool();
            int newId = keep;
            if (keep) {
                claimedFamilies_.insert(keep);
                updateChanged("FAM", "FAM_ID", keep,
                              {{"PERS1_ID", husband}, {"PERS2_ID", wife}, {"TYPE_ID", type}, {"IS_RAZVOD", divorced, true},
                               {"NOTES", notes}},
                              "FAM_HIST");
            } else {
                write(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, NOTES, CREATE_DATE) VALUES "
                                       "(?, ?, ?, ?, ?, now())"),
                        {{{}, husband}, {{}, wife}, {{}, type}, {{}, divorced ? 1 : 0}, {{}, notes}});
                newId = int(c_.lastInsertIdFor(QStringLiteral("FAM")));
                if (roundTrip_)
                    received_.push_back({HeldKind::Family, newId, {sentBack(notes)}});
                if (gone) {
                    cameBackFamilies_.insert(val(fm, r, "FAMILY_ID").toInt());
                    listWholeRecord(HeldKind::Family, newId, ConflictCase::DeletedHere);
                    rememberCameBack(c_, HeldKind::Family, gone, newId);
                }
            }
            rememberMade(fm, r, "FAMILY_ID", HeldKind::PhoneFamily, newId);
            fm.setValueAt(r, sCol, newId);
        }
    }

    void writeChildren()
    {
        const db::MemTable& cm = t_.dxChildMob;
        for (int r = 0; r < cm.storedRowCount(); ++r) {
            const int keep = keyFor(cm, r, "CHILD_ID", HeldKind::PhoneChild, children_, claimedChildren_);
            // A link of a person or family whose delete here stands goes with
            // it; so does one deleted here that the phone got (a phone
            // changes no more of a link than its ends).
            const QVariant ext = val(cm, r, "EXTERNAL_ID");
            const bool goneHere = !keep && !ext.isNull() && held_.record(HeldKind::Child, ext.toInt())
                               && !children_.contains(ext.toInt());
            const int person = val(cm, r, "PERSON_ID").toInt(), family = val(cm, r, "FAMILY_ID").toInt();
            // A link of a record that came back comes back with it.
            const bool endBack = cameBackPersons_.contains(person) || cameBackFamilies_.contains(family);
            if (skippedPersons_.contains(person) || skippedFamilies_.contains(family) || (goneHere && !endBack)) {
                if (goneHere)
                    received_.push_back({HeldKind::Child, ext.toInt(), {}});
                continue;
            }
            // Child links go out without their notes: an empty one coming back
            // leaves the desktop's own.
            QString notes = val(cm, r, "DESCRIPTION").toString();
            if (keep && notes.trimmed().isEmpty())
                notes = storedText("CHILD", "NOTES", "CHILD_ID", keep);
            const QVariant fam = MapMobileFamilyId(val(cm, r, "FAMILY_ID"));
            const QVariant pers = MapMobilePersonId(val(cm, r, "PERSON_ID"));
            const QVariant type = val(cm, r, "TYPE1_ID");
            int key = keep;
            if (keep) {
                updateChanged("CHILD", "CHILD_ID", keep,
                              {{"FAM_ID", fam}, {"PERS_ID", pers}, {"TYPE_ID", type}, {"NOTES", notes}}, nullptr);
            } else {
                write(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID, NOTES) VALUES (?, ?, ?, ?)"),
                      {{{}, fam}, {{}, pers}, {{}, type}, {{}, notes}});
                key = int(c_.lastInsertIdFor(QStringLiteral("CHILD")));
            }
            if (roundTrip_)
                received_.push_back({HeldKind::Child, key, {}});
            rememberMade(cm, r, "CHILD_ID", HeldKind::PhoneChild, key);
        }
    }

    // Whether the phone's delete of record `id` (one it does not name) is
    // taken: a phone this project holds nothing of, as earlier builds left
    // it, deletes what it does not name; else a record it never got stays
    // (made here since), and one changed here since it got it stays and is
    // listed.
    bool phoneDeleteTaken(HeldKind kind, int id)
    {
        if (!knowsPhone())
            return true;
        if (!held_.record(kind, id))
            return false;
        if (!changedSinceHeld(c_, held_, kind, id))
            return true;
        listWholeRecord(kind, id, ConflictCase::DeletedOnPhone);
        return false;
    }

    // Whether the project keeps what this phone holds: every send writes its
    // places, and a receive keeps them.
    bool knowsPhone() const
    {
        return held_.knows(HeldKind::Place) || held_.knows(HeldKind::Person) || held_.knows(HeldKind::Family);
    }

    // A place of the desktop the phone sent that none of its records names
    // any more keeps what the phone changed of it.
    void keepUnnamedPlaces()
    {
        const db::MemTable& pl = t_.dxPlaceMob;
        for (int r = 0; r < pl.storedRowCount(); ++r)
            if (const QVariant ext = val(pl, r, "EXTERNAL_ID"); !ext.isNull() && places_.contains(ext.toInt()))
                place(val(pl, r, "PLACE_ID"));
    }

    // Rows of the target that no received row names: the client dropped them.
    void dropUnnamed()
    {
        std::set<int> persons, families; // deleted in key order
        for (int id : std::as_const(persons_))
            if (!claimedPersons_.contains(id) && phoneDeleteTaken(HeldKind::Person, id))
                persons.insert(id);
        for (int id : std::as_const(families_))
            if (!claimedFamilies_.contains(id) && phoneDeleteTaken(HeldKind::Family, id))
                families.insert(id);
        const bool knowsLinks = held_.knows(HeldKind::Child);
        for (int id : std::as_const(children_)) {
            if (claimedChildren_.contains(id) || (knowsLinks && !held_.record(HeldKind::Child, id)))
                continue;
            // The links of a record the phone does not name that stays (kept
            // for its conflict, or one it never got) stay with it.
            db::Statement& st = prepared(QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD WHERE CHILD_ID = ?"));
            const db::Rewind rewind(st);
            st.bind(1, id);
            if (st.step()) {
                const int fam = int(st.int64(0)), pers = int(st.int64(1));
                if ((!claimedFamilies_.contains(fam) && families_.contains(fam) && !families.contains(fam))
                    || (!claimedPersons_.contains(pers) && persons_.contains(pers) && !persons.contains(pers)))
                    continue;
            }
            write(QStringLiteral("DELETE FROM CHILD WHERE CHILD_ID = ?"), {{{}, id}});
        }
        // Persons and families go as the person and family deletes take them.
        for (int id : std::as_const(persons))
            deletePersonCascade(c_, id);
        for (int id : std::as_const(families)) {
            // Deleting a person may already have taken the family.
            if (c_.scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE FAM_ID = ?"), {{{}, id}}).isNull())
                continue;
            deleteFamilyCascade(c_, id);
        }
    }

    DmMemTables& t_;
    db::Connection& c_;
    bool roundTrip_;
    const MobileImportOptions& o_;
    // What the client held of the texts it sends back, and what it sent.
    HeldTexts held_;
    std::vector<HeldRecord> received_;
    std::vector<MobileConflict>& conflicts_;
    QHash<int, int> placeMap_; // received id: the desktop's (0: none, the place's delete here stands)
    QHash<int, int> placesBack_; // places deleted here that came back: the new key, the old
    // The places of the target that came back: their values before this
    // receive, and as the receive leaves them.
    struct KeptPlace {
        QVariant before[5], now[5];
    };
    QHash<int, KeptPlace> placeBefore_;
    QList<int> unusedDates_;
    QSet<int> persons_, families_, children_, places_;
    QSet<int> claimedPersons_, claimedFamilies_, claimedChildren_;
    // The phone's own ids of records whose delete here stands.
    QSet<int> skippedPersons_, skippedFamilies_;
    // ... and of those deleted here that the phone changed: they came back.
    QSet<int> cameBackPersons_, cameBackFamilies_;
    std::unordered_map<QString, std::unique_ptr<db::Statement>> statements_;
    std::map<std::vector<const char*>, ChangeSql> changeSql_;
    std::map<std::pair<const db::MemTable*, const char*>, int> columns_;
    int dateColumns_[std::size(kDateColumns)] = {-1};
};

} // namespace

MobileImportResult ImportMobileProject(DmMemTables& t, db::Connection& second, const MobileImportOptions& o)
{
    MobileImportResult res;
    db::MemTable& pj = t.dxProjMob;
    if (pj.storedRowCount() < 1) {
        ShowTrace(Error(QStringLiteral("No project was received")));
        return res;
    }
    const QVariant projectId = val(pj, 0, "PROJECT_ID");
    const QString language = val(pj, 0, "LANGUAGE").toString();
    // A new project is built under a temporary name and listed only when
    // whole; the note lets the next start clear what a killed receive left.
    PendingProject made;
    std::optional<WorkRecord> record;
    NewProjectDetails details;
    StartWait();
    try {
        if (o.target > 0) {
            res.projectId = o.target;
            WorkNote note;
            note.kind = QStringLiteral("sync");
            note.subject = val(pj, 0, "PROJECT_NAME").toString();
            note.projectId = o.target;
            // The receive's commit carries it: the next start reads it there.
            note.mark = newWorkMark();
            note.target = o.master->scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, o.target}})
                              .toString();
            record.emplace(note);
            if (!o.openProject) {
                const QString file = o.master->scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"),
                                                      {{{}, o.target}})
                                         .toString();
                if (file.isEmpty() || !QFileInfo(file).isFile())
                    throw Error(QStringLiteral("The project file \"%1\" does not exist").arg(file));
                TdmMain::connectTo(second, file);
            }
        } else {
            // The name is built from numbers only: nothing the client sends
            // reaches the path.
            const QString stem = QStringLiteral("PROJ_%1_%2")
                                     .arg(projectId.toInt())
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-HHmmss")));
            // Two receives within one second get the same stem: the later one
            // takes the first free number after it.
            QString name = stem;
            const QDir folder(o.projectsFolder);
            for (int n = 2; QFileInfo::exists(folder.filePath(name + QStringLiteral(".kldb")))
                            || QFileInfo::exists(folder.filePath(name + QStringLiteral("_files")));
                 ++n)
                name = stem + QLatin1Char('_') + QString::number(n);
            QVariant lang = o.master->scalar(QStringLiteral("SELECT LANG_ID FROM LANG WHERE UPPER(LANG_CODE) = UPPER(?)"),
                                             {{{}, language}});
            details.name = val(pj, 0, "PROJECT_NAME").toString();
            details.notes = val(pj, 0, "DESCRIPTION").toString();
            details.file = QDir(o.projectsFolder).filePath(name + QStringLiteral(".kldb"));
            details.folder = QDir(o.projectsFolder).filePath(name + QStringLiteral("_files"));
            details.langId = lang.isNull() ? 1 : lang.toInt();
            WorkNote note;
            note.kind = QStringLiteral("sync");
            note.subject = details.name;
            note.target = details.name;
            note.finalFile = details.file;
            note.buildFile = pendingBuildFile(details.file);
            note.madeFolder = QFileInfo(details.folder).isDir() ? QString() : details.folder;
            record.emplace(note);
            made = startPendingProject(*o.master, o.templateDir, details, note.buildFile);
            res.created = true;
            TdmMain::connectTo(second, made.buildFile);
        }
    } catch (const std::exception& e) {
        StopWait();
        ShowTrace(e);
        return res;
    }
    db::Connection& c = o.target > 0 && o.openProject ? *o.openProject : second;
    const bool roundTrip = o.target > 0 && !o.desktopId.isEmpty()
                        && val(pj, 0, "SERVER_ID").toString() == o.desktopId
                        && val(pj, 0, "EXTERNAL_ID").toString() == QString::number(o.target);
    try {
        db::Transaction tr(c);
        Writer(t, c, roundTrip, o, res.conflicts).run();
        rememberConflicts(c, o.clientNo, res.conflicts);
        res.conflictText = conflictText(c, res.conflicts);
        const QString mark = record && !res.created ? record->note().mark : QString();
        if (!mark.isEmpty())
            writeWorkMark(c, mark);
        tr.commit();
        if (o.afterCommit)
            o.afterCommit();
        if (!mark.isEmpty()) {
            WorkNote saved = record->note();
            saved.committed = true;
            record->update(saved);
            clearWorkMark(c, mark);
        }
        const int persons = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        if (res.created) {
            second.close();
            res.projectId = finishPendingProject(*o.master, made, persons);
            made = PendingProject();
        } else {
            o.master->exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"),
                           {{{}, persons}, {{}, res.projectId}});
        }
        record.reset();
    } catch (const std::exception& e) {
        record.reset();
        if (res.created) {
            second.close();
            dropPendingProject(made);
            res.projectId = -1;
            res.created = false;
        }
        StopWait();
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return res;
    }
    StopWait();
    res.ok = true;
    return res;
}

} // namespace kl::sync
