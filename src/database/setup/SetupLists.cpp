/*
 * Loads the setup lists of a project into a Lists object, checks them and writes the changed pages
 * back. The load functions refill the row lists, the check functions return the first problem
 * found or nothing, and saveProjectPages runs the save helpers in one transaction without calling
 * the checks itself. A row without a database key is inserted on saving; keys of removed rows wait
 * in separate delete lists. Children find their parent through in-memory numbers (ID, recId,
 * TEMPL_ID_TECH), so they can belong to a parent that has no database key yet.
 */
#include "database/setup/SetupLists.h"

#include "common/dates/DateWords.h"
#include "common/strings/UIStrings.h"
#include "database/dates/RebuildDateStrings.h"
#include "database/schema/GedcomEvents.h"
#include "database/setup/PersonColumns.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <algorithm>

namespace kl::setup {

namespace {

// Keeps NULL apart from 0: for a key, an empty optional means a row not stored yet, and for
// DOC_TYPE_ID it means that no type is chosen, which checkDocuments reports.
std::optional<int> optInt(const db::Statement& q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    return static_cast<int>(q.int64(i));
}

// The reverse of optInt for binding: an empty optional becomes an invalid QVariant instead of 0,
// so a missing DOC_TYPE_ID is not written as key 0.
QVariant nullable(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// The kinds whose COLUMN_SIZE is loaded and must not be 0. MEMO belongs here although
// personColumnJetType gives its column no width.
bool sizedKind(const QString& kind)
{
    return kind == QLatin1String("TEXT") || kind == QLatin1String("URL") || kind == QLatin1String("MEMO")
           || kind == QLatin1String("LIST");
}

// Call it directly after the INSERT whose key is wanted, before another row goes into the same
// table.
int newKey(db::Connection& c, const QString& table)
{
    return static_cast<int>(c.lastInsertIdFor(table));
}

} // namespace

// --- loading ---------------------------------------------------------------

void loadFactTypes(db::Connection& project, Lists& l)
{
    l.dxFactType.clear();
    l.dxFactTypeList.clear();
    // Categories and types share one series of numbers, so an ID is unique in the whole tree and
    // PARENT_ID 0 can mark a category. A first category with three active types takes 1 and its
    // types 2 to 4; the next category gets 5.
    int counter = 1;
    auto cats = project.prepare(
        QStringLiteral("SELECT FACT_TYPE_CAT_ID, FACT_TYPE_CAT_NAME, SORT_NO FROM FACT_TYPE_CAT ORDER BY SORT_NO"));
    // The two inner statements are prepared once and then reset and bound again for each category
    // or LIST type.
    auto types = project.prepare(QStringLiteral(
        "SELECT FACT_TYPE_ID, FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_SIZE, SHOW_IN_TBL, SHOW_IN_STAT, COLUMN_NAME, "
        "SORT_NO, FACT_TYPE_CODE, ACTIVE FROM FACT_TYPE WHERE FACT_TYPE_CAT_ID = ? ORDER BY SORT_NO"));
    auto values = project.prepare(
        QStringLiteral("SELECT FACT_TYPE_LIST_ID, VALUE_TEXT FROM FACT_TYPE_LIST WHERE FACT_TYPE_ID = ?"));
    while (cats->step()) {
        FactRow cat;
        cat.recId = l.newRecId();
        cat.ID = counter++;
        cat.PARENT_ID = 0;
        cat.NODE_NAME = cats->text(1);
        cat.FACT_TYPE_CAT_ID = optInt(*cats, 0);
        cat.IMAGE_INDEX = 37;
        cat.SORT_NO = static_cast<int>(cats->int64(2));
        l.dxFactType.push_back(cat);
        types->reset();
        types->bind(1, cats->value(0));
        while (types->step()) {
            // An inactive type stays in the database but gets no row and uses up no number. Since
            // saving walks the rows, such a type is not updated there either.
            if (types->int64(9) == 0)
                continue;
            FactRow t;
            t.recId = l.newRecId();
            t.ID = counter++;
            t.PARENT_ID = cat.ID;
            t.NODE_NAME = types->text(1);
            t.COLUMN_TYPE = types->text(2);
            if (sizedKind(t.COLUMN_TYPE))
                t.COLUMN_SIZE = static_cast<int>(types->int64(3));
            t.SHOW_IN_TBL = types->int64(4) != 0;
            t.SHOW_IN_STAT = types->int64(5) != 0;
            t.COLUMN_NAME = types->text(6);
            t.FACT_TYPE_ID = optInt(*types, 0);
            t.IMAGE_INDEX = 188;
            t.SORT_NO = static_cast<int>(types->int64(7));
            t.FACT_CODE = types->text(8);
            l.dxFactType.push_back(t);
            if (t.COLUMN_TYPE == QLatin1String("LIST")) {
                values->reset();
                values->bind(1, types->value(0));
                // A value is tied to its type by recId, not by FACT_TYPE_ID, so the values of a
                // type that is not stored yet can be matched in the same way.
                while (values->step())
                    l.dxFactTypeList.push_back({optInt(*values, 0), t.recId, values->text(1)});
            }
        }
    }
}

void loadTemplates(db::Connection& project, Lists& l)
{
    l.dxTempl.clear();
    l.dxTemplItem.clear();
    auto t = project.prepare(QStringLiteral("SELECT TEMPL_ID, TEMPL_NAME, SEX_M, SEX_F, SEX_N, ACTION_FN FROM TEMPL"));
    while (t->step()) {
        TemplRow r;
        r.TEMPL_ID = optInt(*t, 0);
        r.TEMPL_NAME = t->text(1);
        r.SEX_M = t->int64(2) != 0;
        r.SEX_F = t->int64(3) != 0;
        r.SEX_N = t->int64(4) != 0;
        // The number by which items find their template in memory. For a stored template it equals
        // the key; a template added later needs a value that no other template has, or
        // saveTemplates would give it the other's items.
        r.TEMPL_ID_TECH = r.TEMPL_ID.value_or(0);
        r.ACTION_FN = static_cast<int>(t->int64(5));
        l.dxTempl.push_back(r);
    }
    auto i = project.prepare(
        QStringLiteral("SELECT TEMPL_ITEM_ID, TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID FROM TEMPL_ITEM"));
    // The second field is the stored TEMPL_ID, which matches the TEMPL_ID_TECH set above for the
    // same template.
    while (i->step())
        l.dxTemplItem.push_back({optInt(*i, 0), static_cast<int>(i->int64(1)), i->text(2), i->text(3), i->text(4),
                                 i->text(5), static_cast<int>(i->int64(6))});
}

void loadNotifications(db::Connection& project, Lists& l)
{
    l.dxNotify.clear();
    const QVariant stored = project.scalar(
        QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, QStringLiteral("NOTIFICATION")}});
    QString value;
    if (stored.isValid()) {
        value = stored.toString();
    } else {
        project.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                     {{{}, QStringLiteral("NOTIFICATION")}, {{}, QStringLiteral("67_1")}});
        value = QStringLiteral("67_0");
    }
    // The setting is a list of type_frequency pairs: "5_1;8_2" gives the rows (5, 1) and (8, 2).
    // Empty pieces are skipped, so an empty text or a trailing semicolon adds no row.
    for (const QString& piece : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('_'));
        bool okType = false, okFreq = false;
        // value() returns an empty string for a part that is not there, and toInt refuses that. So
        // "5" without an underscore ends in the error below, just as "5_x" does.
        const int type = parts.value(0).toInt(&okType, 10);
        const int freq = parts.value(1).toInt(&okFreq, 10);
        if (!okType || !okFreq)
            throw Error(QStringLiteral("'%1' is not a valid reminder of the project settings.").arg(piece));
        l.dxNotify.push_back({type, freq});
    }
}

