#include "exchange/copy/ReferenceCopy.h"

#include "common/strings/UIStrings.h"
#include "exchange/copy/CopyTree.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <array>

namespace kl::copy {

namespace {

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

} // namespace

void ReferenceCopy::run()
{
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
}

void ReferenceCopy::factTypes()
{
    r_.step("facttypes", kNoCaption, sMergeFactTypes, true);
    // Categories: matched by name or inserted.
    if (auto cats = r_.prepare(QStringLiteral("FACT_TYPE_CAT"), QStringLiteral("FACT_TYPE_CAT_ID"), {})) {
        const QHash<QString, qint64> byName =
            r_.targetIndex(QStringLiteral("SELECT FACT_TYPE_CAT_ID, FACT_TYPE_CAT_NAME FROM FACT_TYPE_CAT"));
        const int nameCol = cats->index("FACT_TYPE_CAT_NAME");
        while (cats->select->step()) {
            qint64 key = 0;
            std::vector<QVariant> row = r_.readRow(*cats, &key);
            const QString name = nameCol >= 0 ? upper(row[nameCol]) : QString();
            if (!name.isEmpty() && byName.contains(name))
                r_.maps_[FactCatMap].keys.insert(key, byName.value(name));
            else
                r_.maps_[FactCatMap].keys.insert(key, r_.insert(*cats, row));
        }
    }
    auto types = r_.prepare(QStringLiteral("FACT_TYPE"), QStringLiteral("FACT_TYPE_ID"),
                            {{"FACT_TYPE_CAT_ID", Ref, FactCatMap}, {"SHOW_IN_TBL", Null}, {"COLUMN_NAME", Null}});
    if (!types)
        return;
    const QHash<QString, qint64> byCode = r_.targetIndex(QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE FROM FACT_TYPE"));
    const QHash<QString, qint64> byName = r_.targetIndex(QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_NAME FROM FACT_TYPE"));
    const int codeCol = types->index("FACT_TYPE_CODE");
    const int nameCol = types->index("FACT_TYPE_NAME");
    const int kindCol = types->index("COLUMN_TYPE");
    const int showCol = types->index("SHOW_IN_TBL");
    db::Statement column(r_.tgt_, QStringLiteral("UPDATE FACT_TYPE SET COLUMN_NAME = ? WHERE FACT_TYPE_ID = ?"));
    while (types->select->step()) {
        qint64 key = 0;
        std::vector<QVariant> row = r_.readRow(*types, &key);
        if (kindCol >= 0)
            r_.factKinds_.insert(key, upper(row[kindCol]));
        const QString code = codeCol >= 0 ? upper(row[codeCol]) : QString();
        const QString name = nameCol >= 0 ? upper(row[nameCol]) : QString();
        const qint64 found = !code.isEmpty() ? byCode.value(code, 0) : byName.value(name, 0);
        if (found > 0) {
            r_.maps_[FactTypeMap].keys.insert(key, found);
            r_.maps_[FactTypeNew].skipped.insert(key);
            continue;
        }
        r_.applyRules(*types, row, key);
        if (showCol >= 0)
            row[showCol] = 0;
        const qint64 id = r_.insert(*types, row);
        column.reset();
        column.bind(1, QStringLiteral("COL_%1").arg(id));
        column.bind(2, id);
        column.execute();
        r_.maps_[FactTypeMap].keys.insert(key, id);
        r_.maps_[FactTypeNew].keys.insert(key, id);
    }
    // List values of the inserted types only.
    r_.children(QStringLiteral("FACT_TYPE_LIST"), QStringLiteral("FACT_TYPE_LIST_ID"),
                {{"FACT_TYPE_ID", Ref, FactTypeNew}}, "FACT_TYPE_ID");
}

void ReferenceCopy::placeTypes()
{
    r_.step("placetypes", kNoCaption, sMergePlaceTypes, true);
    auto types = r_.prepare(QStringLiteral("PLACE_TYPE"), QStringLiteral("PLACE_TYPE_ID"), {});
    if (!types)
        return;
    const QHash<QString, qint64> byEn = r_.targetIndex(QStringLiteral("SELECT PLACE_TYPE_ID, TYPE_NAME_EN FROM PLACE_TYPE"));
    const QHash<QString, qint64> byName = r_.targetIndex(QStringLiteral("SELECT PLACE_TYPE_ID, TYPE_NAME FROM PLACE_TYPE"));
    const int enCol = types->index("TYPE_NAME_EN");
    const int nameCol = types->index("TYPE_NAME");
    while (types->select->step()) {
        qint64 key = 0;
        std::vector<QVariant> row = r_.readRow(*types, &key);
        const QString en = enCol >= 0 ? upper(row[enCol]) : QString();
        const QString name = nameCol >= 0 ? upper(row[nameCol]) : QString();
        const qint64 found = !en.isEmpty() ? byEn.value(en, 0) : byName.value(name, 0);
        r_.maps_[PlaceTypeMap].keys.insert(key, found > 0 ? found : r_.insert(*types, row));
    }
}

void ReferenceCopy::places()
{
    r_.step("places", sCopyMsg4, sProcessMerge6, false);
    auto tc = r_.prepareTree(QStringLiteral("PLACE"), QStringLiteral("PLACE_ID"), {{"PLACE_TYPE_ID", Ref, PlaceTypeMap}});
    if (!tc)
        return;
    r_.maps_[PlaceNew].skipped.insert(1);
    const QHash<QString, qint64> existing =
        treeIndex(r_.tgt_, QStringLiteral("SELECT PLACE_ID, PARENT_ID, LONG_NAME, PLACE_TYPE_ID FROM PLACE"), 3);
    const int nameCol = tc->index("LONG_NAME");
    const int latCol = tc->index("LATITUDE");
    const int lonCol = tc->index("LONGITUDE");
    const int typeCol = tc->index("PLACE_TYPE_ID");
    Tree tree{QStringLiteral("PLACE"), PlaceMap, 1, 0, true, {}};
    tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
        r_.applyRules(*tc, r.values, r.key);
        bool wrong = false;
        const std::optional<qint64> type = typeCol >= 0 ? asKey(r.values[typeCol], &wrong) : std::nullopt;
        const QString k = treeKey(parent, nameCol >= 0 ? r.values[nameCol] : QVariant(), type.value_or(0));
        const auto found = existing.constFind(k);
        if (found != existing.constEnd()) {
            r_.maps_[PlaceNew].skipped.insert(r.key);
            return *found;
        }
        r.values[0] = parent;
        for (int c : {latCol, lonCol}) {
            if (c < 0)
                continue;
            bool ok = false;
            const double v = r.values[c].toDouble(&ok);
            if (!r.values[c].isNull() && !ok)
                r_.note(tc->table, r.key, sCopyBadValue);
            r.values[c] = ok && v != 0 ? QVariant(v) : QVariant();
        }
        const qint64 id = r_.insert(*tc, r.values);
        r_.maps_[PlaceNew].keys.insert(r.key, id);
        return id;
    };
    placeTree(r_, *tc, tree);
    r_.children(QStringLiteral("PLACE_HIST"), QStringLiteral("PLACE_HIST_ID"), {{"PLACE_ID", Ref, PlaceNew}}, "PLACE_ID");
    r_.children(QStringLiteral("PLACE_NAME"), QStringLiteral("PLACE_NAME_ID"), {{"PLACE_ID", Ref, PlaceNew}}, "PLACE_ID");
}

void ReferenceCopy::eventCategories()
{
    r_.step("categories", kNoCaption, sMergeEventCategories, true);
    auto tc = r_.prepareTree(QStringLiteral("EVEN_CAT"), QStringLiteral("EVEN_CAT_ID"), {});
    if (!tc)
        return;
    const QHash<QString, qint64> existing =
        treeIndex(r_.tgt_, QStringLiteral("SELECT EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME FROM EVEN_CAT"), 2);
    const int nameCol = tc->index("EVEN_CAT_NAME");
    Tree tree{QStringLiteral("EVEN_CAT"), EvenCatMap, 1, 0, false, {}};
    tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
        const auto found = existing.constFind(treeKey(parent, nameCol >= 0 ? r.values[nameCol] : QVariant()));
        if (found != existing.constEnd())
            return *found;
        r.values[0] = parent;
        return r_.insert(*tc, r.values);
    };
    placeTree(r_, *tc, tree);
}

void ReferenceCopy::albums()
{
    r_.step("albums", kNoCaption, sMergeAlbums, true);
    auto tc = r_.prepareTree(QStringLiteral("ALBUM"), QStringLiteral("ALBUM_ID"), {});
    if (!tc)
        return;
    Tree tree{QStringLiteral("ALBUM"), AlbumMap, 1, 0, false, {}};
    tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
        r.values[0] = parent;
        return r_.insert(*tc, r.values);
    };
    placeTree(r_, *tc, tree);
}

