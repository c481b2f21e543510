#include "exchange/copy/CopyEngine.h"

#include "common/strings/UIStrings.h"
#include "database/documents/DocumentFiles.h"
#include "database/schema/FactColumns.h"
#include "database/schema/GedcomLines.h"
#include "exchange/GedcomHeld.h"
#include "platform/core/FolderFile.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Numbers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kl::copy {

void Progress::advance(int steps)
{
    position_ += steps;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (lastReport_ < 0 || now - lastReport_ >= 100)
        flush();
}

void Progress::caption(const QString& text)
{
    caption_ = text;
    flush();
}

void Progress::flush()
{
    lastReport_ = QDateTime::currentMSecsSinceEpoch();
    if (report_)
        report_(position_, maximum_, caption_);
}

const QStringList& requiredTables()
{
    // Tables every project has had since its first version; those added by
    // later upgrades are made by the upgrade that runs before the copy.
    static const QStringList tables{QStringLiteral("CONFIG"),    QStringLiteral("PERS"),      QStringLiteral("FAM"),
                                    QStringLiteral("CHILD"),     QStringLiteral("DATES"),     QStringLiteral("PERS_EVEN"),
                                    QStringLiteral("PLACE"),     QStringLiteral("DOC"),       QStringLiteral("EVEN_TYPE"),
                                    QStringLiteral("SOUR"),      QStringLiteral("REPO")};
    return tables;
}

int progressSteps(db::Connection& source)
{
    int total = 8; // fact types, place types, event categories, albums, family lines, repositories, sources, books
    for (const char* table : {"PLACE", "EVEN_TYPE", "DOC", "PERS", "FAM", "CHILD", "PERS_EVEN"}) {
        const QString t = QString::fromLatin1(table);
        if (source.tableExists(t))
            total += source.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::quoteIdent(t)).toInt();
    }
    return total;
}

