#include "charts/engine/NodeSnapshots.h"

#include "platform/db/MemTable.h"

#include <QDir>
#include <QSet>

#include <cmath>

namespace kl::charts {

using db::FieldType;

void AddCardFieldColumns(int tagId, db::MemTable& table)
{
    struct Column {
        int tag;
        FieldType type;
        int size;
    };
    static const Column columns[] = {
        {0, FieldType::WideText, 20},  {2, FieldType::WideText, 120}, {3, FieldType::WideText, 120},
        {4, FieldType::WideText, 120}, {5, FieldType::WideText, 120}, {7, FieldType::WideText, 15},
        {8, FieldType::Integer, 0},    {9, FieldType::WideText, 25},  {11, FieldType::Text, 100},
        {12, FieldType::Text, 50},     {14, FieldType::Text, 50},     {15, FieldType::Text, 10},
        {16, FieldType::Text, 255},    {19, FieldType::Text, 50},     {20, FieldType::Text, 10},
        {21, FieldType::WideText, 120}, {22, FieldType::WideText, 255}, {23, FieldType::WideText, 255},
        {25, FieldType::WideText, 30}, {26, FieldType::WideText, 30}, {27, FieldType::WideText, 40},
        {28, FieldType::WideText, 255}, {29, FieldType::WideText, 255}, {30, FieldType::Text, 30},
        {31, FieldType::Text, 50},     {32, FieldType::Text, 20},     {34, FieldType::DateTime, 0},
        {35, FieldType::DateTime, 0},
    };
    for (const Column& c : columns) {
        if (c.tag != tagId)
            continue;
        const QString name = QStringLiteral("F_%1").arg(tagId);
        if (table.fieldIndex(name) < 0) {
            QString caption;
            CardFieldCaption(tagId, caption);
            table.addField(name, c.type, c.size, caption);
        }
        return;
    }
}

void definePersTable(db::MemTable& t, const std::vector<TField>& cardFields)
{
    const struct {
        const char* name;
        FieldType type;
        int size;
    } columns[] = {
        {"PERS_ID", FieldType::Integer, 0},     {"FAM_ID", FieldType::Integer, 0},
        {"FAM_P_ID", FieldType::Integer, 0},    {"CHILD_TYPE_ID", FieldType::Integer, 0},
        {"LEVEL", FieldType::Integer, 0},       {"X", FieldType::Integer, 0},
        {"Y", FieldType::Integer, 0},           {"X2", FieldType::Integer, 0},
        {"Y2", FieldType::Integer, 0},          {"SEX", FieldType::Text, 1},
        {"IS_LIFE", FieldType::Boolean, 0},     {"AGE", FieldType::Integer, 0},
        {"LIFE_TIME", FieldType::Integer, 0},   {"LIFE_TIME_STR", FieldType::Text, 90},
        {"LIFE_TIME_TYPE", FieldType::Integer, 0}, {"PERSON_NAME", FieldType::WideText, 255},
        {"OFFSET_X", FieldType::Integer, 0},    {"OFFSET_Y", FieldType::Integer, 0},
        {"RELATION", FieldType::Text, 150},     {"RELATION_TST", FieldType::Text, 50},
        {"FAVORITE", FieldType::Boolean, 0},
    };
    for (const auto& c : columns)
        t.addField(QString::fromLatin1(c.name), c.type, c.size);
    for (const TField& f : cardFields)
        AddCardFieldColumns(f.TagId, t);
}

void defineFamTable(db::MemTable& t)
{
    for (const char* name : {"FAM_ID", "PERS1_ID", "PERS2_ID", "TYPE_ID"})
        t.addField(QString::fromLatin1(name), FieldType::Integer);
    t.addField(QStringLiteral("IS_RAZVOD"), FieldType::Boolean);
}

void defineTreeTable(db::MemTable& t)
{
    t.addField(QStringLiteral("PERS_ID"), FieldType::Integer);
    t.addField(QStringLiteral("SHOW_PARENT"), FieldType::Boolean);
    t.addField(QStringLiteral("PERS_NAME"), FieldType::WideText, 100);
}

namespace {

QVariant opt(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant();
}

std::optional<int> optOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

void fillNodeTables(const NodeTables& nodes, db::MemTable& dxPers, db::MemTable& dxFam, db::MemTable& dxTree)
{
    dxPers.open();
    dxPers.emptyTable();
    dxPers.disableControls();
    QList<std::pair<int, int>> textColumns; // tag, column
    for (int c = 0; c < dxPers.fieldCount(); ++c) {
        const QString name = dxPers.fieldDef(c).name;
        if (name.startsWith(QLatin1String("F_")))
            textColumns.append({name.mid(2).toInt(), c});
    }
    for (const PersNode& n : nodes.dxPers) {
        QVariantList row{n.PERS_ID,       n.FAM_ID > 0 ? QVariant(n.FAM_ID) : QVariant(),
                         n.FAM_P_ID > 0 ? QVariant(n.FAM_P_ID) : QVariant(), n.CHILD_TYPE_ID,
                         n.LEVEL,         opt(n.X),
                         opt(n.Y),        n.X2,
                         n.Y2,            n.SEX,
                         n.IS_LIFE,       opt(n.AGE),
                         opt(n.LIFE_TIME), n.LIFE_TIME_STR,
                         opt(n.LIFE_TIME_TYPE), n.PERSON_NAME,
                         n.OFFSET_X,      n.OFFSET_Y,
                         n.RELATION,      n.RELATION_TST,
                         n.FAVORITE};
        while (row.size() < dxPers.fieldCount())
            row.append(QVariant());
        for (const auto& [tag, column] : textColumns)
            if (n.F.contains(tag))
                row[column] = n.F.value(tag);
        dxPers.appendRecord(row);
    }
    dxPers.enableControls();
    dxFam.open();
    dxFam.emptyTable();
    for (const FamNode& f : nodes.dxFam)
        dxFam.appendRecord({f.FAM_ID, f.PERS1_ID, f.PERS2_ID, f.TYPE_ID, f.IS_RAZVOD});
    dxTree.open();
    dxTree.emptyTable();
    for (const TreeRow& t : nodes.dxTree)
        dxTree.appendRecord({t.PERS_ID, t.SHOW_PARENT, t.PERS_NAME});
}

void readNodeTables(const db::MemTable& dxPers, const db::MemTable& dxFam, const db::MemTable& dxTree,
                    NodeTables& nodes)
{
    NodeTables out;
    auto col = [](const db::MemTable& t, const char* name) { return t.fieldIndex(QString::fromLatin1(name)); };
    auto at = [](const db::MemTable& t, int row, int column) { return column < 0 ? QVariant() : t.valueAt(row, column); };
    const int cPers = col(dxPers, "PERS_ID"), cFam = col(dxPers, "FAM_ID"), cFamP = col(dxPers, "FAM_P_ID"),
              cType = col(dxPers, "CHILD_TYPE_ID"), cLevel = col(dxPers, "LEVEL"), cX = col(dxPers, "X"),
              cY = col(dxPers, "Y"), cX2 = col(dxPers, "X2"), cY2 = col(dxPers, "Y2"), cSex = col(dxPers, "SEX"),
              cLife = col(dxPers, "IS_LIFE"), cAge = col(dxPers, "AGE"), cLt = col(dxPers, "LIFE_TIME"),
              cLts = col(dxPers, "LIFE_TIME_STR"), cLtt = col(dxPers, "LIFE_TIME_TYPE"),
              cName = col(dxPers, "PERSON_NAME"), cOx = col(dxPers, "OFFSET_X"), cOy = col(dxPers, "OFFSET_Y"),
              cRel = col(dxPers, "RELATION"), cTst = col(dxPers, "RELATION_TST"), cFav = col(dxPers, "FAVORITE");
    for (int r = 0; r < dxPers.storedRowCount(); ++r) {
        const int id = at(dxPers, r, cPers).toInt();
        if (id < 1 || out.pers(id))
            continue;
        PersNode& n = out.appendPers(id);
        n.FAM_ID = at(dxPers, r, cFam).toInt();
        n.FAM_P_ID = at(dxPers, r, cFamP).toInt();
        n.CHILD_TYPE_ID = at(dxPers, r, cType).toInt();
        n.LEVEL = at(dxPers, r, cLevel).toInt();
        n.X = optOf(at(dxPers, r, cX));
        n.Y = optOf(at(dxPers, r, cY));
        n.X2 = at(dxPers, r, cX2).toInt();
        n.Y2 = at(dxPers, r, cY2).toInt();
        n.SEX = at(dxPers, r, cSex).toString();
        n.IS_LIFE = at(dxPers, r, cLife).toBool();
        n.AGE = optOf(at(dxPers, r, cAge));
        n.LIFE_TIME = optOf(at(dxPers, r, cLt));
        n.LIFE_TIME_STR = at(dxPers, r, cLts).toString();
        n.LIFE_TIME_TYPE = optOf(at(dxPers, r, cLtt));
        n.PERSON_NAME = at(dxPers, r, cName).toString();
        n.OFFSET_X = at(dxPers, r, cOx).toInt();
        n.OFFSET_Y = at(dxPers, r, cOy).toInt();
        n.RELATION = at(dxPers, r, cRel).toString();
        n.RELATION_TST = at(dxPers, r, cTst).toString();
        n.FAVORITE = at(dxPers, r, cFav).toBool();
        for (int c = 0; c < dxPers.fieldCount(); ++c) {
            const QString name = dxPers.fieldDef(c).name;
            if (name.startsWith(QLatin1String("F_")) && !dxPers.valueAt(r, c).isNull())
                n.F.insert(name.mid(2).toInt(), dxPers.valueAt(r, c).toString());
        }
    }
    for (int r = 0; r < dxFam.storedRowCount(); ++r) {
        const int famId = at(dxFam, r, col(dxFam, "FAM_ID")).toInt();
        if (famId < 1 || out.fam(famId))
            continue;
        out.addFam(famId, at(dxFam, r, col(dxFam, "PERS1_ID")).toInt(), at(dxFam, r, col(dxFam, "PERS2_ID")).toInt());
        FamNode* f = out.fam(famId);
        f->TYPE_ID = at(dxFam, r, col(dxFam, "TYPE_ID")).toInt();
        f->IS_RAZVOD = at(dxFam, r, col(dxFam, "IS_RAZVOD")).toBool();
    }
    std::vector<TreeRow> tree;
    for (int r = 0; r < dxTree.storedRowCount(); ++r)
        tree.push_back({at(dxTree, r, col(dxTree, "PERS_ID")).toInt(), at(dxTree, r, col(dxTree, "SHOW_PARENT")).toBool(),
                        at(dxTree, r, col(dxTree, "PERS_NAME")).toString()});
    out.setTree(std::move(tree));
    nodes = std::move(out);
}

void saveSnapshots(const NodeTables& nodes, const std::vector<TField>& cardFields, const QString& folder)
{
    db::MemTable pers, fam, tree;
    definePersTable(pers, cardFields);
    defineFamTable(fam);
    defineTreeTable(tree);
    fillNodeTables(nodes, pers, fam, tree);
    pers.saveToFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxPers"));
    fam.saveToFile(QDir(folder).filePath(QStringLiteral("data2.bin")), QStringLiteral("dxFam"));
}

void loadSnapshots(NodeTables& nodes, const std::vector<TField>& cardFields, const QString& folder)
{
    db::MemTable pers, fam, tree;
    definePersTable(pers, cardFields);
    defineFamTable(fam);
    defineTreeTable(tree);
    pers.loadFromFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxPers"));
    fam.loadFromFile(QDir(folder).filePath(QStringLiteral("data2.bin")), QStringLiteral("dxFam"));
    NodeTables loaded;
    readNodeTables(pers, fam, tree, loaded);
    // The branch list is the tab's own and is not part of the snapshots.
    loaded.setTree(nodes.dxTree);
    nodes = std::move(loaded);
}

void defineFanTable(db::MemTable& t)
{
    const struct {
        const char* name;
        FieldType type;
        int size;
    } columns[] = {
        {"NODE_ID", FieldType::Integer, 0},      {"PARENT_ID", FieldType::Integer, 0},
        {"LEVEL", FieldType::Integer, 0},        {"ANGLE_START", FieldType::Float, 0},
        {"ANGLE_END", FieldType::Float, 0},      {"SEX", FieldType::Text, 5},
        {"PERS_ID", FieldType::Integer, 0},      {"PERSON_NAME", FieldType::WideText, 100},
        {"IS_LIFE", FieldType::Boolean, 0},      {"BIRTH_DATE", FieldType::Text, 50},
        {"DEATH_DATE", FieldType::Text, 50},     {"LAST_NAME", FieldType::WideText, 50},
        {"FIRST_NAME", FieldType::WideText, 50}, {"MIDDLE_NAME", FieldType::WideText, 50},
        {"MARR_NAME", FieldType::WideText, 50},  {"COLOR", FieldType::Text, 20},
        {"BIRTH_STYLE_ID", FieldType::Integer, 0}, {"DEATH_STYLE_ID", FieldType::Integer, 0},
    };
    for (const auto& c : columns)
        t.addField(QString::fromLatin1(c.name), c.type, c.size);
}

void saveFanSnapshot(const std::vector<FanNode>& rows, const QString& folder)
{
    db::MemTable t;
    defineFanTable(t);
    t.open();
    t.emptyTable();
    for (const FanNode& n : rows)
        t.appendRecord({n.NODE_ID, n.PARENT_ID, n.LEVEL, n.ANGLE_START, n.ANGLE_END, n.SEX,
                        n.hasPerson() ? QVariant(n.PERS_ID) : QVariant(), n.PERSON_NAME, n.IS_LIFE, n.BIRTH_DATE,
                        n.DEATH_DATE, n.LAST_NAME, n.FIRST_NAME, n.MIDDLE_NAME, n.MARR_NAME, n.COLOR,
                        n.BIRTH_STYLE_ID, n.DEATH_STYLE_ID});
    t.saveToFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxMemData"));
}

void loadFanSnapshot(std::vector<FanNode>& rows, const QString& folder)
{
    db::MemTable t;
    defineFanTable(t);
    t.loadFromFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxMemData"));
    auto col = [&t](const char* name) { return t.fieldIndex(QString::fromLatin1(name)); };
    auto at = [&t](int row, int column) { return column < 0 ? QVariant() : t.valueAt(row, column); };
    const int cNode = col("NODE_ID"), cParent = col("PARENT_ID"), cLevel = col("LEVEL"), cStart = col("ANGLE_START"),
              cEnd = col("ANGLE_END"), cSex = col("SEX"), cPers = col("PERS_ID"), cName = col("PERSON_NAME"),
              cLife = col("IS_LIFE"), cBirth = col("BIRTH_DATE"), cDeath = col("DEATH_DATE"),
              cLast = col("LAST_NAME"), cFirst = col("FIRST_NAME"), cMiddle = col("MIDDLE_NAME"),
              cMarr = col("MARR_NAME"), cColor = col("COLOR"), cBs = col("BIRTH_STYLE_ID"), cDs = col("DEATH_STYLE_ID");
    std::vector<FanNode> out;
    QSet<int> nodes;
    for (int r = 0; r < t.storedRowCount(); ++r) {
        FanNode n;
        n.NODE_ID = at(r, cNode).toInt();
        n.LEVEL = at(r, cLevel).toInt();
        n.ANGLE_START = at(r, cStart).toDouble();
        n.ANGLE_END = at(r, cEnd).toDouble();
        const bool angles = std::isfinite(n.ANGLE_START) && std::isfinite(n.ANGLE_END) && n.ANGLE_START >= 0
                            && n.ANGLE_END <= 360 && n.ANGLE_START <= n.ANGLE_END;
        if (n.NODE_ID < 1 || nodes.contains(n.NODE_ID) || n.LEVEL < 1 || n.LEVEL > 20 || !angles)
            continue;
        nodes.insert(n.NODE_ID);
        n.PARENT_ID = at(r, cParent).toInt();
        n.SEX = at(r, cSex).toString().left(5);
        n.PERS_ID = std::max(0, at(r, cPers).toInt());
        n.PERSON_NAME = at(r, cName).toString();
        n.IS_LIFE = at(r, cLife).toBool();
        n.BIRTH_DATE = at(r, cBirth).toString();
        n.DEATH_DATE = at(r, cDeath).toString();
        n.LAST_NAME = at(r, cLast).toString();
        n.FIRST_NAME = at(r, cFirst).toString();
        n.MIDDLE_NAME = at(r, cMiddle).toString();
        n.MARR_NAME = at(r, cMarr).toString();
        n.COLOR = at(r, cColor).toString().left(20);
        n.BIRTH_STYLE_ID = at(r, cBs).toInt();
        n.DEATH_STYLE_ID = at(r, cDs).toInt();
        out.push_back(std::move(n));
    }
    rows = std::move(out);
}

} // namespace kl::charts
