/*
 * Moves the rows of card, fan and butterfly charts between memory and table files in a folder.
 * Saving defines a table, appends the rows by column position and writes the file; loading finds
 * columns by name, drops rows that break the chart's rules and replaces the caller's data as the
 * last step. Card texts travel in extra columns named F_ plus the tag of the card field, placed
 * after the fixed ones. Card and fan charts pair a define function with hand-written fill and read
 * code, while butterfly charts drive both directions from one column list.
 */
#include "charts/engine/NodeSnapshots.h"

#include "charts/engine/butterfly/ButterflyChart.h"
#include "platform/core/Error.h"
#include "platform/db/MemTable.h"

#include <QDir>
#include <QSet>

#include <cmath>
#include <functional>

namespace kl::charts {

using db::FieldType;

// Looks the tag up in a fixed list and adds the column F_<tag> with its type, size and caption. A
// tag that is not in the list adds nothing, so its text has no column to be saved in.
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
        // Two card fields may carry the same tag; the second finds the column already there and
        // adds no other.
        if (table.fieldIndex(name) < 0) {
            QString caption;
            CardFieldCaption(tagId, caption);
            table.addField(name, c.type, c.size, caption);
        }
        return;
    }
}

// The order of these columns is a contract with fillNodeTables, which builds its rows by position.
// A new fixed column needs its value at the same place there, and a matching read in
// readNodeTables. The card-field columns must stay last.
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
        {"FAVORITE", FieldType::Boolean, 0},    {"GENERATION", FieldType::Integer, 0},
        {"OFF_GENERATION", FieldType::Boolean, 0},
    };
    for (const auto& c : columns)
        t.addField(QString::fromLatin1(c.name), c.type, c.size);
    for (const TField& f : cardFields)
        AddCardFieldColumns(f.TagId, t);
}

// fillNodeTables appends the family rows by position, so the order here has to match its list of
// values.
void defineFamTable(db::MemTable& t)
{
    for (const char* name : {"FAM_ID", "PERS1_ID", "PERS2_ID", "TYPE_ID"})
        t.addField(QString::fromLatin1(name), FieldType::Integer);
    t.addField(QStringLiteral("IS_RAZVOD"), FieldType::Boolean);
}

// Three columns in the order in which fillNodeTables appends a branch row: person, flag, name.
void defineTreeTable(db::MemTable& t)
{
    t.addField(QStringLiteral("PERS_ID"), FieldType::Integer);
    t.addField(QStringLiteral("SHOW_PARENT"), FieldType::Boolean);
    t.addField(QStringLiteral("PERS_NAME"), FieldType::WideText, 100);
}