QString notificationText(const std::vector<NotifyRow>& rows)
{
    // Writes the form that loadNotifications reads. A missing number would become 0, but
    // checkNotifications reports such rows beforehand when it is run.
    QStringList pieces;
    for (const NotifyRow& r : rows)
        pieces << QStringLiteral("%1_%2").arg(r.EVEN_TYPE_ID.value_or(0)).arg(r.FREQ_ID.value_or(0));
    return pieces.join(QLatin1Char(';'));
}

void loadDocTabs(db::Connection& project, Lists& l)
{
    l.dxDocTabs.clear();
    // The highest SORT_NO is gathered while reading and stays 0 when there are no tabs.
    l.fMaxDocTabSortNo = 0;
    auto q = project.prepare(QStringLiteral(
        "SELECT DOC_KIND_ID, DOC_KIND_NAME, DOC_KIND_HINT, IMAGE_INDEX, SORT_NO FROM DOC_KIND ORDER BY SORT_NO"));
    // The rows arrive in SORT_NO order, and their place in the vector then counts as the tab
    // order: saveDocuments numbers them anew from it.
    while (q->step()) {
        DocTabRow r{optInt(*q, 0), q->text(1), q->text(2), static_cast<int>(q->int64(3)),
                    static_cast<int>(q->int64(4))};
        l.fMaxDocTabSortNo = std::max(l.fMaxDocTabSortNo, r.SORT_NO);
        l.dxDocTabs.push_back(r);
    }
}

void loadFileExt(db::Connection& project, Lists& l)
{
    l.dxFileExt.clear();
    auto q = project.prepare(QStringLiteral("SELECT FILE_EXT_ID, FILE_EXT, DOC_TYPE_ID FROM FILE_EXT"));
    while (q->step())
        l.dxFileExt.push_back({optInt(*q, 0), q->text(1), optInt(*q, 2)});
    // Set last, so a read that throws does not mark the list as loaded.
    l.fileExtLoaded = true;
}

void loadPlaceTypes(db::Connection& project, Lists& l)
{
    l.dxPlaceType.clear();
    // TYPE_NAME_EN is read into the row, but savePlaceTypes does not write it, so changing it in
    // memory has no effect on the project.
    auto q = project.prepare(
        QStringLiteral("SELECT PLACE_TYPE_ID, IMAGE_ID, TYPE_NAME, TYPE_NAME_EN, NOTES FROM PLACE_TYPE"));
    while (q->step())
        l.dxPlaceType.push_back(
            {optInt(*q, 0), static_cast<int>(q->int64(1)), q->text(2), q->text(3), q->text(4)});
}

