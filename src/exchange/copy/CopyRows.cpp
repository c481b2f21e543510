/*
 * Copies rows table by table from a source to a target connection, giving each row a new key and
 * rewriting its references to match. prepare pairs the columns of both databases; copyRows then
 * reads each row, lets a filter drop it, applies the rules, inserts it and records old and new key
 * in maps_. References resolve through those maps, so a table must be copied after the ones it
 * refers to. start must run before the first step, because it fills the roots, the dates and the
 * selection. Values that can't be carried over end up in problems_, while a cancel leaves by
 * exception.
 */
#include "exchange/copy/CopyRows.h"

#include "common/strings/UIStrings.h"
#include "database/schema/FactColumns.h"
#include "platform/text/Numbers.h"

namespace kl::copy {

std::optional<qint64> asKey(const QVariant& v, bool* wrongType)
{
    *wrongType = false;
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // The round trip through qint64 accepts whole numbers only: 12.0 comes back as 12, while
        // 12.5 is cut to 12, differs and ends as a wrong type.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
    }
    // Some reference columns are text columns (a citation's date and role):
    // a decimal number there is a key, anything else is not.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        const qint64 k = t.toLongLong(&ok);
        if (ok)
            return k;
    }
    *wrongType = true;
    return std::nullopt;
}

int bookMap(int dictId)
{
    // DICT_ID 1 gives BookFirst and 11 gives BookFirst + 10, the last slot before MapCount. The -1
    // must not be used as an index into maps_.
    return dictId >= 1 && dictId <= 11 ? BookFirst + dictId - 1 : -1;
}

QString upper(const QVariant& v)
{
    return v.toString().trimmed().toUpper();
}

void CopyRows::start()
{
    // With key 1 mapped to 1, source rows that refer to the root find the target's own root,
    // although that row is never copied.
    maps_[PlaceMap].keys.insert(1, 1);
    maps_[EvenCatMap].keys.insert(1, 1);
    maps_[AlbumMap].keys.insert(1, 1);
    loadDates();
    selectPersons();
}

QList<Problem> CopyRows::finish()
{
    if (o_.progress)
        o_.progress->flush();
    return problems_;
}

void CopyRows::step(const char* name, LocRes copyCaption, LocRes mergeCaption, bool advance)
{
    checkCancel();
    if (o_.atStep)
        o_.atStep(QString::fromLatin1(name));
    if (o_.progress) {
        const LocRes caption = merge() ? mergeCaption : copyCaption;
        if (caption != kNoCaption)
            o_.progress->caption(GetUIString(caption));
        if (advance)
            o_.progress->advance();
    }
}

void CopyRows::tick()
{
    checkCancel();
    if (o_.progress)
        o_.progress->advance();
}

void CopyRows::checkCancel() const
{
    if (o_.cancel && o_.cancel->load())
        throw Cancelled();
}

void CopyRows::note(const QString& table, qint64 key, LocRes reason)
{
    problems_.append({table, key, GetUIString(reason)});
}

std::unique_ptr<TableCopy> CopyRows::prepare(const QString& table, const QString& key, std::vector<Rule> rules,
                                             const QString& order)
{
    if (!hasTable(table))
        return nullptr;
    auto tc = std::make_unique<TableCopy>();
    tc->table = table;
    tc->key = key;
    QHash<QString, QString> targetByUpper;
    for (const QString& c : tgt_.columns(table))
        targetByUpper.insert(c.toUpper(), c);
    QSet<QString> skipped;
    for (const Rule& r : rules)
        if (r.kind == Skip)
            skipped.insert(QString::fromLatin1(r.column));
    for (const QString& c : src_.columns(table)) {
        // The key column stays out of the insert, so the target assigns its own key, which insert
        // then returns.
        const QString u = c.toUpper();
        // Fact columns of persons are paired by their fact type, never by name.
        if (u == key.toUpper() || skipped.contains(u) || isFactColumnName(u) || !targetByUpper.contains(u))
            continue;
        tc->sourceColumns << c;
        tc->targetColumns << targetByUpper.value(u);
    }
    if (table == QLatin1String("PERS"))
        addFactColumns(*tc);
    for (const Rule& r : rules) {
        if (r.kind == Skip)
            continue;
        // Rules are bound to positions in the column lists, so a rule whose column either database
        // lacks drops out silently. The lookup is case-sensitive and uses the target's spelling.
        const int i = static_cast<int>(tc->targetColumns.indexOf(QString::fromLatin1(r.column)));
        if (i >= 0)
            tc->rules.emplace_back(i, r);
    }
    rebuild(*tc, order);
    return tc;
}

