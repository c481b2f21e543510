/*
 * Keeps the look of the persons grid for each project: column order, widths, visibility, sorting,
 * captions and a few view settings. reopen() runs the whole sequence: it opens the model, reads
 * the project's fact columns, sets the captions and then applies the saved layout or the defaults.
 * close() returns the current person's id, which can be handed to reopen() to return to the same
 * row. save() writes under the keys that apply() reads and does nothing once the model is closed,
 * so it has to run before close().
 */
#include "mainwindow/frame/PersonsGridLayout.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/schema/FactColumns.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/GridView.h"

#include <QHeaderView>
#include <QTableView>

namespace kl {

namespace {

const QString kMainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");

// An index of -1 leaves the column where it stands and a width of -1 leaves its width: FAVORITE
// moves to position 1 at its present width, while COL_2 gets width 75 but no new position.
struct DefaultColumn {
    const char* field;
    int index;
    int width;
    bool visible;
};

// The persons grid without a saved layout.
const DefaultColumn kDefaultPersColumns[] = {
    {"PERS_ID", 0, 34, true},        {"FAVORITE", 1, -1, true},        {"DISPLAY_NAME", 2, 300, true},
    {"SEX", 3, 70, true},            {"SURN", 4, 95, false},           {"GIVN", 5, 73, false},
    {"MIDN", 6, 85, false},          {"MAR_SURN", 7, 95, false},       {"NPFX", 8, 80, false},
    {"NICK", 9, 80, false},          {"SPFX", 10, 56, false},          {"NSFX", 11, 70, false},
    {"IS_LIFE", 12, 65, true},       {"BIRTH_DATE_ID", 13, 112, true}, {"BIRTH_PLACE_ID", 14, 150, true},
    {"AGE", 15, 65, true},           {"DEAD_DATE_ID", 16, 112, true},  {"DEAD_PLACE_ID", 17, 65, false},
    {"LIFE_TIME", 18, 115, true},    {"FATHER_NAME", 19, 300, true},   {"MOTHER_NAME", 20, 300, true},
    {"RESN", 21, 64, false},         {"IMAGE_FOTO", 22, 100, true},    {"NOTES", 23, 100, true},
    {"CREATE_DATE", 24, 140, true},  {"MODIFY_DATE", 25, 112, false},  {"COL_2", -1, 75, false},
    {"COL_3", -1, 82, false},        {"COL_4", -1, 70, false},         {"COL_5", -1, 50, false},
    {"COL_6", -1, 80, false},        {"COL_7", -1, 80, false},         {"COL_9", -1, 95, false},
    {"COL_12", 26, 160, true},       {"COL_14", -1, 76, false},        {"COL_17", -1, 120, false},
    {"COL_18", -1, 120, false},      {"COL_21", -1, 80, false},        {"COL_24", -1, 83, false},
};

// Being in the table is enough, even with visible set to false: SURN counts as a design column
// although the default layout hides it.
bool isDesignColumn(const QString& field)
{
    for (const DefaultColumn& c : kDefaultPersColumns)
        if (field == QLatin1String(c.field))
            return true;
    return false;
}

// For project 7 the layout is kept under the key grdPersTableViewV2_7. The find panel, navigator
// and auto width settings are values of the main key instead, and their names start with
// grdPersTableView_7, without V2.
QString persLayoutKey(int projectId)
{
    return kMainKey + QStringLiteral("\\grdPersTableViewV2_%1").arg(projectId);
}

struct ColumnBinding {
    const char* field;
    LocRes key;
};

// PERS_ID and IMAGE_FOTO are not listed because localize() builds their captions itself; fact
// columns take theirs from the project.
const ColumnBinding kPersColumns[] = {
    {"DISPLAY_NAME", sFullName},   {"SEX", sSex},                 {"SURN", sSurName},
    {"GIVN", sName},               {"MIDN", sMiddleName},         {"MAR_SURN", sSurnameBirth},
    {"NPFX", sNamePrefix},         {"NICK", sNickName},           {"SPFX", sSurNamePrefix},
    {"NSFX", sNameSuffix},         {"IS_LIFE", sAlive},           {"BIRTH_DATE_ID", sBirthDate},
    {"BIRTH_PLACE_ID", sBirthPlace}, {"DEAD_DATE_ID", sDeathDate}, {"DEAD_PLACE_ID", sDeathPlace},
    {"RESN", sConfidentiality},    {"CREATE_DATE", sCreateDate},  {"MODIFY_DATE", sModifyDate},
    {"LIFE_TIME", sLifeExp},       {"FAVORITE", sFavorite},       {"FATHER_NAME", sFather},
    {"MOTHER_NAME", sMother},      {"AGE", sAge},                 {"NOTES", sNote},
};

} // namespace

PersonsGridLayout::PersonsGridLayout(TfmMain& w)
    : w_(w)
{
}

void PersonsGridLayout::setColumn(const QString& fieldName, int index, int width, bool visible)
{
    // A field the project lacks is skipped, which lets the default table name fact columns that
    // not every project has.
    const int logical = w_.persModel->columnOfField(fieldName);
    if (logical < 0)
        return;
    QHeaderView* h = w_.grdPers->horizontalHeader();
    if (width != -1)
        h->resizeSection(logical, width);
    h->setSectionHidden(logical, !visible);
    // moveSection() works with visual positions, so the logical index is translated first. The
    // target is held within the grid: index 26 in a grid of 20 columns becomes 19.
    if (index != -1)
        h->moveSection(h->visualIndex(logical), qBound(0, index, h->count() - 1));
}

void PersonsGridLayout::clearFactColumns()
{
    factCaptions_.clear();
    factColumns_.clear();
}

// Collects the fact columns the project shows in the table, with their names as captions. The
// database must be connected and the model open, because each name is checked against the model's
// columns.
void PersonsGridLayout::buildFactColumns()
{
    // Cleared before the early return, so a project without fact types does not inherit the
    // columns of the one before.
    factCaptions_.clear();
    factColumns_.clear();
    db::Connection& c = dmMain->ADOConnection;
    if (!c.tableExists(QStringLiteral("FACT_TYPE")))
        return;
    // A fact column's name reaches the grid only as a real PERS column of the "COL_<n>" form.
    db::Statement st(c, QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_SIZE, FACT_TYPE_NAME FROM FACT_TYPE "
                                       "WHERE SHOW_IN_TBL <> 0 AND ACTIVE <> 0"));
    while (st.step()) {
        const QString name = st.text(0);
        if (!isFactColumnName(name) || w_.persModel->columnOfField(name) < 0)
            continue;
        factColumns_ << name;
        factCaptions_.insert(name, st.text(3));
        const QString type = st.text(1);
        // The declared size serves directly as the pixel width, up to 400: size 120 gives 120,
        // size 1000 gives 400, and size 0 leaves the width alone. When no layout is saved, apply()
        // later sets the widths from the default table, such as 75 for COL_2.
        if ((type == QStringLiteral("TEXT") || type == QStringLiteral("URL")) && st.int64(2) > 0)
            w_.grdPers->horizontalHeader()->resizeSection(w_.persModel->columnOfField(name),
                                                       static_cast<int>(qMin<qint64>(st.int64(2), 400)));
    }
}