void ReferenceCopy::eventTypes()
{
    r_.step("eventtypes", kNoCaption, sMergeEventTypes, false);
    auto tc = r_.prepare(QStringLiteral("EVEN_TYPE"), QStringLiteral("EVEN_TYPE_ID"), {{"EVEN_CAT_ID", Ref, EvenCatMap}});
    if (!tc)
        return;
    // The target's own system types, roles and fields, by key.
    QSet<qint64> systemTypes;
    {
        db::Statement st(r_.tgt_, QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE SYSTEM <> 0"));
        while (st.step())
            systemTypes.insert(st.int64(0));
    }
    QHash<qint64, std::pair<qint64, bool>> targetRoles; // key -> type, system
    if (r_.hasTable(QStringLiteral("EVEN_TYPE_MEM"))) {
        db::Statement st(r_.tgt_, QStringLiteral("SELECT EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, IS_SYSTEM FROM EVEN_TYPE_MEM"));
        while (st.step())
            targetRoles.insert(st.int64(0), {st.int64(1), st.int64(2) != 0});
    }
    QHash<qint64, qint64> targetFields; // key -> type
    if (r_.hasTable(QStringLiteral("EVEN_TYPE_FIELD"))) {
        db::Statement st(r_.tgt_, QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID FROM EVEN_TYPE_FIELD"));
        while (st.step())
            targetFields.insert(st.int64(0), st.int64(1));
    }
    const int systemCol = tc->index("SYSTEM");
    while (tc->select->step()) {
        r_.tick();
        qint64 key = 0;
        std::vector<QVariant> row = r_.readRow(*tc, &key);
        const bool system = systemCol >= 0 && row[systemCol].toLongLong() != 0;
        if (system && systemTypes.contains(key)) {
            r_.maps_[EvenTypeMap].keys.insert(key, key);
            r_.maps_[EvenTypeNew].skipped.insert(key);
            continue;
        }
        r_.applyRules(*tc, row, key);
        if (systemCol >= 0)
            row[systemCol] = 0;
        const qint64 id = r_.insert(*tc, row);
        r_.maps_[EvenTypeMap].keys.insert(key, id);
        r_.maps_[EvenTypeNew].keys.insert(key, id);
    }
    r_.children(QStringLiteral("EVEN_TYPE_HIST"), QStringLiteral("EVEN_TYPE_HIST_ID"), {{"EVEN_TYPE_ID", Ref, EvenTypeNew}},
                "EVEN_TYPE_ID");
    // Fields and roles: those of a system type map to the target's row of
    // the same key when it belongs to the same type; the rest are inserted.
    auto sameField = [&](std::vector<QVariant>& row, qint64 k, int typeCol) {
        const qint64 type = row[typeCol].toLongLong();
        if (r_.maps_[EvenTypeNew].skipped.contains(type) && targetFields.value(k, -1) == type) {
            r_.maps_[EvenTypeFieldMap].keys.insert(k, k);
            return false;
        }
        return true;
    };
    r_.readFieldKinds();
    {
        auto ftc = r_.prepare(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("EVEN_TYPE_FIELD_ID"),
                              {{"EVEN_TYPE_ID", Ref, EvenTypeMap}});
        if (ftc) {
            const int typeCol = ftc->index("EVEN_TYPE_ID");
            while (ftc->select->step()) {
                r_.checkCancel();
                qint64 k = 0;
                std::vector<QVariant> row = r_.readRow(*ftc, &k);
                if (!sameField(row, k, typeCol))
                    continue;
                r_.applyRules(*ftc, row, k);
                if (row[typeCol].isNull()) {
                    r_.note(ftc->table, k, sCopyBadRef);
                    continue;
                }
                r_.maps_[EvenTypeFieldMap].keys.insert(k, r_.insert(*ftc, row));
            }
        }
    }
    auto rtc = r_.prepare(QStringLiteral("EVEN_TYPE_MEM"), QStringLiteral("EVEN_TYPE_MEM_ID"), {{"EVEN_TYPE_ID", Ref, EvenTypeMap}});
    if (!rtc)
        return;
    const int typeCol = rtc->index("EVEN_TYPE_ID");
    const int sysCol = rtc->index("IS_SYSTEM");
    while (rtc->select->step()) {
        r_.checkCancel();
        qint64 k = 0;
        std::vector<QVariant> row = r_.readRow(*rtc, &k);
        const qint64 type = row[typeCol].toLongLong();
        const bool systemRole = sysCol >= 0 && row[sysCol].toLongLong() != 0;
        if (r_.maps_[EvenTypeNew].skipped.contains(type) && systemRole) {
            const auto t = targetRoles.constFind(k);
            if (t != targetRoles.constEnd() && t->first == type && t->second) {
                r_.maps_[EvenTypeMemMap].keys.insert(k, k);
                continue;
            }
        }
        r_.applyRules(*rtc, row, k);
        if (row[typeCol].isNull()) {
            r_.note(rtc->table, k, sCopyBadRef);
            continue;
        }
        r_.maps_[EvenTypeMemMap].keys.insert(k, r_.insert(*rtc, row));
    }
}

void ReferenceCopy::dynasties()
{
    r_.step("dynasties", sCopyGenus, sMergeDynasties, true);
    auto tc = r_.prepare(QStringLiteral("DYNASTY"), QStringLiteral("DYNASTY_ID"), {});
    if (!tc)
        return;
    r_.copyRows(*tc, DynastyMap, false,
                [this](std::vector<QVariant>&, qint64 key) { return !r_.selecting() || r_.takenLines_.contains(key); });
    r_.children(QStringLiteral("DYNA_HIST"), QStringLiteral("DYNA_HIST_ID"), {{"DYNA_ID", Ref, DynastyMap}}, "DYNA_ID");
}

void ReferenceCopy::repositories()
{
    r_.step("repositories", sCopyArchives, sProcessMerge11, true);
    r_.plainTable(QStringLiteral("REPO"), QStringLiteral("REPO_ID"), {}, RepoMap);
    r_.children(QStringLiteral("REPO_HIST"), QStringLiteral("REPO_HIST_ID"), {{"REPO_ID", Ref, RepoMap}}, "REPO_ID");
}

void ReferenceCopy::sources()
{
    r_.step("sources", sCopyMsg5, sProcessMerge7, true);
    r_.plainTable(QStringLiteral("SOUR"), QStringLiteral("SOUR_ID"), {{"REPO_ID", Ref, RepoMap}}, SourMap);
    r_.children(QStringLiteral("SOUR_HIST"), QStringLiteral("SOUR_HIST_ID"), {{"SOUR_ID", Ref, SourMap}}, "SOUR_ID");
}

void ReferenceCopy::books()
{
    r_.step("books", sCopyMsg7, sProcessMerge12, true);
    for (const Book& b : kBooks) {
        const QString table = QString::fromLatin1(b.table);
        const bool battle = b.dictId == 3;
        std::vector<Rule> rules{{"COUNTRY_ID", Ref, bookMap(7)},
                                {"PLACE_ID", Ref, PlaceMap},
                                {"FIRST_DATE_ID", Date},
                                {"BUILD_DATE_ID", Date}};
        auto tc = battle ? r_.prepareTree(table, QString::fromLatin1(b.key), rules) : r_.prepare(table, QString::fromLatin1(b.key), rules);
        if (!tc)
            continue;
        const int nameCol = tc->index(b.name);
        const int scopeCol = b.scope ? tc->index(b.scope) : -1;
        QHash<QString, qint64> existing;
        {
            const QString scope = b.scope ? db::quoteIdent(QString::fromLatin1(b.scope)) : QStringLiteral("0");
            db::Statement st(r_.tgt_, QStringLiteral("SELECT %1, %2, %3 FROM %4")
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
            r_.applyRules(*tc, row, key);
            return r_.insert(*tc, row);
        };
        if (battle) {
            Tree tree{table, map, 0, 0, false, {}};
            tree.place = [&](TreeRow& r, qint64 parent) -> qint64 {
                r.values[0] = parent;
                return matchOrInsert(r.values, r.key, parent);
            };
            placeTree(r_, *tc, tree);
            continue;
        }
        while (tc->select->step()) {
            r_.checkCancel();
            qint64 key = 0;
            std::vector<QVariant> row = r_.readRow(*tc, &key);
            const qint64 scope =
                scopeCol >= 0 ? r_.ref(bookMap(7), row[scopeCol], table, key, false).toLongLong() : 0;
            r_.maps_[map].keys.insert(key, matchOrInsert(row, key, scope));
        }
    }
}

} // namespace kl::copy
