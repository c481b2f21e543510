#pragma once

#include "exchange/copy/CopyEngine.h"

#include "common/strings/LocRes.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kl::copy {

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

// A reference value as a key: none for null or blank; `wrongType` set for a
// value that is no key (text that is no number, a fraction).
std::optional<qint64> asKey(const QVariant& v, bool* wrongType);

// The map of a reference book by its DICT_ID (1..11); -1 for any other.
int bookMap(int dictId);

// A name as matches compare it: trimmed and upper-cased.
QString upper(const QVariant& v);

// A step without a caption of its own.
inline constexpr LocRes kNoCaption = LocRes(-1);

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

// What the steps of one copy share: the options, both connections, the
// maps from old to new keys, the source's dates and selection, what could
// not be copied; and the reading, mapping and writing of rows.
class CopyRows {
public:
    explicit CopyRows(const EngineOptions& o) : o_(o), src_(*o.source), tgt_(*o.target) {}

    // Before the first step: the seeded roots mapped to themselves, the
    // source's dates read and the copy's selection made.
    void start();
    // After the last step: the progress told, the problems returned.
    QList<Problem> finish();

    bool merge() const { return o_.variant == Variant::Merge; }
    bool selecting() const { return !merge() && o_.mode != Mode::AllPersons; }
    void step(const char* name, LocRes copyCaption, LocRes mergeCaption, bool advance);
    void tick();
    void checkCancel() const;
    void note(const QString& table, qint64 key, LocRes reason);
    bool hasTable(const QString& t) const { return src_.tableExists(t) && tgt_.tableExists(t); }
    // The columns of `table` both databases have, the key and the skipped ones left out.
    std::unique_ptr<TableCopy> prepare(const QString& table, const QString& key, std::vector<Rule> rules,
                                       const QString& order = QString());
    // A fact type's person column COL_<old> goes to COL_<new> where the target has it.
    void addFactColumns(TableCopy& tc);
    // Prepares the select (in key order unless `order` is given) and the
    // insert for the column lists, also again after they changed.
    void rebuild(TableCopy& tc, const QString& order = QString());
    // A tree table whose PARENT_ID is written by the tree placement.
    std::unique_ptr<TableCopy> prepareTree(const QString& table, const QString& key, std::vector<Rule> rules);
    // Reads the current row of tc.select (column 0 is the key).
    std::vector<QVariant> readRow(const TableCopy& tc, qint64* key) const;
    // Applies the rules (references through the maps, dates copied).
    void applyRules(const TableCopy& tc, std::vector<QVariant>& row, qint64 key);
    qint64 insert(TableCopy& tc, const std::vector<QVariant>& row);
    // The key a reference value holds: none for null, blank or not above 0,
    // and (noted) for a value that is no key.
    std::optional<qint64> referencedKey(const QVariant& value, const QString& table, qint64 key);
    // A reference through a map: null when absent, when the row was left out,
    // and (noted) when it names no row or is no key.
    QVariant ref(int map, const QVariant& value, const QString& table, qint64 key, bool noteMissing);
    // Each date reference gets its own DATES row.
    QVariant copyDate(const QVariant& value, const QString& table, qint64 key);
    void loadDates();
    // A copy's selection: which family lines and persons are taken.
    void selectPersons();
    // Rows of a small target table, for matching: text key -> target key.
    QHash<QString, qint64> targetIndex(const QString& sql);
    // A child table walked once in key order: rows whose owner (`ownerColumn`
    // through its map) was not copied are left out; an owner that names no
    // row is noted. `filter` may drop a row; `resultMap` records new keys.
    void children(const QString& table, const QString& key, std::vector<Rule> rules, const char* ownerColumn,
                  int resultMap = -1, const std::function<bool(std::vector<QVariant>&, qint64)>& filter = {});
    // The source's custom fields: their kind and dictionary.
    void readFieldKinds();
    // A number that holds the key of a place, a date or a reference-book row.
    QVariant mapNumber(const QString& kind, int dictId, const QVariant& value, const QString& table, qint64 key);
    void plainTable(const QString& table, const QString& key, std::vector<Rule> rules, int map);
    // Each row of tc's select in key order; `counted` rows advance the
    // progress, the others only check for a cancel.
    void eachRow(TableCopy& tc, bool counted, const std::function<void(std::vector<QVariant>& row, qint64 key)>& each);
    // The rows of tc that `keep` takes (every row without it), their rules
    // applied, then `adjust`ed, inserted and their new keys put in `map`; the
    // rows left out are skipped in `map` (-1: no map).
    void copyRows(TableCopy& tc, int map, bool counted, const std::function<bool(std::vector<QVariant>&, qint64)>& keep = {},
                  const std::function<void(std::vector<QVariant>&, qint64)>& adjust = {});
    static std::vector<Rule> citationRules(const char* owner, int ownerMap);
    // Whether a person reference names a person of this copy.
    bool personTaken(const QVariant& v) const;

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
    QList<Problem> problems_;
};

} // namespace kl::copy