// Expects an open model and the list from buildFactColumns(); with an outdated list, fact columns
// would be hidden or shown wrongly.
void PersonsGridLayout::apply()
{
    QHeaderView* h = w_.grdPers->horizontalHeader();
    const QStringList& fields = w_.persModel->fields();
    // Design columns and the project's fact columns are shown; other columns wait in the grid hidden.
    for (int i = 0; i < fields.size(); ++i)
        h->setSectionHidden(i, !isDesignColumn(fields.at(i)) && !factColumns_.contains(fields.at(i)));
    ui::GridSort sort;
    if (ui::restoreGridLayout(h, fields, persLayoutKey(w_.fProjectID), &sort)) {
        // The saved sort field may no longer exist in this project; the rows then keep the order
        // the model gives them.
        const int c = w_.persModel->columnOfField(sort.field);
        if (c >= 0) {
            h->setSortIndicator(c, sort.order);
            w_.persModel->sort(c, sort.order);
        }
    } else {
        // Indexes rise down the table, so each column lands to the right of those already placed
        // and does not push them away.
        for (const DefaultColumn& d : kDefaultPersColumns) {
            bool visible = d.visible;
            if (QLatin1String(d.field) == QLatin1String("COL_12") && w_.fScreenProfile == QStringLiteral("SMALL"))
                visible = false;
            setColumn(QString::fromLatin1(d.field), d.index, d.width, visible);
        }
        // Section -1 takes the sort arrow off the header, as the default layout has no sort
        // column.
        h->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // The table settings and the grouping live beside the columns, per project.
    ui::GridView::of(w_.grdPers)->restore(persLayoutKey(w_.fProjectID), false, fields);
    Registry reg;
    if (reg.openKey(kMainKey, false)) {
        const QString stem = QStringLiteral("grdPersTableView_%1").arg(w_.fProjectID);
        w_.setHeldValue(stem + QStringLiteral("_FindPanel"), reg.readBool(stem + QStringLiteral("_FindPanel")));
        w_.setHeldValue(stem + QStringLiteral("_Navigator"), reg.readBool(stem + QStringLiteral("_Navigator")));
        w_.setHeldValue(stem + QStringLiteral("_ColumnAutoWidth"),
                        reg.readBool(stem + QStringLiteral("_ColumnAutoWidth")));
        // The persons grid keeps these three per project.
        ui::GridView* g = ui::GridView::of(w_.grdPers);
        g->setFindPanel(w_.heldValue(stem + QStringLiteral("_FindPanel")).toBool());
        g->setNavigator(w_.heldValue(stem + QStringLiteral("_Navigator")).toBool());
        // Applied only when a value is stored; otherwise the grid keeps the auto width it already
        // has, unlike the two settings above.
        if (reg.valueExists(stem + QStringLiteral("_ColumnAutoWidth")))
            g->setColumnAutoWidth(w_.heldValue(stem + QStringLiteral("_ColumnAutoWidth")).toBool());
    }
}

void PersonsGridLayout::save()
{
    // Without a project there is no key to save under, and a closed model has no layout worth
    // keeping.
    if (w_.fProjectID == -1 || !w_.persModel->isOpen())
        return;
    ui::GridSort sort;
    sort.field = w_.persModel->sortField();
    sort.order = w_.persModel->sortOrder();
    ui::saveGridLayout(w_.grdPers->horizontalHeader(), w_.persModel->fields(), persLayoutKey(w_.fProjectID), sort);
    if (const ui::GridView* g = ui::GridView::find(w_.grdPers))
        g->save(persLayoutKey(w_.fProjectID), false, w_.persModel->fields());
    Registry reg;
    reg.openKey(kMainKey, true);
    const QString stem = QStringLiteral("grdPersTableView_%1").arg(w_.fProjectID);
    // If the grid has no GridView, the held values stay as they were, and the loop below writes
    // those.
    if (const ui::GridView* g = ui::GridView::find(w_.grdPers)) {
        w_.setHeldValue(stem + QStringLiteral("_FindPanel"), g->findPanel());
        w_.setHeldValue(stem + QStringLiteral("_Navigator"), g->navigator());
        w_.setHeldValue(stem + QStringLiteral("_ColumnAutoWidth"), g->columnAutoWidth());
    }
    for (const char* s : {"_FindPanel", "_Navigator", "_ColumnAutoWidth"})
        reg.writeBool(stem + QLatin1String(s), w_.heldValue(stem + QLatin1String(s)).toBool());
    // A failed write is raised as an error, so callers must expect save() to throw.
    if (!reg.sync())
        throw Error(QStringLiteral("The settings file %1 cannot be written.").arg(Registry::fileName()));
}

bool PersonsGridLayout::isOpen() const
{
    return w_.persModel->isOpen();
}

// The id is read before the model closes, since the current row is gone afterwards. Returns 0 when
// the model was already closed or no person was current, which reopen() takes as no row to find.
int PersonsGridLayout::close()
{
    if (!w_.persModel->isOpen())
        return 0;
    const int id = w_.currentRecordId(TfmMain::pgPers);
    w_.persModel->close();
    return id > 0 ? id : 0;
}

// The order matters: the fact columns are checked against the opened model, localize() needs their
// captions, and apply() needs their list to decide what to show.
void PersonsGridLayout::reopen(int persId)
{
    if (w_.fProjectID == -1 || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    dmMain->preparePersQuery();
    w_.persModel->open(&dmMain->ADOConnection);
    buildFactColumns();
    localize();
    apply();
    // Comes last because apply() may sort the rows. The 9 stands for no reference kind.
    if (persId > 0)
        w_.locateRecord(TfmMain::pgPers, 9, persId);
}

void PersonsGridLayout::setFactCaption(const QString& column, const QString& caption)
{
    if (!factColumns_.contains(column))
        return;
    // The stored caption changes along with the model's; otherwise the next localize() would bring
    // the old name back.
    factCaptions_.insert(column, caption);
    w_.persModel->setCaption(column, caption);
}


// Can run again after a language change. Fact captions are the project's own texts, so they are
// set again as they are, without translation.
void PersonsGridLayout::localize()
{
    for (const ColumnBinding& c : kPersColumns)
        w_.persModel->setCaption(QString::fromLatin1(c.field), GetUIString(c.key));
    w_.persModel->setCaption(QStringLiteral("IMAGE_FOTO"),
                          QStringLiteral("%1 (%2)").arg(GetUIString(sFoto), GetUIString(sFolded)));
    w_.persModel->setCaption(QStringLiteral("PERS_ID"), QStringLiteral("ID"));
    for (auto it = factCaptions_.cbegin(); it != factCaptions_.cend(); ++it)
        w_.persModel->setCaption(it.key(), it.value());
}

} // namespace kl