void CopyRows::addFactColumns(TableCopy& tc)
{
    for (const QString& c : src_.columns(QStringLiteral("PERS"))) {
        if (!isFactColumnName(c))
            continue;
        // With fact type 12 mapped to 40, COL_12 is read and COL_40 written, so FactTypeMap must
        // be filled before PERS is prepared. A type without a mapping or a target column is passed
        // over without a note.
        const qint64 old = c.mid(4).toLongLong();
        const auto it = maps_[FactTypeMap].keys.constFind(old);
        if (it == maps_[FactTypeMap].keys.constEnd())
            continue;
        const QString to = QStringLiteral("COL_%1").arg(*it);
        if (!tgt_.columnExists(QStringLiteral("PERS"), to))
            continue;
        tc.sourceColumns << c;
        tc.targetColumns << to;
    }
}

void CopyRows::rebuild(TableCopy& tc, const QString& order)
{
    // The key is selected first, so sourceColumns[i] is result column i + 1; readRow counts on
    // this offset.
    QStringList sel{db::quoteIdent(tc.key)};
    QStringList ins;
    QStringList marks;
    for (int i = 0; i < tc.sourceColumns.size(); ++i) {
        sel << db::quoteIdent(tc.sourceColumns[i]);
        ins << db::quoteIdent(tc.targetColumns[i]);
        marks << QStringLiteral("?");
    }
    tc.select = src_.prepare(QStringLiteral("SELECT ") + sel.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                             + db::quoteIdent(tc.table) + QStringLiteral(" ORDER BY ")
                             + (order.isEmpty() ? db::quoteIdent(tc.key) : order));
    // Even without shared columns a row has to be written, so that its new key exists for
    // references; an empty column list would not be valid SQL.
    if (ins.isEmpty())
        tc.insert = tgt_.prepare(QStringLiteral("INSERT INTO ") + db::quoteIdent(tc.table) + QStringLiteral(" DEFAULT VALUES"));
    else
        tc.insert = tgt_.prepare(QStringLiteral("INSERT INTO ") + db::quoteIdent(tc.table) + QStringLiteral(" (")
                                 + ins.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                 + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
}

std::unique_ptr<TableCopy> CopyRows::prepareTree(const QString& table, const QString& key, std::vector<Rule> rules)
{
    // Pairing must leave PARENT_ID out, because it is put back at the front below, where its index
    // is sure to be 0 when both databases have it.
    rules.push_back({"PARENT_ID", Skip});
    auto tc = prepare(table, key, rules);
    if (!tc)
        return nullptr;
    if (!src_.columnExists(table, QStringLiteral("PARENT_ID")) || !tgt_.columnExists(table, QStringLiteral("PARENT_ID")))
        return tc;
    tc->sourceColumns.prepend(QStringLiteral("PARENT_ID"));
    tc->targetColumns.prepend(QStringLiteral("PARENT_ID"));
    // The prepended column moves the others one place to the right, so a rule at position 2 now
    // belongs at 3; unshifted, it would rewrite the wrong column. The statements are rebuilt
    // because they still hold the old column list.
    for (auto& [i, r] : tc->rules)
        ++i;
    rebuild(*tc);
    return tc;
}

std::vector<QVariant> CopyRows::readRow(const TableCopy& tc, qint64* key) const
{
    *key = tc.select->int64(0);
    std::vector<QVariant> row(tc.sourceColumns.size());
    for (int i = 0; i < static_cast<int>(row.size()); ++i)
        row[i] = tc.select->value(i + 1);
    return row;
}

void CopyRows::applyRules(const TableCopy& tc, std::vector<QVariant>& row, qint64 key)
{
    // A Date rule inserts a DATES row right here, so the rules should be applied only to rows that
    // will be written.
    for (const auto& [i, r] : tc.rules) {
        switch (r.kind) {
        case Ref:
        case QuietRef:
            row[i] = ref(r.map, row[i], tc.table, key, r.kind == Ref);
            break;
        case Date:
            row[i] = copyDate(row[i], tc.table, key);
            break;
        case Null:
            row[i] = QVariant();
            break;
        case Skip:
            break;
        }
    }
}

qint64 CopyRows::insert(TableCopy& tc, const std::vector<QVariant>& row)
{
    tc.insert->reset();
    for (int i = 0; i < static_cast<int>(row.size()); ++i)
        tc.insert->bind(i + 1, row[i]);
    tc.insert->execute();
    // The new key must be read straight after the execute, before another insert on this
    // connection, such as a copied date, replaces it.
    return tgt_.lastInsertId();
}

std::optional<qint64> CopyRows::referencedKey(const QVariant& value, const QString& table, qint64 key)
{
    bool wrong = false;
    const std::optional<qint64> k = asKey(value, &wrong);
    if (wrong)
        note(table, key, sCopyBadValue);
    if (wrong || !k || *k <= 0)
        return std::nullopt;
    return k;
}

QVariant CopyRows::ref(int map, const QVariant& value, const QString& table, qint64 key, bool noteMissing)
{
    const std::optional<qint64> k = referencedKey(value, table, key);
    if (!k)
        return {};
    const KeyMap& m = maps_[map];
    const auto it = m.keys.constFind(*k);
    if (it != m.keys.constEnd())
        return *it;
    // A key in skipped was left out on purpose and stays silent; under QuietRef an unknown key
    // does too. A value that is no key has already been noted by referencedKey in either case.
    if (noteMissing && !m.skipped.contains(*k))
        note(table, key, sCopyBadRef);
    return {};
}

QVariant CopyRows::copyDate(const QVariant& value, const QString& table, qint64 key)
{
    const std::optional<qint64> k = referencedKey(value, table, key);
    if (!k)
        return {};
    const auto it = dates_.constFind(*k);
    if (it == dates_.constEnd()) {
        note(table, key, sCopyBadRef);
        return {};
    }
    // dateCopy_ can't be null here: dates_ is filled only after its prepare succeeded, so without
    // it the lookup above has already failed.
    return insert(*dateCopy_, *it);
}

void CopyRows::loadDates()
{
    dateCopy_ = prepare(QStringLiteral("DATES"), QStringLiteral("DATE_ID"), {});
    if (!dateCopy_)
        return;
    // The whole table is held in memory so that dates can be found by key in any order; each is
    // inserted only when a copied row refers to it.
    eachRow(*dateCopy_, false, [this](std::vector<QVariant>& row, qint64 key) { dates_.insert(key, std::move(row)); });
}

void CopyRows::selectPersons()
{
    if (!selecting())
        return;
    db::Statement st(src_, QStringLiteral("SELECT PERS_ID, DYNASTY_ID FROM PERS"));
    while (st.step()) {
        const qint64 pers = st.int64(0);
        const qint64 line = st.isNull(1) ? 0 : st.int64(1);
        const bool taken = o_.mode == Mode::Lines ? line > 0 && o_.lines.contains(line) : o_.persons.contains(pers);
        if (taken)
            takenPersons_.insert(pers);
        if (o_.mode == Mode::Persons && taken && line > 0)
            takenLines_.insert(line);
    }
    if (o_.mode == Mode::Lines)
        takenLines_ = o_.lines;
}

QHash<QString, qint64> CopyRows::targetIndex(const QString& sql)
{
    QHash<QString, qint64> index;
    db::Statement st(tgt_, sql);
    while (st.step()) {
        const QString k = st.text(1).trimmed().toUpper();
        // The first row wins when several share a text, and blank texts are left out so that they
        // match nothing.
        if (!k.isEmpty() && !index.contains(k))
            index.insert(k, st.int64(0));
    }
    return index;
}

void CopyRows::children(const QString& table, const QString& key, std::vector<Rule> rules, const char* ownerColumn,
                        int resultMap, const std::function<bool(std::vector<QVariant>&, qint64)>& filter)
{
    auto tc = prepare(table, key, rules);
    if (!tc)
        return;
    const int owner = tc->index(ownerColumn);
    int ownerMap = -1;
    for (const Rule& r : rules)
        if (QLatin1String(r.column) == QLatin1String(ownerColumn))
            ownerMap = r.map;
    copyRows(*tc, resultMap, false, [&](std::vector<QVariant>& row, qint64 k) {
        if (owner >= 0 && ownerMap >= 0) {
            bool wrong = false;
            // This filter runs before the rules, so the row still holds the source key. Owner 8 in
            // keys lets the row go on, 8 in skipped drops it silently, and an unknown 8 or a null
            // owner drops it with a note.
            const std::optional<qint64> o = asKey(row[owner], &wrong);
            const KeyMap& m = maps_[ownerMap];
            if (!o || !m.keys.contains(*o)) {
                // An owner left out on purpose takes its rows along in silence.
                if (!o || !m.skipped.contains(*o))
                    note(table, k, sCopyBadRef);
                return false;
            }
        }
        return !filter || filter(row, k);
    });
}

void CopyRows::readFieldKinds()
{
    if (!src_.tableExists(QStringLiteral("EVEN_TYPE_FIELD")))
        return;
    const bool hasDict = src_.columnExists(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("DICT_ID"));
    // A literal NULL stands in for a missing DICT_ID, so the loop reads three columns either way;
    // it becomes dictionary 0, for which bookMap gives -1.
    db::Statement st(src_, hasDict ? QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, DICT_ID FROM EVEN_TYPE_FIELD")
                                   : QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, NULL FROM EVEN_TYPE_FIELD"));
    while (st.step()) {
        bool wrong = false;
        fieldKinds_.insert(st.int64(0), {st.text(1).trimmed().toUpper(),
                                         static_cast<int>(asKey(st.value(2), &wrong).value_or(0))});
    }
}

QVariant CopyRows::mapNumber(const QString& kind, int dictId, const QVariant& value, const QString& table, qint64 key)
{
    if (value.isNull())
        return value;
    // The map stays -1 for a date, which goes through dates_, and for a DICT outside 1 to 11,
    // which is noted below. Values of other kinds return unchanged.
    int map = -1;
    if (kind == QLatin1String("PLACE"))
        map = PlaceMap;
    else if (kind == QLatin1String("DICT"))
        map = bookMap(dictId);
    else if (kind != QLatin1String("DATE"))
        return value;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || (map < 0 && kind != QLatin1String("DATE"))) {
        note(table, key, sCopyBadValue);
        return {};
    }
    const qint64 n = text::roundHalfEven(d);
    if (kind == QLatin1String("DATE")) {
        if (n <= 0 || !dates_.contains(n)) {
            note(table, key, sCopyBadValue);
            return {};
        }
        return insert(*dateCopy_, dates_.value(n));
    }
    const auto it = maps_[map].keys.constFind(n);
    if (it == maps_[map].keys.constEnd()) {
        note(table, key, sCopyBadValue);
        return {};
    }
    return *it;
}

void CopyRows::plainTable(const QString& table, const QString& key, std::vector<Rule> rules, int map)
{
    if (auto tc = prepare(table, key, rules))
        copyRows(*tc, map, false);
}

void CopyRows::eachRow(TableCopy& tc, bool counted, const std::function<void(std::vector<QVariant>&, qint64)>& each)
{
    while (tc.select->step()) {
        if (counted)
            tick();
        else
            checkCancel();
        qint64 key = 0;
        std::vector<QVariant> row = readRow(tc, &key);
        each(row, key);
    }
}

void CopyRows::copyRows(TableCopy& tc, int map, bool counted, const std::function<bool(std::vector<QVariant>&, qint64)>& keep,
                        const std::function<void(std::vector<QVariant>&, qint64)>& adjust)
{
    eachRow(tc, counted, [&](std::vector<QVariant>& row, qint64 key) {
        // The decision falls before the rules, so keep sees source keys and a dropped row leaves
        // no copied dates behind. Its key goes into skipped, which keeps later references to it
        // quiet.
        if (keep && !keep(row, key)) {
            if (map >= 0)
                maps_[map].skipped.insert(key);
            return;
        }
        applyRules(tc, row, key);
        // By now the row holds target keys, though key is still the source's; what adjust writes
        // is not mapped again.
        if (adjust)
            adjust(row, key);
        const qint64 id = insert(tc, row);
        if (map >= 0)
            maps_[map].keys.insert(key, id);
    });
}

// One list can serve tables with differing columns, because prepare drops the rules for columns a
// table lacks.
std::vector<Rule> CopyRows::citationRules(const char* owner, int ownerMap)
{
    return {{owner, Ref, ownerMap},         {"SOUR_ID", Ref, SourMap},          {"SOUR_DATE", Date},
            {"EVENT_TYPE_ID", QuietRef, EvenTypeMap}, {"EVEN_TYPE_ID", QuietRef, EvenTypeMap},
            {"ROLE_ID", QuietRef, EvenTypeMemMap}};
}

bool CopyRows::personTaken(const QVariant& v) const
{
    bool wrong = false;
    const std::optional<qint64> k = asKey(v, &wrong);
    // PersMap gains its entries as persons are copied, so this gives a useful answer only after
    // that step.
    return k && maps_[PersMap].keys.contains(*k);
}

} // namespace kl::copy