void loadEventTabs(db::Connection& project, Lists& l)
{
    l.dxEvenTabs.clear();
    l.dxEven.clear();
    l.fMaxEvenTabSortNo = 0;
    // Tabs with a key of 1 or less are left out of the list. saveEventTabs accordingly starts
    // numbering at 2.
    auto tabs = project.prepare(QStringLiteral("SELECT TAB_ID, TAB_NAME, TAB_HINT, IMAGE_INDEX, SORT_NO, COLUMN_SET "
                                               "FROM TABS WHERE TAB_ID > 1 ORDER BY SORT_NO"));
    // The inner join drops an entry whose event type is not in EVEN_TYPE, so it does not appear
    // under the tab.
    auto types = project.prepare(QStringLiteral(
        "SELECT TE.TAB_EVEN_TYPE_ID, TE.TAB_ID, TE.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME FROM TAB_EVEN_TYPE AS TE "
        "INNER JOIN EVEN_TYPE AS ET ON TE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID WHERE TE.TAB_ID = ? ORDER BY TE.SORT_NO"));
    while (tabs->step()) {
        EvenTabRow t;
        t.recId = l.newRecId();
        t.TAB_ID = optInt(*tabs, 0);
        t.TAB_NAME = tabs->text(1);
        t.TAB_HINT = tabs->text(2);
        t.IMAGE_INDEX = static_cast<int>(tabs->int64(3));
        t.SORT_NO = static_cast<int>(tabs->int64(4));
        t.COLUMN_SET = static_cast<int>(tabs->int64(5));
        l.fMaxEvenTabSortNo = std::max(l.fMaxEvenTabSortNo, t.SORT_NO);
        l.dxEvenTabs.push_back(t);
        types->reset();
        types->bind(1, tabs->value(0));
        // Events are numbered from 1 within their tab instead of keeping the stored SORT_NO:
        // stored 3, 7, 7 become 1, 2, 3 in memory.
        int n = 1;
        while (types->step())
            l.dxEven.push_back({optInt(*types, 0), static_cast<int>(types->int64(1)),
                                static_cast<int>(types->int64(2)), types->text(3), n++, t.recId});
    }
}

// --- order -----------------------------------------------------------------

std::vector<int> factChildren(const Lists& l, int parentId)
{
    // The result holds positions in dxFactType, not IDs, so it is valid only until rows are
    // inserted, removed or moved there.
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(l.dxFactType.size()); ++i)
        if (l.dxFactType[static_cast<size_t>(i)].PARENT_ID == parentId)
            rows.push_back(i);
    // A stable sort, so rows with the same SORT_NO keep their order in the vector and the result
    // does not change from call to call.
    std::stable_sort(rows.begin(), rows.end(), [&l](int a, int b) {
        return l.dxFactType[static_cast<size_t>(a)].SORT_NO < l.dxFactType[static_cast<size_t>(b)].SORT_NO;
    });
    return rows;
}

std::vector<int> factTreeOrder(const Lists& l)
{
    // Flattens the tree to a category, its types, then the next category. With categories at
    // positions 0 and 3 and types at 1, 2 and 4, the order is 0, 1, 2, 3, 4. A type whose parent
    // is not in the list does not appear.
    std::vector<int> order;
    for (int cat : factChildren(l, 0)) {
        order.push_back(cat);
        for (int t : factChildren(l, l.dxFactType[static_cast<size_t>(cat)].ID))
            order.push_back(t);
    }
    return order;
}

std::vector<int> tabEvents(const Lists& l, int tabRecId)
{
    // Matches by tabRecId instead of TAB_ID, because a new tab has no TAB_ID before it is saved.
    // As in factChildren, the result holds positions, here in dxEven.
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(l.dxEven.size()); ++i)
        if (l.dxEven[static_cast<size_t>(i)].tabRecId == tabRecId)
            rows.push_back(i);
    std::stable_sort(rows.begin(), rows.end(), [&l](int a, int b) {
        return l.dxEven[static_cast<size_t>(a)].SORT_NO < l.dxEven[static_cast<size_t>(b)].SORT_NO;
    });
    return rows;
}

// --- checks ----------------------------------------------------------------

std::optional<ListProblem> checkFactTypes(const Lists& l)
{
    QStringList codes;
    // Going in tree order makes the reported problem the topmost one in the tree, while the row
    // number returned is still a position in dxFactType.
    for (int i : factTreeOrder(l)) {
        const FactRow& r = l.dxFactType[static_cast<size_t>(i)];
        if (r.isCategory()) {
            // A category needs nothing but a name; the checks further down apply to fact types.
            if (r.NODE_NAME.isEmpty())
                return ListProblem{GetUIString(sWarnEvenType2), i};
            continue;
        }
        if (r.NODE_NAME.isEmpty())
            return ListProblem{GetUIString(sWarnSetting1), i};
        if (r.COLUMN_TYPE.isEmpty())
            return ListProblem{GetUIString(sWarnSetting2), i};
        if (sizedKind(r.COLUMN_TYPE) && r.COLUMN_SIZE == 0)
            return ListProblem{GetUIString(sWarnSetting4), i};
        // Codes must be unique across all categories, compared with case. Types without a code are
        // passed over, so several can lack one, as those inserted by saveFactTypes do.
        if (!r.FACT_CODE.isEmpty()) {
            if (codes.contains(r.FACT_CODE))
                return ListProblem{text::Format(GetUIString(sWarnSetting5), {r.FACT_CODE}), i};
            codes << r.FACT_CODE;
        }
    }
    return std::nullopt;
}

std::optional<ListProblem> checkTemplates(const Lists& l)
{
    // Each sex needs exactly one template, but one template may serve several: a template for M
    // and N beside one for F counts 1, 1, 1 and passes. Two for M, or none, is a problem. It
    // concerns the list as a whole, so no row is given.
    int m = 0, f = 0, n = 0;
    for (const TemplRow& t : l.dxTempl) {
        m += t.SEX_M ? 1 : 0;
        f += t.SEX_F ? 1 : 0;
        n += t.SEX_N ? 1 : 0;
    }
    if (m != 1)
        return ListProblem{GetUIString(sWarnSetting7)};
    if (f != 1)
        return ListProblem{GetUIString(sWarnSetting8)};
    if (n != 1)
        return ListProblem{GetUIString(sWarnSetting9)};
    return std::nullopt;
}