namespace {

// The maps from old to new keys. A row deliberately left out (a person not
// chosen, a matched place whose children are not copied) is "skipped": a
// reference to it becomes null without a note.
enum MapId {
    FactCatMap, FactTypeMap, FactTypeNew, PlaceTypeMap, PlaceMap, PlaceNew, EvenCatMap, AlbumMap, EvenTypeMap, EvenTypeNew,
    EvenTypeMemMap, EvenTypeFieldMap, DynastyMap, RepoMap, SourMap, DocMap, PersMap, FamMap, NameMap, PersFactMap,
    PersEvenMap, BookFirst, // BookFirst + DICT_ID - 1 for the eleven reference books
    MapCount = BookFirst + 11
};

struct KeyMap {
    QHash<qint64, qint64> keys;
    QSet<qint64> skipped;
};

// What a column of a copied row becomes: a key through a map, a copied date,
// null, or not written at all. Columns without a rule are copied as stored.
enum RuleKind { Ref, QuietRef, Date, Null, Skip };
struct Rule {
    const char* column;
    RuleKind kind;
    int map = -1;
};

std::optional<qint64> asKey(const QVariant& v, bool* wrongType)
{
    *wrongType = false;
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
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

struct Book {
    int dictId;
    const char* table;
    const char* key;
    const char* name;
    const char* scope; // the column that narrows a match: country or parent
};
const std::array<Book, 11> kBooks{{{7, "COUNTRY", "COUNTRY_ID", "COUNTRY_NAME", nullptr},
                                   {3, "BATTLE", "BATTLE_ID", "BATTLE_NAME", "PARENT_ID"},
                                   {1, "REWARD", "REWARD_ID", "REWARD_NAME", "COUNTRY_ID"},
                                   {2, "DESEASE", "DESEASE_ID", "DESEASE_NAME", nullptr},
                                   {4, "CEMETERY", "CEMETERY_ID", "CEMETERY_NAME", nullptr},
                                   {5, "SCHOOL", "SCHOOL_ID", "SCHOOL_NAME", nullptr},
                                   {6, "SPECIALITY", "SPECIALITY_ID", "SPECIALITY_NAME", nullptr},
                                   {8, "CHURCH", "CHURCH_ID", "CHURCH_NAME", nullptr},
                                   {9, "ORG", "ORG_ID", "ORG_NAME", "COUNTRY_ID"},
                                   {10, "MILI_RANK", "MILI_RANK_ID", "MILI_RANK_NAME", "COUNTRY_ID"},
                                   {11, "CHURCH_RANK", "CHURCH_RANK_ID", "RANK_NAME", nullptr}}};

constexpr LocRes kNoCaption = LocRes(-1);

int bookMap(int dictId)
{
    return dictId >= 1 && dictId <= 11 ? BookFirst + dictId - 1 : -1;
}

QString upper(const QVariant& v)
{
    return v.toString().trimmed().toUpper();
}

// One table's copy: the columns both databases have (target spelling), the
// source select in key order and the prepared insert.
struct TableCopy {
    QString table;
    QString key;
    QStringList sourceColumns;
    QStringList targetColumns;
    std::unique_ptr<db::Statement> select;
    std::unique_ptr<db::Statement> insert;
    std::vector<std::pair<int, Rule>> rules; // by column position
    int index(const char* column) const
    {
        return static_cast<int>(targetColumns.indexOf(QString::fromLatin1(column), 0));
    }
};

class Engine {
public:
    explicit Engine(const EngineOptions& o) : o_(o), src_(*o.source), tgt_(*o.target) {}

    QList<Problem> run()
    {
        maps_[PlaceMap].keys.insert(1, 1);
        maps_[EvenCatMap].keys.insert(1, 1);
        maps_[AlbumMap].keys.insert(1, 1);
        loadDates();
        selectPersons();
        factTypes();
        placeTypes();
        places();
        eventCategories();
        albums();
        eventTypes();
        dynasties();
        repositories();
        sources();
        books();
        documents();
        persons();
        families();
        children();
        events();
        tasks();
        gedcomLines();
        if (o_.progress)
            o_.progress->flush();
        return problems_;
    }

private:
    bool merge() const { return o_.variant == Variant::Merge; }
    bool selecting() const { return !merge() && o_.mode != Mode::AllPersons; }

    void step(const char* name, LocRes copyCaption, LocRes mergeCaption, bool advance)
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
    void tick()
    {
        checkCancel();
        if (o_.progress)
            o_.progress->advance();
    }
    void checkCancel() const
    {
        if (o_.cancel && o_.cancel->load())
            throw Cancelled();
    }

    void note(const QString& table, qint64 key, LocRes reason)
    {
        problems_.append({table, key, GetUIString(reason)});
    }

    bool hasTable(const QString& t) const { return src_.tableExists(t) && tgt_.tableExists(t); }

    // The columns of `table` both databases have, the key and the skipped ones left out.
    std::unique_ptr<TableCopy> prepare(const QString& table, const QString& key, std::vector<Rule> rules,
                                       const QString& order = QString())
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
            const int i = static_cast<int>(tc->targetColumns.indexOf(QString::fromLatin1(r.column)));
            if (i >= 0)
                tc->rules.emplace_back(i, r);
        }
        QStringList sel{db::quoteIdent(key)};
        QStringList ins;
        QStringList marks;
        for (int i = 0; i < tc->sourceColumns.size(); ++i) {
            sel << db::quoteIdent(tc->sourceColumns[i]);
            ins << db::quoteIdent(tc->targetColumns[i]);
            marks << QStringLiteral("?");
        }
        tc->select = src_.prepare(QStringLiteral("SELECT ") + sel.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                  + db::quoteIdent(table) + QStringLiteral(" ORDER BY ")
                                  + (order.isEmpty() ? db::quoteIdent(key) : order));
        if (ins.isEmpty())
            tc->insert = tgt_.prepare(QStringLiteral("INSERT INTO ") + db::quoteIdent(table) + QStringLiteral(" DEFAULT VALUES"));
        else
            tc->insert = tgt_.prepare(QStringLiteral("INSERT INTO ") + db::quoteIdent(table) + QStringLiteral(" (")
                                      + ins.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                      + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
        return tc;
    }

    // A fact type's person column COL_<old> goes to COL_<new> where the target has it.
    void addFactColumns(TableCopy& tc)
    {
        for (const QString& c : src_.columns(QStringLiteral("PERS"))) {
            if (!isFactColumnName(c))
                continue;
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

    // Reads the current row of tc.select (column 0 is the key).
    std::vector<QVariant> readRow(const TableCopy& tc, qint64* key) const
    {
        *key = tc.select->int64(0);
        std::vector<QVariant> row(tc.sourceColumns.size());
        for (int i = 0; i < static_cast<int>(row.size()); ++i)
            row[i] = tc.select->value(i + 1);
        return row;
    }

    // Applies the rules (references through the maps, dates copied).
    void applyRules(const TableCopy& tc, std::vector<QVariant>& row, qint64 key)
    {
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

    qint64 insert(TableCopy& tc, const std::vector<QVariant>& row)
    {
        tc.insert->reset();
        for (int i = 0; i < static_cast<int>(row.size()); ++i)
            tc.insert->bind(i + 1, row[i]);
        tc.insert->execute();
        return tgt_.lastInsertId();
    }

    // A reference through a map: null when absent, when the row was left out,
    // and (noted) when it names no row or is no key.
    QVariant ref(int map, const QVariant& value, const QString& table, qint64 key, bool noteMissing)
    {
        bool wrong = false;
        const std::optional<qint64> k = asKey(value, &wrong);
        if (wrong) {
            note(table, key, sCopyBadValue);
            return {};
        }
        if (!k || *k <= 0)
            return {};
        const KeyMap& m = maps_[map];
        const auto it = m.keys.constFind(*k);
        if (it != m.keys.constEnd())
            return *it;
        if (noteMissing && !m.skipped.contains(*k))
            note(table, key, sCopyBadRef);
        return {};
    }

    // Each date reference gets its own DATES row.
    QVariant copyDate(const QVariant& value, const QString& table, qint64 key)
    {
        bool wrong = false;
        const std::optional<qint64> k = asKey(value, &wrong);
        if (wrong) {
            note(table, key, sCopyBadValue);
            return {};
        }
        if (!k || *k <= 0)
            return {};
        const auto it = dates_.constFind(*k);
        if (it == dates_.constEnd()) {
            note(table, key, sCopyBadRef);
            return {};
        }
        return insert(*dateCopy_, *it);
    }

    void loadDates()
    {
        dateCopy_ = prepare(QStringLiteral("DATES"), QStringLiteral("DATE_ID"), {});
        if (!dateCopy_)
            return;
        while (dateCopy_->select->step()) {
            checkCancel();
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*dateCopy_, &key);
            dates_.insert(key, std::move(row));
        }
    }

    // A copy's selection: which family lines and persons are taken.
    void selectPersons()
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

    // Rows of a small target table, for matching: text key -> target key.
    QHash<QString, qint64> targetIndex(const QString& sql)
    {
        QHash<QString, qint64> index;
        db::Statement st(tgt_, sql);
        while (st.step()) {
            const QString k = st.text(1).trimmed().toUpper();
            if (!k.isEmpty() && !index.contains(k))
                index.insert(k, st.int64(0));
        }
        return index;
    }

    void factTypes()
    {
        step("facttypes", kNoCaption, sMergeFactTypes, true);
        // Categories: matched by name or inserted.
        if (auto cats = prepare(QStringLiteral("FACT_TYPE_CAT"), QStringLiteral("FACT_TYPE_CAT_ID"), {})) {
            const QHash<QString, qint64> byName =
                targetIndex(QStringLiteral("SELECT FACT_TYPE_CAT_ID, FACT_TYPE_CAT_NAME FROM FACT_TYPE_CAT"));
            const int nameCol = cats->index("FACT_TYPE_CAT_NAME");
            while (cats->select->step()) {
                qint64 key = 0;
                std::vector<QVariant> row = readRow(*cats, &key);
                const QString name = nameCol >= 0 ? upper(row[nameCol]) : QString();
                if (!name.isEmpty() && byName.contains(name))
                    maps_[FactCatMap].keys.insert(key, byName.value(name));
                else
                    maps_[FactCatMap].keys.insert(key, insert(*cats, row));
            }
        }
        auto types = prepare(QStringLiteral("FACT_TYPE"), QStringLiteral("FACT_TYPE_ID"),
                             {{"FACT_TYPE_CAT_ID", Ref, FactCatMap}, {"SHOW_IN_TBL", Null}, {"COLUMN_NAME", Null}});
        if (!types)
            return;
        const QHash<QString, qint64> byCode = targetIndex(QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE FROM FACT_TYPE"));
        const QHash<QString, qint64> byName = targetIndex(QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_NAME FROM FACT_TYPE"));
        const int codeCol = types->index("FACT_TYPE_CODE");
        const int nameCol = types->index("FACT_TYPE_NAME");
        const int kindCol = types->index("COLUMN_TYPE");
        const int showCol = types->index("SHOW_IN_TBL");
        db::Statement column(tgt_, QStringLiteral("UPDATE FACT_TYPE SET COLUMN_NAME = ? WHERE FACT_TYPE_ID = ?"));
        while (types->select->step()) {
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*types, &key);
            if (kindCol >= 0)
                factKinds_.insert(key, upper(row[kindCol]));
            const QString code = codeCol >= 0 ? upper(row[codeCol]) : QString();
            const QString name = nameCol >= 0 ? upper(row[nameCol]) : QString();
            const qint64 found = !code.isEmpty() ? byCode.value(code, 0) : byName.value(name, 0);
            if (found > 0) {
                maps_[FactTypeMap].keys.insert(key, found);
                maps_[FactTypeNew].skipped.insert(key);
                continue;
            }
            applyRules(*types, row, key);
            if (showCol >= 0)
                row[showCol] = 0;
            const qint64 id = insert(*types, row);
            column.reset();
            column.bind(1, QStringLiteral("COL_%1").arg(id));
            column.bind(2, id);
            column.execute();
            maps_[FactTypeMap].keys.insert(key, id);
            maps_[FactTypeNew].keys.insert(key, id);
        }
        // List values of the inserted types only.
        children(QStringLiteral("FACT_TYPE_LIST"), QStringLiteral("FACT_TYPE_LIST_ID"),
                 {{"FACT_TYPE_ID", Ref, FactTypeNew}}, "FACT_TYPE_ID");
    }

    void placeTypes()
    {
        step("placetypes", kNoCaption, sMergePlaceTypes, true);
        auto types = prepare(QStringLiteral("PLACE_TYPE"), QStringLiteral("PLACE_TYPE_ID"), {});
        if (!types)
            return;
        const QHash<QString, qint64> byEn = targetIndex(QStringLiteral("SELECT PLACE_TYPE_ID, TYPE_NAME_EN FROM PLACE_TYPE"));
        const QHash<QString, qint64> byName = targetIndex(QStringLiteral("SELECT PLACE_TYPE_ID, TYPE_NAME FROM PLACE_TYPE"));
        const int enCol = types->index("TYPE_NAME_EN");
        const int nameCol = types->index("TYPE_NAME");
        while (types->select->step()) {
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*types, &key);
            const QString en = enCol >= 0 ? upper(row[enCol]) : QString();
            const QString name = nameCol >= 0 ? upper(row[nameCol]) : QString();
            const qint64 found = !en.isEmpty() ? byEn.value(en, 0) : byName.value(name, 0);
            maps_[PlaceTypeMap].keys.insert(key, found > 0 ? found : insert(*types, row));
        }
    }

    // A tree's rows, placed from the top until no row is left: a row whose
    // parent is missing or lies in a cycle goes to the top, noted.
    struct TreeRow {
        qint64 key;
        std::optional<qint64> parent; // none: not a key
        std::vector<QVariant> values;
    };
    struct Tree {
        QString table;
        int map;
        qint64 root;       // the seeded root's key (0: the tree has top-level rows instead)
        int parentCol;
        bool perRowTick = false;
        // Places a row under `parent` (a target key, or 0 for the top level); returns its new key.
        std::function<qint64(TreeRow&, qint64 parent)> place;
    };

    static constexpr qint64 kNoParent = -1;

    void placeTree(TableCopy& tc, Tree& tree)
    {
        std::vector<TreeRow> rows;
        QHash<qint64, std::vector<int>> byParent;
        std::vector<int> tops;
        // Rows beside the root with the "no parent" value (an import's
        // places, the album page's top albums) keep it: they are no orphans.
        std::vector<int> detached;
        while (tc.select->step()) {
            if (tree.perRowTick)
                tick();
            else
                checkCancel();
            TreeRow r;
            r.values = readRow(tc, &r.key);
            bool wrong = false;
            const QVariant pv = tree.parentCol >= 0 ? r.values[tree.parentCol] : QVariant();
            r.parent = asKey(pv, &wrong);
            if (tree.root > 0 && r.key == tree.root)
                continue; // the seeded root is the target's own
            const int idx = static_cast<int>(rows.size());
            if (tree.root == 0 && !wrong && (!r.parent || *r.parent <= 0))
                tops.push_back(idx);
            else if (tree.root > 0 && !wrong && r.parent && *r.parent == kNoParent)
                detached.push_back(idx);
            else if (r.parent && *r.parent > 0)
                byParent[*r.parent].push_back(idx);
            rows.push_back(std::move(r));
        }
        std::vector<bool> placed(rows.size(), false);
        KeyMap& map = maps_[tree.map];
        std::vector<qint64> queue; // source keys whose children may now be placed
        auto placeOne = [&](int idx, qint64 parent) {
            placed[idx] = true;
            map.keys.insert(rows[idx].key, tree.place(rows[idx], parent));
            queue.push_back(rows[idx].key);
        };
        auto drain = [&] {
            while (!queue.empty()) {
                const qint64 k = queue.back();
                queue.pop_back();
                const auto it = byParent.constFind(k);
                if (it == byParent.constEnd())
                    continue;
                const qint64 newParent = map.keys.value(k);
                for (int child : *it)
                    if (!placed[child])
                        placeOne(child, newParent);
            }
        };
        if (tree.root > 0)
            queue.push_back(tree.root);
        for (int idx : tops)
            placeOne(idx, 0);
        for (int idx : detached)
            placeOne(idx, kNoParent);
        drain();
        for (int idx = 0; idx < static_cast<int>(rows.size()); ++idx) {
            if (placed[idx])
                continue;
            note(tree.table, rows[idx].key, sCopyNoParent);
            placeOne(idx, tree.root > 0 ? map.keys.value(tree.root, tree.root) : 0);
            drain();
        }
    }

    QHash<QString, qint64> treeIndex(const QString& sql, int keyParts)
    {
        QHash<QString, qint64> index;
        db::Statement st(tgt_, sql);
        while (st.step()) {
            QStringList parts;
            for (int i = 1; i <= keyParts; ++i)
                parts << (i == 2 ? st.text(i).trimmed().toUpper() : QString::number(st.isNull(i) ? 0 : st.int64(i)));
            const QString k = parts.join(QLatin1Char('\x1f'));
            if (!index.contains(k))
                index.insert(k, st.int64(0));
        }
        return index;
    }

    static QString treeKey(qint64 parent, const QVariant& name, std::optional<qint64> third = std::nullopt)
    {
        QString k = QString::number(parent) + QLatin1Char('\x1f') + upper(name);
        if (third)
            k += QLatin1Char('\x1f') + QString::number(*third);
        return k;
    }

    void places()
    {
        step("places", sCopyMsg4, sProcessMerge6, false);
        auto tc = prepareTree(QStringLiteral("PLACE"), QStringLiteral("PLACE_ID"), {{"PLACE_TYPE_ID", Ref, PlaceTypeMap}});
        if (!tc)
            return;
        maps_[PlaceNew].skipped.insert(1);
        const QHash<QString, qint64> existing =
            treeIndex(QStringLiteral("SELECT PLACE_ID, PARENT_ID, LONG_NAME, PLACE_TYPE_ID FROM PLACE"), 3);
        const int nameCol = tc->index("LONG_NAME");
        const int latCol = tc->index("LATITUDE");
        const int lonCol = tc->index("LONGITUDE");
        const int typeCol = tc->index("PLACE_TYPE_ID");
        Tree tree{QStringLiteral("PLACE"), PlaceMap, 1, 0, true, {}};
        tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
            applyRules(*tc, r.values, r.key);
            bool wrong = false;
            const std::optional<qint64> type = typeCol >= 0 ? asKey(r.values[typeCol], &wrong) : std::nullopt;
            const QString k = treeKey(parent, nameCol >= 0 ? r.values[nameCol] : QVariant(), type.value_or(0));
            const auto found = existing.constFind(k);
            if (found != existing.constEnd()) {
                maps_[PlaceNew].skipped.insert(r.key);
                return *found;
            }
            r.values[0] = parent;
            for (int c : {latCol, lonCol}) {
                if (c < 0)
                    continue;
                bool ok = false;
                const double v = r.values[c].toDouble(&ok);
                if (!r.values[c].isNull() && !ok)
                    note(tc->table, r.key, sCopyBadValue);
                r.values[c] = ok && v != 0 ? QVariant(v) : QVariant();
            }
            const qint64 id = insert(*tc, r.values);
            maps_[PlaceNew].keys.insert(r.key, id);
            return id;
        };
        placeTree(*tc, tree);
        children(QStringLiteral("PLACE_HIST"), QStringLiteral("PLACE_HIST_ID"), {{"PLACE_ID", Ref, PlaceNew}}, "PLACE_ID");
        children(QStringLiteral("PLACE_NAME"), QStringLiteral("PLACE_NAME_ID"), {{"PLACE_ID", Ref, PlaceNew}}, "PLACE_ID");
    }

    // Prepares the select and insert again after the column lists changed.
    void rebuild(TableCopy& tc)
    {
        QStringList sel{db::quoteIdent(tc.key)};
        QStringList ins;
        QStringList marks;
        for (int i = 0; i < tc.sourceColumns.size(); ++i) {
            sel << db::quoteIdent(tc.sourceColumns[i]);
            ins << db::quoteIdent(tc.targetColumns[i]);
            marks << QStringLiteral("?");
        }
        tc.select = src_.prepare(QStringLiteral("SELECT ") + sel.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                 + db::quoteIdent(tc.table) + QStringLiteral(" ORDER BY ") + db::quoteIdent(tc.key));
        tc.insert = tgt_.prepare(QStringLiteral("INSERT INTO ") + db::quoteIdent(tc.table) + QStringLiteral(" (")
                                 + ins.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                 + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
    }

    // A tree table whose PARENT_ID is written by the tree placement.
    std::unique_ptr<TableCopy> prepareTree(const QString& table, const QString& key, std::vector<Rule> rules)
    {
        rules.push_back({"PARENT_ID", Skip});
        auto tc = prepare(table, key, rules);
        if (!tc)
            return nullptr;
        if (!src_.columnExists(table, QStringLiteral("PARENT_ID")) || !tgt_.columnExists(table, QStringLiteral("PARENT_ID")))
            return tc;
        tc->sourceColumns.prepend(QStringLiteral("PARENT_ID"));
        tc->targetColumns.prepend(QStringLiteral("PARENT_ID"));
        for (auto& [i, r] : tc->rules)
            ++i;
        rebuild(*tc);
        return tc;
    }

    void eventCategories()
    {
        step("categories", kNoCaption, sMergeEventCategories, true);
        auto tc = prepareTree(QStringLiteral("EVEN_CAT"), QStringLiteral("EVEN_CAT_ID"), {});
        if (!tc)
            return;
        const QHash<QString, qint64> existing =
            treeIndex(QStringLiteral("SELECT EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME FROM EVEN_CAT"), 2);
        const int nameCol = tc->index("EVEN_CAT_NAME");
        Tree tree{QStringLiteral("EVEN_CAT"), EvenCatMap, 1, 0, false, {}};
        tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
            const auto found = existing.constFind(treeKey(parent, nameCol >= 0 ? r.values[nameCol] : QVariant()));
            if (found != existing.constEnd())
                return *found;
            r.values[0] = parent;
            return insert(*tc, r.values);
        };
        placeTree(*tc, tree);
    }

    void albums()
    {
        step("albums", kNoCaption, sMergeAlbums, true);
        auto tc = prepareTree(QStringLiteral("ALBUM"), QStringLiteral("ALBUM_ID"), {});
        if (!tc)
            return;
        Tree tree{QStringLiteral("ALBUM"), AlbumMap, 1, 0, false, {}};
        tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
            r.values[0] = parent;
            return insert(*tc, r.values);
        };
        placeTree(*tc, tree);
    }

    // A child table walked once in key order: rows whose owner (`ownerColumn`
    // through its map) was not copied are left out; an owner that names no
    // row is noted. `filter` may drop a row; `resultMap` records new keys.
    void children(const QString& table, const QString& key, std::vector<Rule> rules, const char* ownerColumn,
                  int resultMap = -1, const std::function<bool(std::vector<QVariant>&, qint64)>& filter = {})
    {
        auto tc = prepare(table, key, rules);
        if (!tc)
            return;
        const int owner = tc->index(ownerColumn);
        int ownerMap = -1;
        for (const Rule& r : rules)
            if (QLatin1String(r.column) == QLatin1String(ownerColumn))
                ownerMap = r.map;
        while (tc->select->step()) {
            checkCancel();
            qint64 k = 0;
            std::vector<QVariant> row = readRow(*tc, &k);
            if (owner >= 0 && ownerMap >= 0) {
                bool wrong = false;
                const std::optional<qint64> o = asKey(row[owner], &wrong);
                const KeyMap& m = maps_[ownerMap];
                if (!o || !m.keys.contains(*o)) {
                    if (!o || !m.skipped.contains(*o)) {
                        if (resultMap >= 0)
                            maps_[resultMap].skipped.insert(k);
                        note(table, k, sCopyBadRef);
                    } else if (resultMap >= 0) {
                        maps_[resultMap].skipped.insert(k);
                    }
                    continue;
                }
            }
            if (filter && !filter(row, k)) {
                if (resultMap >= 0)
                    maps_[resultMap].skipped.insert(k);
                continue;
            }
            applyRules(*tc, row, k);
            const qint64 id = insert(*tc, row);
            if (resultMap >= 0)
                maps_[resultMap].keys.insert(k, id);
        }
    }

    void eventTypes()
    {
        step("eventtypes", kNoCaption, sMergeEventTypes, false);
        auto tc = prepare(QStringLiteral("EVEN_TYPE"), QStringLiteral("EVEN_TYPE_ID"), {{"EVEN_CAT_ID", Ref, EvenCatMap}});
        if (!tc)
            return;
        // The target's own system types, roles and fields, by key.
        QSet<qint64> systemTypes;
        {
            db::Statement st(tgt_, QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE SYSTEM <> 0"));
            while (st.step())
                systemTypes.insert(st.int64(0));
        }
        QHash<qint64, std::pair<qint64, bool>> targetRoles; // key -> type, system
        if (hasTable(QStringLiteral("EVEN_TYPE_MEM"))) {
            db::Statement st(tgt_, QStringLiteral("SELECT EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, IS_SYSTEM FROM EVEN_TYPE_MEM"));
            while (st.step())
                targetRoles.insert(st.int64(0), {st.int64(1), st.int64(2) != 0});
        }
        QHash<qint64, qint64> targetFields; // key -> type
        if (hasTable(QStringLiteral("EVEN_TYPE_FIELD"))) {
            db::Statement st(tgt_, QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID FROM EVEN_TYPE_FIELD"));
            while (st.step())
                targetFields.insert(st.int64(0), st.int64(1));
        }
        const int systemCol = tc->index("SYSTEM");
        while (tc->select->step()) {
            tick();
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*tc, &key);
            const bool system = systemCol >= 0 && row[systemCol].toLongLong() != 0;
            if (system && systemTypes.contains(key)) {
                maps_[EvenTypeMap].keys.insert(key, key);
                maps_[EvenTypeNew].skipped.insert(key);
                continue;
            }
            applyRules(*tc, row, key);
            if (systemCol >= 0)
                row[systemCol] = 0;
            const qint64 id = insert(*tc, row);
            maps_[EvenTypeMap].keys.insert(key, id);
            maps_[EvenTypeNew].keys.insert(key, id);
        }
        children(QStringLiteral("EVEN_TYPE_HIST"), QStringLiteral("EVEN_TYPE_HIST_ID"), {{"EVEN_TYPE_ID", Ref, EvenTypeNew}},
                 "EVEN_TYPE_ID");
        // Fields and roles: those of a system type map to the target's row of
        // the same key when it belongs to the same type; the rest are inserted.
        auto sameField = [&](std::vector<QVariant>& row, qint64 k, int typeCol) {
            const qint64 type = row[typeCol].toLongLong();
            if (maps_[EvenTypeNew].skipped.contains(type) && targetFields.value(k, -1) == type) {
                maps_[EvenTypeFieldMap].keys.insert(k, k);
                return false;
            }
            return true;
        };
        readFieldKinds();
        {
            auto ftc = prepare(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("EVEN_TYPE_FIELD_ID"),
                               {{"EVEN_TYPE_ID", Ref, EvenTypeMap}});
            if (ftc) {
                const int typeCol = ftc->index("EVEN_TYPE_ID");
                while (ftc->select->step()) {
                    checkCancel();
                    qint64 k = 0;
                    std::vector<QVariant> row = readRow(*ftc, &k);
                    if (!sameField(row, k, typeCol))
                        continue;
                    applyRules(*ftc, row, k);
                    if (row[typeCol].isNull()) {
                        note(ftc->table, k, sCopyBadRef);
                        continue;
                    }
                    maps_[EvenTypeFieldMap].keys.insert(k, insert(*ftc, row));
                }
            }
        }
        auto rtc = prepare(QStringLiteral("EVEN_TYPE_MEM"), QStringLiteral("EVEN_TYPE_MEM_ID"), {{"EVEN_TYPE_ID", Ref, EvenTypeMap}});
        if (!rtc)
            return;
        const int typeCol = rtc->index("EVEN_TYPE_ID");
        const int sysCol = rtc->index("IS_SYSTEM");
        while (rtc->select->step()) {
            checkCancel();
            qint64 k = 0;
            std::vector<QVariant> row = readRow(*rtc, &k);
            const qint64 type = row[typeCol].toLongLong();
            const bool systemRole = sysCol >= 0 && row[sysCol].toLongLong() != 0;
            if (maps_[EvenTypeNew].skipped.contains(type) && systemRole) {
                const auto t = targetRoles.constFind(k);
                if (t != targetRoles.constEnd() && t->first == type && t->second) {
                    maps_[EvenTypeMemMap].keys.insert(k, k);
                    continue;
                }
            }
            applyRules(*rtc, row, k);
            if (row[typeCol].isNull()) {
                note(rtc->table, k, sCopyBadRef);
                continue;
            }
            maps_[EvenTypeMemMap].keys.insert(k, insert(*rtc, row));
        }
    }

    // The source's custom fields: their kind and dictionary.
    void readFieldKinds()
    {
        if (!src_.tableExists(QStringLiteral("EVEN_TYPE_FIELD")))
            return;
        const bool hasDict = src_.columnExists(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("DICT_ID"));
        db::Statement st(src_, hasDict ? QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, DICT_ID FROM EVEN_TYPE_FIELD")
                                       : QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, NULL FROM EVEN_TYPE_FIELD"));
        while (st.step()) {
            bool wrong = false;
            fieldKinds_.insert(st.int64(0), {st.text(1).trimmed().toUpper(),
                                             static_cast<int>(asKey(st.value(2), &wrong).value_or(0))});
        }
    }

    // A number that holds the key of a place, a date or a reference-book row.
    QVariant mapNumber(const QString& kind, int dictId, const QVariant& value, const QString& table, qint64 key)
    {
        if (value.isNull())
            return value;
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

    void dynasties()
    {
        step("dynasties", sCopyGenus, sMergeDynasties, true);
        auto tc = prepare(QStringLiteral("DYNASTY"), QStringLiteral("DYNASTY_ID"), {});
        if (!tc)
            return;
        while (tc->select->step()) {
            checkCancel();
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*tc, &key);
            if (selecting() && !takenLines_.contains(key)) {
                maps_[DynastyMap].skipped.insert(key);
                continue;
            }
            maps_[DynastyMap].keys.insert(key, insert(*tc, row));
        }
        children(QStringLiteral("DYNA_HIST"), QStringLiteral("DYNA_HIST_ID"), {{"DYNA_ID", Ref, DynastyMap}}, "DYNA_ID");
    }

    void plainTable(const QString& table, const QString& key, std::vector<Rule> rules, int map)
    {
        auto tc = prepare(table, key, rules);
        if (!tc)
            return;
        while (tc->select->step()) {
            checkCancel();
            qint64 k = 0;
            std::vector<QVariant> row = readRow(*tc, &k);
            applyRules(*tc, row, k);
            const qint64 id = insert(*tc, row);
            if (map >= 0)
                maps_[map].keys.insert(k, id);
        }
    }

    void repositories()
    {
        step("repositories", sCopyArchives, sProcessMerge11, true);
        plainTable(QStringLiteral("REPO"), QStringLiteral("REPO_ID"), {}, RepoMap);
        children(QStringLiteral("REPO_HIST"), QStringLiteral("REPO_HIST_ID"), {{"REPO_ID", Ref, RepoMap}}, "REPO_ID");
    }

    void sources()
    {
        step("sources", sCopyMsg5, sProcessMerge7, true);
        plainTable(QStringLiteral("SOUR"), QStringLiteral("SOUR_ID"), {{"REPO_ID", Ref, RepoMap}}, SourMap);
        children(QStringLiteral("SOUR_HIST"), QStringLiteral("SOUR_HIST_ID"), {{"SOUR_ID", Ref, SourMap}}, "SOUR_ID");
    }

    void books()
    {
        step("books", sCopyMsg7, sProcessMerge12, true);
        for (const Book& b : kBooks) {
            const QString table = QString::fromLatin1(b.table);
            const bool battle = b.dictId == 3;
            std::vector<Rule> rules{{"COUNTRY_ID", Ref, bookMap(7)},
                                    {"PLACE_ID", Ref, PlaceMap},
                                    {"FIRST_DATE_ID", Date},
                                    {"BUILD_DATE_ID", Date}};
            auto tc = battle ? prepareTree(table, QString::fromLatin1(b.key), rules) : prepare(table, QString::fromLatin1(b.key), rules);
            if (!tc)
                continue;
            const int nameCol = tc->index(b.name);
            const int scopeCol = b.scope ? tc->index(b.scope) : -1;
            QHash<QString, qint64> existing;
            {
                const QString scope = b.scope ? db::quoteIdent(QString::fromLatin1(b.scope)) : QStringLiteral("0");
                db::Statement st(tgt_, QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                           .arg(db::quoteIdent(QString::fromLatin1(b.key)), scope,
                                                db::quoteIdent(QString::fromLatin1(b.name)), db::quoteIdent(table)));
                while (st.step()) {
                    bool wrong = false;
                    const qint64 s = std::max<qint64>(0, asKey(st.value(1), &wrong).value_or(0));
                    const QString k = treeKey(s, st.value(2));
                    if (!existing.contains(k))
                        existing.insert(k, st.int64(0));
                }
            }
            const int map = bookMap(b.dictId);
            // A match is looked for before any date of the row is copied.
            auto matchOrInsert = [&](std::vector<QVariant>& row, qint64 key, qint64 scope) -> qint64 {
                const auto found = existing.constFind(treeKey(scope, nameCol >= 0 ? row[nameCol] : QVariant()));
                if (found != existing.constEnd())
                    return *found;
                applyRules(*tc, row, key);
                return insert(*tc, row);
            };
            if (battle) {
                Tree tree{table, map, 0, 0, false, {}};
                tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
                    r.values[0] = parent;
                    return matchOrInsert(r.values, r.key, parent);
                };
                placeTree(*tc, tree);
                continue;
            }
            while (tc->select->step()) {
                checkCancel();
                qint64 key = 0;
                std::vector<QVariant> row = readRow(*tc, &key);
                const qint64 scope =
                    scopeCol >= 0 ? ref(bookMap(7), row[scopeCol], table, key, false).toLongLong() : 0;
                maps_[map].keys.insert(key, matchOrInsert(row, key, scope));
            }
        }
    }

    // The documents folder's names, read once: a name is never probed on disk per document.
    QString freeName(const QString& fileName)
    {
        if (!namesRead_) {
            namesRead_ = true;
            const QDir dir(o_.docFolder);
            for (const QString& n : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                takenNames_.insert(n);
        }
        QString name = documentSafeName(fileName);
        if (takenNames_.contains(name)) {
            const QString ext = documentExtension(name);
            const QString base = documentBaseName(name);
            for (int k = 1;; ++k) {
                name = base + QStringLiteral("(Copy %1)").arg(k) + ext;
                if (!takenNames_.contains(name))
                    break;
            }
        }
        takenNames_.insert(name);
        return name;
    }

    // Copies one document file: only a regular file (no folder, device or
    // pipe), never through a symbolic link, and only from inside the source's
    // documents folder; any other is listed and its row keeps no file.
    QVariant copyFile(const QVariant& path, qint64 key)
    {
        const QString p = path.toString();
        if (p.trimmed().isEmpty())
            return {};
        const QFileInfo fi(p);
        FileRefusal why = FileRefusal::Missing;
        // A documents folder behind a link below the source file's folder leads anywhere.
        if (!sourceWayChecked_) {
            sourceWayChecked_ = true;
            sourceBehindLink_ = !o_.sourceDocFolder.isEmpty()
                                && checkFolderWay(o_.sourceDocFolder, QFileInfo(src_.path()).absolutePath()) == FileRefusal::Link;
        }
        std::unique_ptr<QFile> in;
        if (sourceBehindLink_)
            why = FileRefusal::Link;
        else if (fi.isAbsolute())
            in = openInsideFolder(p, o_.sourceDocFolder, &why);
        if (!in) {
            note(QStringLiteral("DOC"), key,
                 why == FileRefusal::Link      ? sCopyFileLink
                 : why == FileRefusal::Outside ? sCopyFileOutside
                                               : sCopyNoFile);
            return {};
        }
        // Without a folder of its own the target has nowhere to keep the file: a
        // relative or empty one would put it into the program's working folder.
        if (o_.docFolder.trimmed().isEmpty() || !QFileInfo(o_.docFolder).isAbsolute()) {
            note(QStringLiteral("DOC"), key, sCopyNoDocFolder);
            return {};
        }
        QDir().mkpath(o_.docFolder);
        try {
            return copyDocumentFile(tgt_, *in, o_.docFolder, freeName(fi.fileName()));
        } catch (const Error& e) {
            // Too large, no room, a documents folder that is a link: this
            // file is listed with the reason, the rest is copied.
            problems_.append({QStringLiteral("DOC"), key, messageOf(e)});
            return {};
        }
    }

    void documents()
    {
        step("documents", sCopyMsg6, sProcessMerge9, false);
        auto tc = prepare(QStringLiteral("DOC"), QStringLiteral("DOC_ID"),
                          {{"ALBUM_ID", Ref, AlbumMap}, {"PLACE_ID", Ref, PlaceMap}, {"DATE_ID", Date}});
        if (tc) {
            const int pathCol = tc->index("FILE_PATH");
            const int backCol = tc->index("FILE_PATH_BACK");
            while (tc->select->step()) {
                tick();
                qint64 key = 0;
                std::vector<QVariant> row = readRow(*tc, &key);
                applyRules(*tc, row, key);
                if (pathCol >= 0)
                    row[pathCol] = copyFile(row[pathCol], key);
                if (backCol >= 0)
                    row[backCol] = copyFile(row[backCol], key);
                maps_[DocMap].keys.insert(key, insert(*tc, row));
            }
        }
        children(QStringLiteral("DOC_HIST"), QStringLiteral("DOC_HIST_ID"), {{"DOC_ID", Ref, DocMap}}, "DOC_ID");
        children(QStringLiteral("DOC_SOUR"), QStringLiteral("DOC_SOUR_ID"), citationRules("DOC_ID", DocMap), "DOC_ID");
        children(QStringLiteral("DOC_TXT"), QStringLiteral("DOC_TXT_ID"), {{"DOC_ID", Ref, DocMap}}, "DOC_ID");
        children(QStringLiteral("BATTLE_DOC"), QStringLiteral("BATTLE_DOC_ID"),
                 {{"BATTLE_ID", Ref, bookMap(3)}, {"DOC_ID", Ref, DocMap}}, "BATTLE_ID");
        children(QStringLiteral("PLACE_DOC"), QStringLiteral("PLACE_DOC_ID"), {{"PLACE_ID", Ref, PlaceNew}, {"DOC_ID", Ref, DocMap}},
                 "PLACE_ID");
        children(QStringLiteral("PLACE_SOUR"), QStringLiteral("PLACE_SOUR_ID"), citationRules("PLACE_ID", PlaceNew), "PLACE_ID");
    }

    static std::vector<Rule> citationRules(const char* owner, int ownerMap)
    {
        return {{owner, Ref, ownerMap},         {"SOUR_ID", Ref, SourMap},          {"SOUR_DATE", Date},
                {"EVENT_TYPE_ID", QuietRef, EvenTypeMap}, {"EVEN_TYPE_ID", QuietRef, EvenTypeMap},
                {"ROLE_ID", QuietRef, EvenTypeMemMap}};
    }

    void persons()
    {
        step("persons", sCopyMsg1, sProcessMerge1, false);
        auto tc = prepare(QStringLiteral("PERS"), QStringLiteral("PERS_ID"),
                          {{"DYNASTY_ID", Ref, DynastyMap},
                           {"BIRTH_DATE_ID", Date},
                           {"DEAD_DATE_ID", Date},
                           {"BIRTH_PLACE_ID", Ref, PlaceMap},
                           {"DEAD_PLACE_ID", Ref, PlaceMap},
                           {"FAVORITE", Skip}});
        if (!tc)
            return;
        while (tc->select->step()) {
            tick();
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*tc, &key);
            if (selecting() && !takenPersons_.contains(key)) {
                maps_[PersMap].skipped.insert(key);
                continue;
            }
            applyRules(*tc, row, key);
            maps_[PersMap].keys.insert(key, insert(*tc, row));
        }
        const Rule owner{"PERS_ID", Ref, PersMap};
        children(QStringLiteral("PERS_HIST"), QStringLiteral("PERS_HIST_ID"), {owner}, "PERS_ID");
        children(QStringLiteral("PERS_NAME"), QStringLiteral("PERS_NAME_ID"), {owner}, "PERS_ID", NameMap);
        {
            // Facts: a "PLACE" or "DATE" fact's number names a place or a date.
            auto probe = prepare(QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_ID"), {});
            const int typeCol = probe ? probe->index("FACT_TYPE_ID") : -1;
            const int numberCol = probe ? probe->index("VALUE_NUMBER") : -1;
            probe.reset();
            children(QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_ID"),
                     {owner, {"FACT_TYPE_ID", Ref, FactTypeMap}, {"DATE_ID", Date}, {"PLACE_ID", Ref, PlaceMap}}, "PERS_ID",
                     PersFactMap, [&](std::vector<QVariant>& row, qint64 k) {
                         if (typeCol >= 0 && numberCol >= 0) {
                             const QString kind = factKinds_.value(row[typeCol].toLongLong());
                             if (kind == QLatin1String("PLACE") || kind == QLatin1String("DATE"))
                                 row[numberCol] = mapNumber(kind, 0, row[numberCol], QStringLiteral("PERS_FACT"), k);
                         }
                         return true;
                     });
        }
        children(QStringLiteral("PERS_AVAT"), QStringLiteral("PERS_AVAT_ID"), {owner}, "PERS_ID");
        children(QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_SOUR_ID"), citationRules("PERS_ID", PersMap), "PERS_ID");
        children(QStringLiteral("PERS_DOC"), QStringLiteral("PERS_DOC_ID"), {owner, {"DOC_ID", Ref, DocMap}}, "PERS_ID");
        children(QStringLiteral("PERS_FACT_SOUR"), QStringLiteral("PERS_FACT_SOUR_ID"), citationRules("PERS_FACT_ID", PersFactMap),
                 "PERS_FACT_ID");
        children(QStringLiteral("PERS_FACT_DOC"), QStringLiteral("PERS_FACT_DOC_ID"),
                 {{"PERS_FACT_ID", Ref, PersFactMap}, {"DOC_ID", Ref, DocMap}}, "PERS_FACT_ID");
        children(QStringLiteral("PERS_NAME_SOUR"), QStringLiteral("PERS_NAME_SOUR_ID"), citationRules("PERS_NAME_ID", NameMap),
                 "PERS_NAME_ID");
    }

    // Whether a person reference names a person of this copy.
    bool personTaken(const QVariant& v) const
    {
        bool wrong = false;
        const std::optional<qint64> k = asKey(v, &wrong);
        return k && maps_[PersMap].keys.contains(*k);
    }

    // Families and events belong to two persons: in a selected copy a row
    // is taken when either of them is, and the skipped keys are remembered
    // so that the rows hanging off them are skipped too.
    void copyOwnedByPersons(const QString& table, const QString& keyColumn, std::vector<Rule> rules, int map,
                            const char* person1, const char* person2)
    {
        auto tc = prepare(table, keyColumn, std::move(rules));
        if (!tc)
            return;
        const int p1 = tc->index(person1);
        const int p2 = tc->index(person2);
        while (tc->select->step()) {
            tick();
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*tc, &key);
            if (selecting() && !(p1 >= 0 && personTaken(row[p1])) && !(p2 >= 0 && personTaken(row[p2]))) {
                maps_[map].skipped.insert(key);
                continue;
            }
            applyRules(*tc, row, key);
            maps_[map].keys.insert(key, insert(*tc, row));
        }
    }

    void families()
    {
        step("families", sCopyMsg2, sProcessMerge2, false);
        copyOwnedByPersons(QStringLiteral("FAM"), QStringLiteral("FAM_ID"),
                           {{"PERS1_ID", Ref, PersMap},
                            {"PERS2_ID", Ref, PersMap},
                            {"DATE_START_ID", Date},
                            {"DATE_RAZ_ID", Date},
                            {"PLACE_START_ID", Ref, PlaceMap},
                            {"PLACE_RAZ_ID", Ref, PlaceMap},
                            {"FAVORITE", Skip}},
                           FamMap, "PERS1_ID", "PERS2_ID");
        const Rule owner{"FAM_ID", Ref, FamMap};
        children(QStringLiteral("FAM_HIST"), QStringLiteral("FAM_HIST_ID"), {owner}, "FAM_ID");
        children(QStringLiteral("FAM_SOUR"), QStringLiteral("FAM_SOUR_ID"), citationRules("FAM_ID", FamMap), "FAM_ID");
        children(QStringLiteral("FAM_DOC"), QStringLiteral("FAM_DOC_ID"), {owner, {"DOC_ID", Ref, DocMap}}, "FAM_ID");
    }

    void children()
    {
        step("children", sCopyChildren, sProcessMerge3, false);
        auto tc = prepare(QStringLiteral("CHILD"), QStringLiteral("CHILD_ID"),
                          {{"FAM_ID", Ref, FamMap}, {"PERS_ID", Ref, PersMap}, {"TWINS_ID", Null}});
        if (!tc)
            return;
        const int fam = tc->index("FAM_ID");
        const int pers = tc->index("PERS_ID");
        while (tc->select->step()) {
            tick();
            qint64 key = 0;
            std::vector<QVariant> row = readRow(*tc, &key);
            if (selecting()) {
                bool wrong = false;
                const std::optional<qint64> f = fam >= 0 ? asKey(row[fam], &wrong) : std::nullopt;
                if (!f || !maps_[FamMap].keys.contains(*f) || !(pers >= 0 && personTaken(row[pers])))
                    continue;
            }
            applyRules(*tc, row, key);
            insert(*tc, row);
        }
    }

    void events()
    {
        step("events", sCopyMsg3, sProcessMerge4, false);
        copyOwnedByPersons(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"),
                           {{"EVEN_TYPE_ID", Ref, EvenTypeMap},
                            {"PERS_ID", Ref, PersMap},
                            {"PERS_ID2", Ref, PersMap},
                            {"DATE_ID", Date},
                            {"PLACE_ID", Ref, PlaceMap}},
                           PersEvenMap, "PERS_ID", "PERS_ID2");
        const Rule owner{"PERS_EVEN_ID", Ref, PersEvenMap};
        children(QStringLiteral("PERS_EVEN_HIST"), QStringLiteral("PERS_EVEN_HIST_ID"), {owner}, "PERS_EVEN_ID");
        children(QStringLiteral("PERS_EVEN_SOUR"), QStringLiteral("PERS_EVEN_SOUR_ID"), citationRules("PERS_EVEN_ID", PersEvenMap),
                 "PERS_EVEN_ID");
        children(QStringLiteral("PERS_EVEN_DOC"), QStringLiteral("PERS_EVEN_DOC_ID"), {owner, {"DOC_ID", Ref, DocMap}},
                 "PERS_EVEN_ID");
        // Participants: one whose role is gone is dropped, noted.
        {
            auto probe = prepare(QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("PERS_EVEN_MEM_ID"), {});
            const int roleCol = probe ? probe->index("EVEN_TYPE_MEM_ID") : -1;
            probe.reset();
            children(QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("PERS_EVEN_MEM_ID"),
                     {owner, {"EVEN_TYPE_MEM_ID", QuietRef, EvenTypeMemMap}, {"PERS_ID", Ref, PersMap}}, "PERS_EVEN_ID", -1,
                     [&](std::vector<QVariant>& row, qint64 k) {
                         bool wrong = false;
                         const std::optional<qint64> role = roleCol >= 0 ? asKey(row[roleCol], &wrong) : std::nullopt;
                         if (!role || !maps_[EvenTypeMemMap].keys.contains(*role)) {
                             note(QStringLiteral("PERS_EVEN_MEM"), k, sCopyNoRole);
                             return false;
                         }
                         return true;
                     });
        }
        // Custom values: one whose field is gone is dropped; numbers naming a
        // place, a date or a reference-book row follow that row.
        {
            auto probe = prepare(QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_EVEN_VAL_ID"), {});
            const int fieldCol = probe ? probe->index("EVEN_TYPE_FIELD_ID") : -1;
            const int numberCol = probe ? probe->index("VALUE_NUMBER") : -1;
            probe.reset();
            children(QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_EVEN_VAL_ID"),
                     {owner, {"EVEN_TYPE_FIELD_ID", QuietRef, EvenTypeFieldMap}}, "PERS_EVEN_ID", -1,
                     [&](std::vector<QVariant>& row, qint64 k) {
                         bool wrong = false;
                         const std::optional<qint64> field = fieldCol >= 0 ? asKey(row[fieldCol], &wrong) : std::nullopt;
                         if (!field || !maps_[EvenTypeFieldMap].keys.contains(*field)) {
                             note(QStringLiteral("PERS_EVEN_VALUE"), k, sCopyNoField);
                             return false;
                         }
                         if (numberCol >= 0) {
                             const auto kind = fieldKinds_.value(*field);
                             row[numberCol] = mapNumber(kind.first, kind.second, row[numberCol], QStringLiteral("PERS_EVEN_VALUE"), k);
                         }
                         return true;
                     });
        }
    }

    void tasks()
    {
        step("tasks", kNoCaption, kNoCaption, false);
        plainTable(QStringLiteral("TASK"), QStringLiteral("TASK_ID"), {{"PERS_ID", Ref, PersMap}}, -1);
    }

    // The lines kept from imported GEDCOM files go with their records, their
    // pointers naming the copies; a line pointing at a record left out goes.
    void gedcomLines()
    {
        if (!hasTable(QString::fromLatin1(kGedcomLinesTable)))
            return;
        const auto mapOf = [](const QString& kind) {
            return kind == QLatin1String("INDI")   ? PersMap
                   : kind == QLatin1String("FAM")  ? FamMap
                   : kind == QLatin1String("SOUR") ? SourMap
                   : kind == QLatin1String("REPO") ? RepoMap
                   : kind == QLatin1String("OBJE") ? DocMap
                                                   : -1;
        };
        const auto newKey = [&](const QString& kind, qint64 id) -> qint64 {
            const int map = mapOf(kind);
            return map < 0 ? 0 : maps_[map].keys.value(id, 0);
        };
        std::vector<gedcom::HeldLines> rows;
        for (gedcom::HeldLines& r : gedcom::readHeldLines(src_)) {
            checkCancel();
            if (!r.kind.isEmpty()) {
                r.recId = newKey(r.kind, r.recId);
                if (r.recId <= 0)
                    continue;
            }
            r.lines = gedcom::joinHeldLines(gedcom::resolveHeldLines(r.lines, [&](const QString& kind, qint64 id) {
                const qint64 to = newKey(kind, id);
                return to > 0 ? gedcom::heldPointer(kind, to) : QString();
            }));
            if (!r.lines.isEmpty())
                rows.push_back(std::move(r));
        }
        gedcom::insertHeldLines(tgt_, rows);
    }

    const EngineOptions& o_;
    db::Connection& src_;
    db::Connection& tgt_;
    std::array<KeyMap, MapCount> maps_;
    QHash<qint64, std::vector<QVariant>> dates_;
    std::unique_ptr<TableCopy> dateCopy_;
    QHash<qint64, QString> factKinds_;                   // source fact type -> COLUMN_TYPE
    QHash<qint64, std::pair<QString, int>> fieldKinds_; // source field -> FIELD_TYPE, DICT_ID
    QSet<qint64> takenPersons_;
    QSet<qint64> takenLines_;
    QSet<QString> takenNames_;
    bool sourceWayChecked_ = false;
    bool sourceBehindLink_ = false;
    bool namesRead_ = false;
    QList<Problem> problems_;
};

} // namespace

QList<Problem> copyProjectRows(const EngineOptions& options)
{
    if (!options.source || !options.target)
        throw Error(QStringLiteral("copyProjectRows: no connection"));
    Engine engine(options);
    return engine.run();
}

} // namespace kl::copy