namespace {

// Keeps "no value" apart from 0: an empty optional becomes a null cell, and optOf turns that cell
// back into an empty optional.
QVariant opt(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant();
}

std::optional<int> optOf(const QVariant& v)
{
    // toInt() would read a null cell as 0, and a card without an age would come back with the age
    // 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

// Replaces the contents of the three tables with the rows of `nodes`. The tables must already have
// their columns from the define functions above; what they held before is emptied first.
void fillNodeTables(const NodeTables& nodes, db::MemTable& dxPers, db::MemTable& dxFam, db::MemTable& dxTree)
{
    dxPers.open();
    dxPers.emptyTable();
    dxPers.disableControls();
    QList<std::pair<int, int>> textColumns; // tag, column
    // Finds the card-text columns once, before the rows: a column F_12 at position 25 is kept as
    // the pair (12, 25), so the loop over persons need not parse names again.
    for (int c = 0; c < dxPers.fieldCount(); ++c) {
        const QString name = dxPers.fieldDef(c).name;
        if (name.startsWith(QLatin1String("F_")))
            textColumns.append({name.mid(2).toInt(), c});
    }
    for (const PersNode& n : nodes.dxPers) {
        // The values stand in the column order of definePersTable. A family id of 0 or less is
        // written as null; readNodeTables gets 0 back from such a cell.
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
                         n.FAVORITE,      n.generation,
                         n.offGeneration};
        // Widens the row to the full number of columns with nulls. The assignment by column index
        // below would otherwise reach past the end of the list.
        while (row.size() < dxPers.fieldCount())
            row.append(QVariant());
        // A tag the person has no text for keeps its null cell, which the reader takes as "no
        // entry" and not as an empty text.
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

// Rebuilds the node tables from the three tables, with columns found by name so that their order
// does not matter. Persons and families with an id below 1 or an id already read are skipped, so
// the first of two equal ids wins.
void readNodeTables(const db::MemTable& dxPers, const db::MemTable& dxFam, const db::MemTable& dxTree,
                    NodeTables& nodes)
{
    // Everything is collected here and moved into `nodes` at the end; an exception on the way
    // leaves the caller's tables as they were.
    NodeTables out;
    auto col = [](const db::MemTable& t, const char* name) { return t.fieldIndex(QString::fromLatin1(name)); };
    // A missing column reads as an invalid QVariant, which turns into 0, false or an empty text
    // below, so a table with fewer columns can still be read.
    auto at = [](const db::MemTable& t, int row, int column) { return column < 0 ? QVariant() : t.valueAt(row, column); };
    const int cPers = col(dxPers, "PERS_ID"), cFam = col(dxPers, "FAM_ID"), cFamP = col(dxPers, "FAM_P_ID"),
              cType = col(dxPers, "CHILD_TYPE_ID"), cLevel = col(dxPers, "LEVEL"), cX = col(dxPers, "X"),
              cY = col(dxPers, "Y"), cX2 = col(dxPers, "X2"), cY2 = col(dxPers, "Y2"), cSex = col(dxPers, "SEX"),
              cLife = col(dxPers, "IS_LIFE"), cAge = col(dxPers, "AGE"), cLt = col(dxPers, "LIFE_TIME"),
              cLts = col(dxPers, "LIFE_TIME_STR"), cLtt = col(dxPers, "LIFE_TIME_TYPE"),
              cName = col(dxPers, "PERSON_NAME"), cOx = col(dxPers, "OFFSET_X"), cOy = col(dxPers, "OFFSET_Y"),
              cRel = col(dxPers, "RELATION"), cTst = col(dxPers, "RELATION_TST"), cFav = col(dxPers, "FAVORITE"),
              cGen = col(dxPers, "GENERATION"), cOff = col(dxPers, "OFF_GENERATION");
    for (int r = 0; r < dxPers.storedRowCount(); ++r) {
        const int id = at(dxPers, r, cPers).toInt();
        // Without a PERS_ID column the id reads as 0 for all rows, and no person is taken over.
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
        // Tables written before rows and generations were told apart hold rows only.
        n.generation = cGen < 0 ? n.LEVEL : at(dxPers, r, cGen).toInt();
        n.offGeneration = at(dxPers, r, cOff).toBool();
        // The card texts are taken from the columns the table has, not from a list of fields: a
        // non-null cell in F_12 becomes the entry 12 of F.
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
        // addFam takes just the ids of the family and its partners. The row is then looked up
        // again to set the type and the divorce flag.
        out.addFam(famId, at(dxFam, r, col(dxFam, "PERS1_ID")).toInt(), at(dxFam, r, col(dxFam, "PERS2_ID")).toInt());
        FamNode* f = out.fam(famId);
        f->TYPE_ID = at(dxFam, r, col(dxFam, "TYPE_ID")).toInt();
        f->IS_RAZVOD = at(dxFam, r, col(dxFam, "IS_RAZVOD")).toBool();
    }
    std::vector<TreeRow> tree;
    for (int r = 0; r < dxTree.storedRowCount(); ++r)
        tree.push_back({at(dxTree, r, col(dxTree, "PERS_ID")).toInt(), at(dxTree, r, col(dxTree, "SHOW_PARENT")).toBool(),
                        at(dxTree, r, col(dxTree, "PERS_NAME")).toString()});
    // The branch rows are handed over as one list and, unlike persons and families, are not
    // checked for repeated ids.
    out.setTree(std::move(tree));
    nodes = std::move(out);
}

// Writes the persons to data1.bin and the families to data2.bin. The branch table is defined and
// filled because fillNodeTables works on all three, but it gets no file.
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

// Reads back the two files of saveSnapshots with the same table names. The branch table stays
// without rows here, so readNodeTables produces an empty branch list for it.
void loadSnapshots(NodeTables& nodes, const std::vector<TField>& cardFields, const QString& folder)
{
    db::MemTable pers, fam, tree;
    definePersTable(pers, cardFields);
    defineFamTable(fam);
    defineTreeTable(tree);
    pers.loadFromFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxPers"));
    fam.loadFromFile(QDir(folder).filePath(QStringLiteral("data2.bin")), QStringLiteral("dxFam"));
    // Read into a separate object because the old branch list in `nodes` is still needed after the
    // reading, and so that an exception leaves `nodes` unchanged.
    NodeTables loaded;
    readNodeTables(pers, fam, tree, loaded);
    // The branch list is the tab's own and is not part of the snapshots.
    loaded.setTree(nodes.dxTree);
    nodes = std::move(loaded);
}

// The column order must match the list of values in saveFanSnapshot. The sizes of SEX (5) and
// COLOR (20) return as the lengths to which loadFanSnapshot cuts these texts.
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

// Writes the whole fan into one table. A segment without a person is kept, with a null PERS_ID.
// The file name data1.bin is also used by the card and butterfly charts, so a folder has room for
// the snapshot of one chart.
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

// Reads the fan rows and keeps those that can be drawn: a node id of at least 1 not seen before, a
// level from 1 to 20 and a valid pair of angles. Other rows are left out without an error, so the
// result can be shorter than the file or empty.
void loadFanSnapshot(std::vector<FanNode>& rows, const QString& folder)
{
    db::MemTable t;
    defineFanTable(t);
    t.loadFromFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxMemData"));
    auto col = [&t](const char* name) { return t.fieldIndex(QString::fromLatin1(name)); };
    // A column the file lacks gives an invalid value, so its field becomes 0, false or empty. For
    // NODE_ID or LEVEL this means that the row is refused below.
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
        // With the start at 0 or more, the end at 360 or less and the start not after the end,
        // both angles lie between 0 and 360. A segment from 350 to 10 is refused, while one from
        // 90 to 90 passes. The finite test keeps out NaN and infinity.
        const bool angles = std::isfinite(n.ANGLE_START) && std::isfinite(n.ANGLE_END) && n.ANGLE_START >= 0
                            && n.ANGLE_END <= 360 && n.ANGLE_START <= n.ANGLE_END;
        if (n.NODE_ID < 1 || nodes.contains(n.NODE_ID) || n.LEVEL < 1 || n.LEVEL > 20 || !angles)
            continue;
        // Noted after the checks have passed, so a refused row does not block a later good row
        // with the same id.
        nodes.insert(n.NODE_ID);
        n.PARENT_ID = at(r, cParent).toInt();
        n.SEX = at(r, cSex).toString().left(5);
        // A null cell, as written for a segment without a person, gives 0; negative ids are raised
        // to 0 as well.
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
    // The caller's rows are replaced once the whole file has been read.
    rows = std::move(out);
}


namespace {

// One column of a butterfly snapshot: how a row gives its value and takes it back.
template <typename Row>
struct SnapColumn {
    // Looked up in the file when loading, so it has to be unique within one list of columns, and
    // renaming it cuts the link to files already written.
    const char* name;
    FieldType type;
    int size;
    // The two functions must mirror each other: what `get` writes for a missing value, `set` has
    // to turn back into the same state.
    std::function<QVariant(const Row&)> get;
    std::function<void(Row&, const QVariant&)> set;
};

// The position in this list is the position of the column in a written table; saveSnapTable relies
// on it.
template <typename Row>
using SnapColumns = std::vector<SnapColumn<Row>>;

// The person part of a row: the columns every card table shares.
template <typename Row>
void addPersonColumns(SnapColumns<Row>& cols, PersNode Row::*person)
{
    // The pointer to member lets one set of columns serve both the card rows and the family rows.
    // The column functions capture these two helpers by value, as they outlive this call.
    const auto p = [person](const Row& r) -> const PersNode& { return r.*person; };
    const auto m = [person](Row& r) -> PersNode& { return r.*person; };
    cols.push_back({"PERS_ID", FieldType::Integer, 0, [p](const Row& r) { return QVariant(p(r).PERS_ID); },
                    [m](Row& r, const QVariant& v) { m(r).PERS_ID = v.toInt(); }});
    cols.push_back({"SEX", FieldType::Text, 1, [p](const Row& r) { return QVariant(p(r).SEX); },
                    [m](Row& r, const QVariant& v) { m(r).SEX = v.toString().left(1); }});
    cols.push_back({"IS_LIFE", FieldType::Boolean, 0, [p](const Row& r) { return QVariant(p(r).IS_LIFE); },
                    [m](Row& r, const QVariant& v) { m(r).IS_LIFE = v.toBool(); }});
    // Goes through opt and optOf so that an unknown age stays unknown; LIFE_TIME and
    // LIFE_TIME_TYPE below do the same.
    cols.push_back({"AGE", FieldType::Integer, 0, [p](const Row& r) { return opt(p(r).AGE); },
                    [m](Row& r, const QVariant& v) { m(r).AGE = optOf(v); }});
    cols.push_back({"LIFE_TIME", FieldType::Integer, 0, [p](const Row& r) { return opt(p(r).LIFE_TIME); },
                    [m](Row& r, const QVariant& v) { m(r).LIFE_TIME = optOf(v); }});
    cols.push_back({"LIFE_TIME_STR", FieldType::Text, 90, [p](const Row& r) { return QVariant(p(r).LIFE_TIME_STR); },
                    [m](Row& r, const QVariant& v) { m(r).LIFE_TIME_STR = v.toString(); }});
    cols.push_back({"LIFE_TIME_TYPE", FieldType::Integer, 0, [p](const Row& r) { return opt(p(r).LIFE_TIME_TYPE); },
                    [m](Row& r, const QVariant& v) { m(r).LIFE_TIME_TYPE = optOf(v); }});
    cols.push_back({"PERSON_NAME", FieldType::WideText, 255,
                        [p](const Row& r) { return QVariant(p(r).PERSON_NAME); },
                        [m](Row& r, const QVariant& v) { m(r).PERSON_NAME = v.toString(); }});
    cols.push_back({"RELATION", FieldType::WideText, 150, [p](const Row& r) { return QVariant(p(r).RELATION); },
                    [m](Row& r, const QVariant& v) { m(r).RELATION = v.toString(); }});
    cols.push_back({"FAVORITE", FieldType::Boolean, 0, [p](const Row& r) { return QVariant(p(r).FAVORITE); },
                    [m](Row& r, const QVariant& v) { m(r).FAVORITE = v.toBool(); }});
}

// The node and child rows: the node columns, then the person's.
SnapColumns<ButterflyRow> butterflyRowColumns()
{
    using R = ButterflyRow;
    // A null PARENT_ID or ITEM_INDEX is read as -1, since toInt() would give 0. The difference
    // counts for PARENT_ID: loadButterflySnapshots takes -1 as a card that hangs from no other.
    // TYPE is cut to one character, the size of its column.
    SnapColumns<R> cols = {
        {"NODE_ID", FieldType::Integer, 0, [](const R& r) { return QVariant(r.NODE_ID); },
         [](R& r, const QVariant& v) { r.NODE_ID = v.toInt(); }},
        {"PARENT_ID", FieldType::Integer, 0, [](const R& r) { return QVariant(r.PARENT_ID); },
         [](R& r, const QVariant& v) { r.PARENT_ID = v.isNull() ? -1 : v.toInt(); }},
        {"LEVEL_NO", FieldType::Integer, 0, [](const R& r) { return QVariant(r.LEVEL_NO); },
         [](R& r, const QVariant& v) { r.LEVEL_NO = v.toInt(); }},
        {"TYPE", FieldType::Text, 1, [](const R& r) { return QVariant(r.TYPE); },
         [](R& r, const QVariant& v) { r.TYPE = v.toString().left(1); }},
        {"X", FieldType::Integer, 0, [](const R& r) { return QVariant(r.X); },
         [](R& r, const QVariant& v) { r.X = v.toLongLong(); }},
        {"Y", FieldType::Integer, 0, [](const R& r) { return QVariant(r.Y); },
         [](R& r, const QVariant& v) { r.Y = v.toLongLong(); }},
        {"ITEM_INDEX", FieldType::Integer, 0, [](const R& r) { return QVariant(r.ITEM_INDEX); },
         [](R& r, const QVariant& v) { r.ITEM_INDEX = v.isNull() ? -1 : v.toInt(); }},
        {"COUNT_PARTNER", FieldType::Integer, 0, [](const R& r) { return QVariant(r.COUNT_PARTNER); },
         [](R& r, const QVariant& v) { r.COUNT_PARTNER = v.toInt(); }},
        {"FAM_ID", FieldType::Integer, 0, [](const R& r) { return QVariant(r.FAM_ID); },
         [](R& r, const QVariant& v) { r.FAM_ID = v.toInt(); }},
        {"CHILD_TYPE", FieldType::Integer, 0, [](const R& r) { return QVariant(r.CHILD_TYPE); },
         [](R& r, const QVariant& v) { r.CHILD_TYPE = v.toInt(); }},
    };
    // A child's name is kept too: a full-name field shows it.
    addPersonColumns(cols, &R::person);
    return cols;
}

// The columns of a family row: the family itself, the separate parts of the name, then the shared
// person columns. FAM_ID here is the key by which loadButterflySnapshots drops repeated families.
SnapColumns<ButterflyFamily> butterflyFamilyColumns()
{
    using R = ButterflyFamily;
    SnapColumns<R> cols = {
        {"FAM_ID", FieldType::Integer, 0, [](const R& r) { return QVariant(r.FAM_ID); },
         [](R& r, const QVariant& v) { r.FAM_ID = v.toInt(); }},
        {"TYPE_FAM_ID", FieldType::Integer, 0, [](const R& r) { return QVariant(r.TYPE_FAM_ID); },
         [](R& r, const QVariant& v) { r.TYPE_FAM_ID = v.toInt(); }},
        {"IS_RAZVOD", FieldType::Boolean, 0, [](const R& r) { return QVariant(r.IS_RAZVOD); },
         [](R& r, const QVariant& v) { r.IS_RAZVOD = v.toBool(); }},
        {"IS_MAIN", FieldType::Boolean, 0, [](const R& r) { return QVariant(r.IS_MAIN); },
         [](R& r, const QVariant& v) { r.IS_MAIN = v.toBool(); }},
        {"SORT_NO", FieldType::Integer, 0, [](const R& r) { return QVariant(r.SORT_NO); },
         [](R& r, const QVariant& v) { r.SORT_NO = v.toInt(); }},
        {"LAST_NAME", FieldType::WideText, 255, [](const R& r) { return QVariant(r.LAST_NAME); },
         [](R& r, const QVariant& v) { r.LAST_NAME = v.toString(); }},
        {"FIRST_NAME", FieldType::WideText, 255, [](const R& r) { return QVariant(r.FIRST_NAME); },
         [](R& r, const QVariant& v) { r.FIRST_NAME = v.toString(); }},
        {"MIDDLE_NAME", FieldType::WideText, 255, [](const R& r) { return QVariant(r.MIDDLE_NAME); },
         [](R& r, const QVariant& v) { r.MIDDLE_NAME = v.toString(); }},
        {"MAR_LAST_NAME", FieldType::WideText, 255, [](const R& r) { return QVariant(r.MAR_LAST_NAME); },
         [](R& r, const QVariant& v) { r.MAR_LAST_NAME = v.toString(); }},
    };
    addPersonColumns(cols, &R::person);
    return cols;
}

// WIDTH is a placeholder: it is written as null and ignored when read, so no width of a level
// survives saving and loading.
SnapColumns<ButterflyLevel> butterflyLevelColumns()
{
    using R = ButterflyLevel;
    return {
        {"LEVEL_NO", FieldType::Integer, 0, [](const R& r) { return QVariant(r.LEVEL_NO); },
         [](R& r, const QVariant& v) { r.LEVEL_NO = v.toInt(); }},
        {"TYPE", FieldType::Text, 1, [](const R& r) { return QVariant(r.TYPE); },
         [](R& r, const QVariant& v) { r.TYPE = v.toString().left(1); }},
        {"WIDTH", FieldType::Integer, 0, [](const R&) { return QVariant(); }, [](R&, const QVariant&) {}},
    };
}

// Writes one table; with `person`, the card-text columns of the card fields follow.
template <typename Row>
void saveSnapTable(const std::vector<Row>& rows, const SnapColumns<Row>& cols, const std::vector<TField>* cardFields,
                   const PersNode* (*person)(const Row&), const QString& path, const QString& tableName)
{
    // Lays out the columns as one fixed block from `cols` followed by the card-text columns. The
    // positions used below depend on this order.
    db::MemTable t;
    for (const SnapColumn<Row>& c : cols)
        t.addField(QString::fromLatin1(c.name), c.type, c.size);
    // Null for rows that carry no card texts, as with the levels; the table then has the fixed
    // columns alone.
    if (cardFields)
        for (const TField& f : *cardFields)
            AddCardFieldColumns(f.TagId, t);
    QList<std::pair<int, int>> textColumns; // tag, column
    // Starts behind the fixed block, where AddCardFieldColumns has put its columns, so cutting two
    // characters off the name F_12 leaves the tag 12. With 20 fixed columns the first text column
    // has the index 20.
    for (int c = static_cast<int>(cols.size()); c < t.fieldCount(); ++c)
        textColumns.append({t.fieldDef(c).name.mid(2).toInt(), c});
    t.open();
    t.emptyTable();
    for (const Row& r : rows) {
        QVariantList values;
        values.reserve(t.fieldCount());
        for (const SnapColumn<Row>& c : cols)
            values.append(c.get(r));
        // The fixed values fill the front of the row, and nulls fill the rest, so that
        // values[column] below exists for each text column.
        while (values.size() < t.fieldCount())
            values.append(QVariant());
        // `person` reaches the PersNode within a row, whose F holds the texts by tag. A tag
        // without a text stays null, and the loader then makes no entry for it.
        if (person)
            for (const auto& [tag, column] : textColumns)
                if (const PersNode* p = person(r); p && p->F.contains(tag))
                    values[column] = p->F.value(tag);
        t.appendRecord(values);
    }
    t.saveToFile(path, tableName);
}

// Reads one table by column name: a column the file lacks leaves the row's default.
template <typename Row>
std::vector<Row> loadSnapTable(const SnapColumns<Row>& cols, PersNode* (*person)(Row&), const QString& path,
                               const QString& tableName)
{
    // No columns are defined here: the table takes them from the file, which is why the fields are
    // looked up after loading.
    db::MemTable t;
    t.loadFromFile(path, tableName);
    // Runs parallel to `cols`: at[c] is the place of column c in the file, or -1 if the file lacks
    // it.
    std::vector<int> at;
    for (const SnapColumn<Row>& c : cols)
        at.push_back(t.fieldIndex(QString::fromLatin1(c.name)));
    QList<std::pair<int, int>> textColumns;
    for (int c = 0; c < t.fieldCount(); ++c) {
        const QString name = t.fieldDef(c).name;
        bool ok = false;
        // The underscore in the prefix matters, as FAM_ID, FIRST_NAME and FAVORITE also begin with
        // F. `ok` stays false for names without the prefix and for those whose rest is not a
        // number, so neither is taken for a card text.
        const int tag = name.startsWith(QLatin1String("F_")) ? name.mid(2).toInt(&ok) : 0;
        if (ok)
            textColumns.append({tag, c});
    }
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(t.storedRowCount()));
    for (int r = 0; r < t.storedRowCount(); ++r) {
        Row row;
        // A column that exists but has a null cell still goes through `set`, which decides what
        // null means for that field; the row's default stays just where the column itself is
        // missing.
        for (size_t c = 0; c < cols.size(); ++c)
            if (at[c] >= 0)
                cols[c].set(row, t.valueAt(r, at[c]));
        if (person)
            for (const auto& [tag, column] : textColumns)
                if (const QVariant v = t.valueAt(r, column); !v.isNull())
                    person(row)->F.insert(tag, v.toString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Two accessors for each row type: the const one is handed to saveSnapTable, the writable one to
// loadSnapTable. Levels have no person, and null is passed in their place.
const PersNode* rowPerson(const ButterflyRow& r) { return &r.person; }
PersNode* rowPersonW(ButterflyRow& r) { return &r.person; }
const PersNode* famPerson(const ButterflyFamily& r) { return &r.person; }
PersNode* famPersonW(ButterflyFamily& r) { return &r.person; }

// The two sides of the tree are marked M and F. A card at level 0 may have an empty TYPE, so this
// is asked of ancestors alone.
bool isSide(const QString& type) { return type == QLatin1String("M") || type == QLatin1String("F"); }

} // namespace

// Writes levels, nodes, children and families to data1.bin up to data4.bin. File and table names
// must agree with those in loadButterflySnapshots. Nodes and children share one list of columns.
void saveButterflySnapshots(const ButterflyChart& chart, const std::vector<TField>& cardFields, const QString& folder)
{
    const QDir dir(folder);
    saveSnapTable<ButterflyLevel>(chart.dxLevelT5, butterflyLevelColumns(), nullptr, nullptr,
                                  dir.filePath(QStringLiteral("data1.bin")), QStringLiteral("dxLevelT5"));
    saveSnapTable<ButterflyRow>(chart.dxNodesT5, butterflyRowColumns(), &cardFields, rowPerson,
                                dir.filePath(QStringLiteral("data2.bin")), QStringLiteral("dxNodesT5"));
    saveSnapTable<ButterflyRow>(chart.dxChildsT5, butterflyRowColumns(), &cardFields, rowPerson,
                                dir.filePath(QStringLiteral("data3.bin")), QStringLiteral("dxChildsT5"));
    saveSnapTable<ButterflyFamily>(chart.dxFamsT5, butterflyFamilyColumns(), &cardFields, famPerson,
                                   dir.filePath(QStringLiteral("data4.bin")), QStringLiteral("dxFamsT5"));
}

// Reads the four tables, then rebuilds them row by row under the rules of the tree. A wrong first
// node ends the load with an error; other rows that do not fit are left out. The nodes must be
// checked first, since the levels are compared with the sides still in use and the children with
// the node ids already taken.
void loadButterflySnapshots(ButterflyChart& chart, const QString& folder, int rootId)
{
    const QDir dir(folder);
    std::vector<ButterflyLevel> levels = loadSnapTable<ButterflyLevel>(
        butterflyLevelColumns(), nullptr, dir.filePath(QStringLiteral("data1.bin")), QStringLiteral("dxLevelT5"));
    const QString nodesPath = dir.filePath(QStringLiteral("data2.bin"));
    std::vector<ButterflyRow> nodes =
        loadSnapTable<ButterflyRow>(butterflyRowColumns(), rowPersonW, nodesPath, QStringLiteral("dxNodesT5"));
    std::vector<ButterflyRow> children = loadSnapTable<ButterflyRow>(
        butterflyRowColumns(), rowPersonW, dir.filePath(QStringLiteral("data3.bin")), QStringLiteral("dxChildsT5"));
    std::vector<ButterflyFamily> families = loadSnapTable<ButterflyFamily>(
        butterflyFamilyColumns(), famPersonW, dir.filePath(QStringLiteral("data4.bin")), QStringLiteral("dxFamsT5"));

    // The first node must be the root's own card: right person, level 0, no parent, valid id. This
    // is checked before `chart` is touched, so the error leaves the chart as it was.
    if (nodes.empty() || nodes.front().person.PERS_ID != rootId || nodes.front().LEVEL_NO != 0
        || nodes.front().PARENT_ID != -1 || nodes.front().NODE_ID < 1)
        throw Error(QStringLiteral("The file %1 holds no butterfly of this person.")
                        .arg(QDir::toNativeSeparators(nodesPath)));

    // Each ancestor hangs from an earlier card, one level further out on its
    // side: the tree has no loop and no level beyond its own depth.
    QHash<int, const ButterflyRow*> kept; // NODE_ID -> row
    std::vector<ButterflyRow> goodNodes;
    // At most one row is added for each loaded node, so this room is enough and the vector never
    // moves its elements while `kept` points at them.
    goodNodes.reserve(nodes.size());
    int couple = 0;
    QSet<qint64> held; // level and side pairs of the kept nodes
    // Packs level and side into one number: level 2 on side M (code 77) gives 2 * 256 + 77 = 589,
    // on side F (code 70) 582. Level 0 without a side gives 0.
    const auto key = [](int level, const QString& type) {
        return (static_cast<qint64>(level) << 8) | (type.isEmpty() ? 0 : type.at(0).unicode() & 0xFF);
    };
    for (ButterflyRow& r : nodes) {
        if (r.NODE_ID < 1 || kept.contains(r.NODE_ID))
            continue;
        if (r.PARENT_ID == -1) {
            // Level 0 has room for two cards, the first node and one more. The level is tested
            // first, so a parentless row on another level is dropped without using up a place.
            if (r.LEVEL_NO != 0 || ++couple > 2)
                continue;
        } else {
            // PARENT_ID names the card this ancestor hangs from, which is its child in the family.
            // That card must already have been kept, so a row standing before its child in the
            // file is dropped, and so are the ancestors of a dropped row.
            const ButterflyRow* child = kept.value(r.PARENT_ID);
            // From a card on level 1 of side M just a row on level 2 of side M can follow. A level
            // 0 card with an empty TYPE lets either side begin.
            if (!child || r.LEVEL_NO != child->LEVEL_NO + 1 || !isSide(r.TYPE)
                || (!child->TYPE.isEmpty() && r.TYPE != child->TYPE))
                continue;
        }
        goodNodes.push_back(std::move(r));
        // The vector holds its room: the pointers stay valid.
        kept.insert(goodNodes.back().NODE_ID, &goodNodes.back());
        // `r` has been moved from by now, so its values are read from the stored row.
        held.insert(key(goodNodes.back().LEVEL_NO, goodNodes.back().TYPE));
    }
    std::vector<ButterflyLevel> goodLevels;
    QSet<qint64> levelSeen;
    for (ButterflyLevel& l : levels) {
        // Level 0 belongs to neither side. Clearing its TYPE gives all rows of that level the same
        // key, so that one of them remains.
        if (l.LEVEL_NO == 0)
            l.TYPE.clear();
        const qint64 k = key(l.LEVEL_NO, l.TYPE);
        // Level 0 stays even without a matching key in `held`. A level further out is kept if at
        // least one node stands there on the same side: if no ancestor on side F at level 3 was
        // kept, that level goes too.
        if ((l.LEVEL_NO != 0 && !held.contains(k)) || levelSeen.contains(k))
            continue;
        levelSeen.insert(k);
        goodLevels.push_back(std::move(l));
    }
    std::vector<ButterflyRow> goodChildren;
    for (ButterflyRow& c : children) {
        // Children and nodes draw their ids from one range, so a child whose id a kept node or an
        // earlier child already has is left out.
        if (c.NODE_ID < 1 || kept.contains(c.NODE_ID))
            continue;
        // Whatever the file says, children stand on level 0 with no parent and no side.
        c.PARENT_ID = -1;
        c.LEVEL_NO = 0;
        c.TYPE.clear();
        // Marks the id as taken. The null pointer is never followed, as the nodes have all been
        // linked by now and the loop over children just asks whether an id is present.
        kept.insert(c.NODE_ID, nullptr);
        goodChildren.push_back(std::move(c));
    }
    std::vector<ButterflyFamily> goodFamilies;
    QSet<int> famSeen;
    for (ButterflyFamily& f : families) {
        // The first row of a family wins; ids below 1 are refused, as with the nodes.
        if (f.FAM_ID < 1 || famSeen.contains(f.FAM_ID))
            continue;
        famSeen.insert(f.FAM_ID);
        goodFamilies.push_back(std::move(f));
    }
    // The four tables are replaced together after all checks, so the chart does not end up with
    // nodes from one snapshot and families from another.
    chart.dxLevelT5 = std::move(goodLevels);
    chart.dxNodesT5 = std::move(goodNodes);
    chart.dxChildsT5 = std::move(goodChildren);
    chart.dxFamsT5 = std::move(goodFamilies);
}

} // namespace kl::charts