std::optional<ListProblem> checkNotifications(const Lists& l)
{
    for (int i = 0; i < static_cast<int>(l.dxNotify.size()); ++i) {
        // Both numbers must be chosen. The row is checked type first, so a row lacking both is
        // reported for its event type.
        if (!l.dxNotify[static_cast<size_t>(i)].EVEN_TYPE_ID)
            return ListProblem{GetUIString(sWarnEven1), i};
        if (!l.dxNotify[static_cast<size_t>(i)].FREQ_ID)
            return ListProblem{GetUIString(sWarnSetting13), i};
    }
    return std::nullopt;
}

std::optional<ListProblem> checkDocuments(const Lists& l)
{
    for (int i = 0; i < static_cast<int>(l.dxDocTabs.size()); ++i)
        if (l.dxDocTabs[static_cast<size_t>(i)].DOC_KIND_NAME.isEmpty())
            return ListProblem{GetUIString(sWarnSetting10), i};
    // Two lists share one row number in the result. The base sets file extensions apart from
    // document tabs: the third extension gives kFileExtRowBase + 2, the third tab plain 2.
    for (int i = 0; i < static_cast<int>(l.dxFileExt.size()); ++i)
        if (!l.dxFileExt[static_cast<size_t>(i)].DOC_TYPE_ID)
            return ListProblem{GetUIString(sWarnSetting6), kFileExtRowBase + i};
    return std::nullopt;
}

std::optional<ListProblem> checkPlaceTypes(const Lists& l)
{
    for (int i = 0; i < static_cast<int>(l.dxPlaceType.size()); ++i)
        if (l.dxPlaceType[static_cast<size_t>(i)].TYPE_NAME.isEmpty())
            return ListProblem{GetUIString(sWarnSetting10), i};
    return std::nullopt;
}

std::optional<ListProblem> checkEventTabs(const Lists& l)
{
    for (int i = 0; i < static_cast<int>(l.dxEvenTabs.size()); ++i)
        if (l.dxEvenTabs[static_cast<size_t>(i)].TAB_NAME.isEmpty())
            return ListProblem{GetUIString(sWarnTabName), i};
    return std::nullopt;
}

// --- saving ----------------------------------------------------------------

namespace {

// The order of the steps matters. Categories come first, because a new category's key is needed by
// its types; the types come before their list values for the same reason. The entries put into
// `columns` tell the caller which person columns came, went or changed.
void saveFactTypes(db::Connection& c, Lists& l, ColumnChanges& columns, const std::function<void()>& closePersons)
{
    bool personsClosed = false;
    // Runs closePersons at most once, right before the first column change, and not at all when no
    // column is affected. An empty function is allowed and skipped.
    auto beforeColumnChange = [&] {
        if (!personsClosed && closePersons)
            closePersons();
        personsClosed = true;
    };
    // 1. categories
    for (FactRow& r : l.dxFactType) {
        if (!r.isCategory())
            continue;
        // A key below 1 counts as not stored, just like a missing one; the fact types below follow
        // the same rule.
        if (!r.FACT_TYPE_CAT_ID || *r.FACT_TYPE_CAT_ID < 1) {
            c.exec(QStringLiteral("INSERT INTO FACT_TYPE_CAT (FACT_TYPE_CAT_NAME, SORT_NO) VALUES (?, ?)"),
                   {{{}, r.NODE_NAME}, {{}, r.SORT_NO}});
            r.FACT_TYPE_CAT_ID = newKey(c, QStringLiteral("FACT_TYPE_CAT"));
        } else {
            c.exec(QStringLiteral("UPDATE FACT_TYPE_CAT SET FACT_TYPE_CAT_NAME = ?, SORT_NO = ? WHERE FACT_TYPE_CAT_ID = ?"),
                   {{{}, r.NODE_NAME}, {{}, r.SORT_NO}, {{}, *r.FACT_TYPE_CAT_ID}});
        }
    }
    // 2. deleted categories
    for (int id : l.dxFactTypeCatDelete)
        c.exec(QStringLiteral("DELETE FROM FACT_TYPE_CAT WHERE FACT_TYPE_CAT_ID = ?"), {{{}, id}});
    // 3. fact types
    auto stored = c.prepare(QStringLiteral("SELECT FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_NAME, SHOW_IN_TBL, "
                                           "COLUMN_TYPE, COLUMN_SIZE FROM FACT_TYPE WHERE FACT_TYPE_ID = ?"));
    auto insertValue = c.prepare(QStringLiteral("INSERT INTO FACT_TYPE_LIST (FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?)"));
    auto updateValue = c.prepare(QStringLiteral("UPDATE FACT_TYPE_LIST SET VALUE_TEXT = ? WHERE FACT_TYPE_LIST_ID = ?"));
    for (FactRow& r : l.dxFactType) {
        if (r.isCategory())
            continue;
        // The parent is looked up by its in-memory ID. Its database key is there by now even for a
        // new category, since step 1 filled it in. Without a matching parent the key stays 0.
        int catId = 0;
        for (const FactRow& p : l.dxFactType)
            if (p.ID == r.PARENT_ID)
                catId = p.FACT_TYPE_CAT_ID.value_or(0);
        int typeId = 0;
        if (!r.FACT_TYPE_ID || *r.FACT_TYPE_ID < 1) {
            const int size = sizedKind(r.COLUMN_TYPE) ? r.COLUMN_SIZE : 0;
            // COLUMN_NAME starts as null because it contains the key, which exists only after the
            // INSERT. For key 12 the UPDATE below then stores "COL_12".
            c.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, SHOW_IN_TBL, COLUMN_TYPE, "
                                  "COLUMN_SIZE, COLUMN_NAME, ACTIVE, SHOW_IN_STAT, FACT_TYPE_CAT_ID, SORT_NO) VALUES "
                                  "(null, ?, ?, ?, ?, null, 1, ?, ?, ?)"),
                   {{{}, r.NODE_NAME}, {{}, r.SHOW_IN_TBL ? 1 : 0}, {{}, r.COLUMN_TYPE}, {{}, size},
                    {{}, r.SHOW_IN_STAT ? 1 : 0}, {{}, catId}, {{}, r.SORT_NO}});
            typeId = newKey(c, QStringLiteral("FACT_TYPE"));
            const QString column = personColumnName(typeId);
            c.exec(QStringLiteral("UPDATE FACT_TYPE SET COLUMN_NAME = ? WHERE FACT_TYPE_ID = ?"),
                   {{{}, column}, {{}, typeId}});
            if (r.SHOW_IN_TBL) {
                beforeColumnChange();
                // No fill is needed here: a type just inserted has no facts yet.
                addPersonColumn(c, typeId, r.COLUMN_TYPE);
                columns.added << FieldItem{column, r.COLUMN_TYPE, r.NODE_NAME, r.COLUMN_SIZE};
            }
        } else {
            typeId = *r.FACT_TYPE_ID;
            stored->reset();
            stored->bind(1, typeId);
            // The old values must be read before the UPDATE overwrites them, as they decide what
            // happens to the column. When the type is gone from the table, the error leaves
            // saveProjectPages before its commit.
            if (!stored->step())
                throw Error(QStringLiteral("The fact type %1 no longer exists.").arg(typeId));
            const QString oldName = stored->text(1);
            const bool oldShown = stored->int64(3) != 0;
            const QString oldType = stored->text(4);
            const int oldSize = static_cast<int>(stored->int64(5));
            c.exec(QStringLiteral("UPDATE FACT_TYPE SET FACT_TYPE_NAME = ?, SHOW_IN_TBL = ?, COLUMN_TYPE = ?, "
                                  "COLUMN_SIZE = ?, ACTIVE = 1, SHOW_IN_STAT = ?, FACT_TYPE_CAT_ID = ?, SORT_NO = ? "
                                  "WHERE FACT_TYPE_ID = ?"),
                   {{{}, r.NODE_NAME}, {{}, r.SHOW_IN_TBL ? 1 : 0}, {{}, r.COLUMN_TYPE}, {{}, r.COLUMN_SIZE},
                    {{}, r.SHOW_IN_STAT ? 1 : 0}, {{}, catId}, {{}, r.SORT_NO}, {{}, typeId}});
            // The column's name comes from the key alone; the stored name never reaches SQL.
            const QString column = personColumnName(typeId);
            // Old and new SHOW_IN_TBL choose the case: shown to hidden drops the column, hidden to
            // shown adds it, shown both times compares type, size and name. A type hidden both
            // times needs nothing.
            if (oldShown && !r.SHOW_IN_TBL) {
                // Only the column goes: the persons keep their values of the type.
                beforeColumnChange();
                dropPersonColumn(c, typeId);
                columns.dropped << FieldItem{column, {}, {}, 0};
            } else if (!oldShown && r.SHOW_IN_TBL) {
                beforeColumnChange();
                addPersonColumn(c, typeId, r.COLUMN_TYPE);
                // Unlike a new type, this one may have facts stored while it was hidden, so the
                // fresh column is filled from them.
                fillPersonColumn(c, typeId, r.COLUMN_TYPE);
                columns.added << FieldItem{column, r.COLUMN_TYPE, r.NODE_NAME, r.COLUMN_SIZE};
            } else if (oldShown && r.SHOW_IN_TBL) {
                // A change of type or size goes before a change of name. When both happen there is
                // one entry under `altered`, and it carries the new title as well.
                if (oldType != r.COLUMN_TYPE || oldSize != r.COLUMN_SIZE) {
                    // SQLite keeps no text width; the grid takes the new width and editor.
                    beforeColumnChange();
                    columns.altered << FieldItem{column, r.COLUMN_TYPE, r.NODE_NAME, r.COLUMN_SIZE};
                } else if (r.NODE_NAME != oldName) {
                    columns.retitled << FieldItem{column, r.COLUMN_TYPE, r.NODE_NAME, r.COLUMN_SIZE};
                }
            }
        }
        if (r.COLUMN_TYPE == QLatin1String("LIST")) {
            for (FactListValue& v : l.dxFactTypeList) {
                // The list holds the values of all LIST types together; recId picks those of this
                // one.
                if (v.REC_ID_FT != r.recId)
                    continue;
                // A new value is bound to typeId, which is known here for both a new and an
                // existing type.
                if (!v.FACT_TYPE_LIST_ID) {
                    insertValue->reset();
                    insertValue->bind(1, typeId);
                    insertValue->bind(2, v.VALUE_TEXT);
                    insertValue->execute();
                    v.FACT_TYPE_LIST_ID = newKey(c, QStringLiteral("FACT_TYPE_LIST"));
                } else {
                    updateValue->reset();
                    updateValue->bind(1, v.VALUE_TEXT);
                    updateValue->bind(2, *v.FACT_TYPE_LIST_ID);
                    updateValue->execute();
                }
            }
        }
        // The row takes its key and column name, so a later save of the same list updates the type
        // instead of inserting it again.
        r.FACT_TYPE_ID = typeId;
        r.COLUMN_NAME = personColumnName(typeId);
    }
    // 5. deleted fact types
    for (int id : l.dxFactTypeDelete) {
        // SHOW_IN_TBL has to be read before the DELETE removes the row. A type no longer stored
        // counts as not shown, and the look at PERS further down still finds a column left for it.
        stored->reset();
        stored->bind(1, id);
        const bool shown = stored->step() && stored->int64(3) != 0;
        c.exec(QStringLiteral("DELETE FROM FACT_TYPE WHERE FACT_TYPE_ID = ?"), {{{}, id}});
        // The type's facts go with what hangs off them, as a person's do.
        const QString facts = QStringLiteral("SELECT PERS_FACT_ID FROM PERS_FACT WHERE FACT_TYPE_ID = ?");
        // The dependent rows go first: the subquery finds them through PERS_FACT and would match
        // nothing once the facts are deleted. deleteGedcomFacts below gets the same subquery and
        // must run before that too.
        for (const char* t : {"PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR"})
            c.exec(QStringLiteral("DELETE FROM %1 WHERE PERS_FACT_ID IN (%2)").arg(QString::fromLatin1(t), facts), {{{}, id}});
        deleteGedcomFacts(c, facts, {{{}, id}});
        c.exec(QStringLiteral("DELETE FROM PERS_FACT WHERE FACT_TYPE_ID = ?"), {{{}, id}});
        if (shown || c.columnExists(QStringLiteral("PERS"), personColumnName(id))) {
            beforeColumnChange();
            // Reported only when a column was really dropped, so the caller is not told of one
            // that PERS did not have.
            if (dropPersonColumn(c, id))
                columns.dropped << FieldItem{personColumnName(id), {}, {}, 0};
        }
    }
    // 6. deleted values
    for (int id : l.dxFactTypeListDelete)
        c.exec(QStringLiteral("DELETE FROM FACT_TYPE_LIST WHERE FACT_TYPE_LIST_ID = ?"), {{{}, id}});
}

// Writes the templates with their items, removes what was deleted, and then renews the display
// names, which are built from these templates.
void saveTemplates(db::Connection& c, Lists& l)
{
    const QString insertItem = QStringLiteral(
        "INSERT INTO TEMPL_ITEM (TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID) VALUES (?, ?, ?, ?, ?, ?)");
    for (TemplRow& t : l.dxTempl) {
        // The order fits the placeholders of both statements. The UPDATE needs one more at its
        // end, the key, which is appended to a copy.
        const db::Params values = {{{}, t.TEMPL_NAME}, {{}, t.SEX_M ? 1 : 0}, {{}, t.SEX_F ? 1 : 0},
                                   {{}, t.SEX_N ? 1 : 0}, {{}, t.ACTION_FN}};
        if (!t.TEMPL_ID) {
            c.exec(QStringLiteral("INSERT INTO TEMPL (TEMPL_NAME, SEX_M, SEX_F, SEX_N, ACTION_FN) VALUES (?, ?, ?, ?, ?)"),
                   values);
            const int id = newKey(c, QStringLiteral("TEMPL"));
            // Items point to the in-memory number of the new template; they are stored under the
            // key just received.
            for (TemplItemRow& i : l.dxTemplItem) {
                if (i.TEMPL_ID != t.TEMPL_ID_TECH)
                    continue;
                c.exec(insertItem, {{{}, id}, {{}, i.ITEM_NAME}, {{}, i.PRFX}, {{}, i.SPFX}, {{}, i.EMPTY_VALUE},
                                    {{}, i.SORT_ID}});
            }
            continue;
        }
        db::Params update = values;
        update.push_back({{}, *t.TEMPL_ID});
        c.exec(QStringLiteral("UPDATE TEMPL SET TEMPL_NAME = ?, SEX_M = ?, SEX_F = ?, SEX_N = ?, ACTION_FN = ? "
                              "WHERE TEMPL_ID = ?"),
               update);
        // The stored keys are collected before items are inserted, so new items cannot be taken
        // for removed ones. With 4, 5, 6 stored and 4, 6 plus a new item in the list, the new one
        // is inserted and 5 is deleted.
        QList<int> storedItems;
        auto q = c.prepare(QStringLiteral("SELECT TEMPL_ITEM_ID FROM TEMPL_ITEM WHERE TEMPL_ID = ?"));
        q->bind(1, *t.TEMPL_ID);
        while (q->step())
            storedItems << static_cast<int>(q->int64(0));
        QList<int> kept;
        for (TemplItemRow& i : l.dxTemplItem) {
            if (i.TEMPL_ID != t.TEMPL_ID_TECH)
                continue;
            if (!i.TEMPL_ITEM_ID) {
                c.exec(insertItem, {{{}, *t.TEMPL_ID}, {{}, i.ITEM_NAME}, {{}, i.PRFX}, {{}, i.SPFX},
                                    {{}, i.EMPTY_VALUE}, {{}, i.SORT_ID}});
            } else {
                kept << *i.TEMPL_ITEM_ID;
                c.exec(QStringLiteral("UPDATE TEMPL_ITEM SET ITEM_NAME = ?, PRFX = ?, SPFX = ?, EMPTY_VALUE = ?, "
                                      "SORT_ID = ? WHERE TEMPL_ITEM_ID = ?"),
                       {{{}, i.ITEM_NAME}, {{}, i.PRFX}, {{}, i.SPFX}, {{}, i.EMPTY_VALUE}, {{}, i.SORT_ID},
                        {{}, *i.TEMPL_ITEM_ID}});
            }
        }
        // Removed items have no delete list of their own: a stored item that is not in the list
        // any more counts as deleted.
        for (int id : storedItems)
            if (!kept.contains(id))
                c.exec(QStringLiteral("DELETE FROM TEMPL_ITEM WHERE TEMPL_ITEM_ID = ?"), {{{}, id}});
    }
    for (int id : l.dxTemplDelete) {
        c.exec(QStringLiteral("DELETE FROM TEMPL_ITEM WHERE TEMPL_ID = ?"), {{{}, id}});
        c.exec(QStringLiteral("DELETE FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, id}});
    }
    // Must come last, when templates, items and deletions are written, because it reads the
    // templates back from the database. It runs on each save of this page and rewrites the names
    // of all persons.
    RegenerateDisplayNames(c);
}

void saveDocuments(db::Connection& c, Lists& l)
{
    int n = 1;
    for (DocTabRow& r : l.dxDocTabs) {
        // The place in the vector decides the order, and the old SORT_NO is ignored: three tabs
        // get 1, 2, 3 whatever numbers they had.
        r.SORT_NO = n++;
        if (!r.DOC_KIND_ID) {
            c.exec(QStringLiteral("INSERT INTO DOC_KIND (IMAGE_INDEX, DOC_KIND_NAME, DOC_KIND_HINT, SORT_NO) VALUES (?, ?, ?, ?)"),
                   {{{}, r.IMAGE_INDEX}, {{}, r.DOC_KIND_NAME}, {{}, r.DOC_KIND_HINT}, {{}, r.SORT_NO}});
            r.DOC_KIND_ID = newKey(c, QStringLiteral("DOC_KIND"));
        } else {
            c.exec(QStringLiteral("UPDATE DOC_KIND SET IMAGE_INDEX = ?, DOC_KIND_NAME = ?, DOC_KIND_HINT = ?, "
                                  "SORT_NO = ? WHERE DOC_KIND_ID = ?"),
                   {{{}, r.IMAGE_INDEX}, {{}, r.DOC_KIND_NAME}, {{}, r.DOC_KIND_HINT}, {{}, r.SORT_NO},
                    {{}, *r.DOC_KIND_ID}});
        }
    }
    for (int id : l.dxDocTabsDelete) {
        c.exec(QStringLiteral("DELETE FROM DOC_KIND WHERE DOC_KIND_ID = ?"), {{{}, id}});
        // Documents of a deleted kind are kept and merely lose their kind.
        c.exec(QStringLiteral("UPDATE PERS_DOC SET DOC_KIND_ID = null WHERE DOC_KIND_ID = ?"), {{{}, id}});
    }
    for (FileExtRow& r : l.dxFileExt) {
        if (!r.FILE_EXT_ID) {
            c.exec(QStringLiteral("INSERT INTO FILE_EXT (DOC_TYPE_ID, FILE_EXT) VALUES (?, ?)"),
                   {{{}, nullable(r.DOC_TYPE_ID)}, {{}, r.FILE_EXT}});
            r.FILE_EXT_ID = newKey(c, QStringLiteral("FILE_EXT"));
        } else {
            c.exec(QStringLiteral("UPDATE FILE_EXT SET DOC_TYPE_ID = ?, FILE_EXT = ? WHERE FILE_EXT_ID = ?"),
                   {{{}, nullable(r.DOC_TYPE_ID)}, {{}, r.FILE_EXT}, {{}, *r.FILE_EXT_ID}});
        }
    }
}

// Saves the place types and passes a type's icon on to its places, which hold their own copy in
// PLACE.IMAGE_INDEX. A new type has no places yet, so its branch leaves PLACE alone.
void savePlaceTypes(db::Connection& c, Lists& l)
{
    for (PlaceTypeRow& r : l.dxPlaceType) {
        if (!r.PLACE_TYPE_ID) {
            c.exec(QStringLiteral("INSERT INTO PLACE_TYPE (IMAGE_ID, TYPE_NAME, NOTES) VALUES (?, ?, ?)"),
                   {{{}, r.IMAGE_ID}, {{}, r.TYPE_NAME}, {{}, r.NOTES}});
            r.PLACE_TYPE_ID = newKey(c, QStringLiteral("PLACE_TYPE"));
        } else {
            c.exec(QStringLiteral("UPDATE PLACE_TYPE SET IMAGE_ID = ?, TYPE_NAME = ?, NOTES = ? WHERE PLACE_TYPE_ID = ?"),
                   {{{}, r.IMAGE_ID}, {{}, r.TYPE_NAME}, {{}, r.NOTES}, {{}, *r.PLACE_TYPE_ID}});
            // Always, whether or not a place list is open: the places show their type's icon.
            c.exec(QStringLiteral("UPDATE PLACE SET IMAGE_INDEX = ? WHERE PLACE_TYPE_ID = ?"),
                   {{{}, r.IMAGE_ID}, {{}, *r.PLACE_TYPE_ID}});
        }
    }
    for (int id : l.dxPlaceTypeDelete)
        c.exec(QStringLiteral("DELETE FROM PLACE_TYPE WHERE PLACE_TYPE_ID = ?"), {{{}, id}});
}

// Saves the tabs in list order and, within each tab, its events. The tab goes first because its
// events are stored under its key, which a new tab gets here.
void saveEventTabs(db::Connection& c, Lists& l)
{
    int n = 2;
    for (EvenTabRow& t : l.dxEvenTabs) {
        t.SORT_NO = n++;
        if (!t.TAB_ID) {
            c.exec(QStringLiteral("INSERT INTO TABS (TAB_NAME, TAB_HINT, IMAGE_INDEX, SORT_NO, COLUMN_SET) VALUES (?, ?, ?, ?, ?)"),
                   {{{}, t.TAB_NAME}, {{}, t.TAB_HINT}, {{}, t.IMAGE_INDEX}, {{}, t.SORT_NO}, {{}, t.COLUMN_SET}});
            t.TAB_ID = newKey(c, QStringLiteral("TABS"));
        } else {
            c.exec(QStringLiteral("UPDATE TABS SET TAB_NAME = ?, TAB_HINT = ?, IMAGE_INDEX = ?, SORT_NO = ?, "
                                  "COLUMN_SET = ? WHERE TAB_ID = ?"),
                   {{{}, t.TAB_NAME}, {{}, t.TAB_HINT}, {{}, t.IMAGE_INDEX}, {{}, t.SORT_NO}, {{}, t.COLUMN_SET},
                    {{}, *t.TAB_ID}});
        }
        int k = 1;
        // tabEvents has sorted and returned the positions before the loop starts, so writing new
        // SORT_NO values inside it does not disturb the order.
        for (int i : tabEvents(l, t.recId)) {
            EvenRow& e = l.dxEven[static_cast<size_t>(i)];
            e.SORT_NO = k++;
            e.TAB_ID = *t.TAB_ID;
            if (!e.TAB_EVEN_TYPE_ID) {
                c.exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (?, ?, ?)"),
                       {{{}, *t.TAB_ID}, {{}, e.EVEN_TYPE_ID}, {{}, e.SORT_NO}});
                e.TAB_EVEN_TYPE_ID = newKey(c, QStringLiteral("TAB_EVEN_TYPE"));
            } else {
                // An existing entry changes its place alone; its tab and event type in the
                // database stay as they are.
                c.exec(QStringLiteral("UPDATE TAB_EVEN_TYPE SET SORT_NO = ? WHERE TAB_EVEN_TYPE_ID = ?"),
                       {{{}, e.SORT_NO}, {{}, *e.TAB_EVEN_TYPE_ID}});
            }
        }
    }
    // The tab's entries are deleted with it by TAB_ID. Should one of them also be in dxEvenDelete,
    // the later DELETE simply finds no row.
    for (int id : l.dxEvenTabsDelete) {
        c.exec(QStringLiteral("DELETE FROM TABS WHERE TAB_ID = ?"), {{{}, id}});
        c.exec(QStringLiteral("DELETE FROM TAB_EVEN_TYPE WHERE TAB_ID = ?"), {{{}, id}});
    }
    for (int id : l.dxEvenDelete)
        c.exec(QStringLiteral("DELETE FROM TAB_EVEN_TYPE WHERE TAB_EVEN_TYPE_ID = ?"), {{{}, id}});
}

void setConfig(db::Connection& c, const QString& name, const QString& value)
{
    // The INSERT follows only when the UPDATE matched no row. SQLite counts a matched row as
    // changed even if its value stays the same, so saving an unchanged setting does not add a
    // second row.
    if (c.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"), {{{}, value}, {{}, name}}) == 0)
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"), {{{}, name}, {{}, value}});
}

} // namespace

void saveProjectPages(db::Connection& project, Lists& l, const Changed& changed, const DateSettings& dates,
                      const DateSettings& datesAtOpen, ColumnChanges& columns,
                      const std::function<void()>& closePersons)
{
    // The transaction spans all pages, so an error in one of them keeps the earlier ones from
    // being committed. `columns` is filled along the way, so its entries describe the project only
    // once this function has returned normally.
    db::Transaction tx(project);
    if (changed.common) {
        setConfig(project, QStringLiteral("DATE_FORMAT"), QString::number(dates.dateFormat));
        setConfig(project, QStringLiteral("JULIAN_DATE"), QString::number(dates.julianDate));
        setConfig(project, QStringLiteral("DATE_STR_FORMAT"), QString::number(dates.dateStrFormat));
        // The stored date texts depend on these three settings. They are rebuilt only if a setting
        // differs from its value at opening; otherwise just the settings are written.
        if (!(dates == datesAtOpen))
            rebuildDateStrings(project, dates.dateFormat, dates.julianDate, dates.dateStrFormat, currentDateWords());
    }
    if (changed.person)
        saveFactTypes(project, l, columns, closePersons);
    // This page opens a transaction of its own inside RegenerateDisplayNames, which becomes a
    // savepoint within this one. Its names are final only with the commit below.
    if (changed.names)
        saveTemplates(project, l);
    if (changed.doc)
        saveDocuments(project, l);
    if (changed.place)
        savePlaceTypes(project, l);
    // The reminders are stored as one text, so writing it replaces the whole list and removed rows
    // need no deletion.
    if (changed.notify)
        setConfig(project, QStringLiteral("NOTIFICATION"), notificationText(l.dxNotify));
    if (changed.event)
        saveEventTabs(project, l);
    tx.commit();
}

void saveProjectsFolder(db::Connection& master, const QString& folder)
{
    // Goes to a different connection than the project pages and is therefore not part of their
    // transaction.
    setConfig(master, QStringLiteral("PROJ_PATH"), folder);
}

} // namespace kl::setup
