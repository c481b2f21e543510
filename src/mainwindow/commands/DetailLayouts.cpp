/*
 * Keeps the column layout and the automatic column width of the record pages' detail views in the
 * registry. One table drives both directions: restoring attaches a layout keeper to each view's
 * header and applies the stored switch, saving asks the keepers to store and writes the switches
 * back. Views are matched by object name, and a row whose view is missing or has no header is
 * passed over. Restoring has to come first, because saving relies on the keepers and on a property
 * that it leaves on the views.
 */
#include "mainwindow/commands/DetailLayouts.h"

#include "common/ui/TcxGridAutoColumnWidth.h"
#include "mainwindow/TfmMain.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GridLayout.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

namespace kl {

namespace {

const QString kMainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");

// One detail view: its object name, the sub-key of its columns (none: only
// the switch is kept) and the stem of its "_ColumnAutoWidth" value.
struct DetailView {
    const char* view;
    const char* key;
    // Null for a view whose automatic width is neither read nor written.
    const char* stem;
};

// Keys and stems are names of stored values and often differ from the view's own name, so changing
// one drops what users have saved under it. The two optional parts are independent: grdPersEven
// keeps only its switch, tlPlace and tlBattle keep only their columns.
const DetailView kDetailViews[] = {
    {"tlFamily", "tlFamily", "tlFamily"},
    {"grdFact", "grdFactTableView_V2", "grdFactDBTableView"},
    {"grdNameDBTableView1", "grdNameTableView", "grdNameDBTableView"},
    {"grdPersDocDBTableView1", "grdPersDocTableView", "grdPersDocDBTableView"},
    {"grdPersEven", nullptr, "grdPersEvenDBTableView"},
    {"grdPersSourDBTableView1", "grdPersSourTableView_V2", "grdPersSourDBTableView"},
    {"grdPersTask", "grdPersTaskDBTableView", "grdPersTaskDBTableView"},
    {"grdFamDocDBTableView1", "grdFamDocTableView", "grdFamDocDBTableView"},
    {"grdFamSourDBTableView1", "grdFamSourTableView_V1", "grdFamSourDBTableView"},
    {"grdFamChldDBTableView1", "grdFamChldTableView_V4", "grdFamChldDBTableView"},
    {"grdEvenDocDBTableView1", "grdEvenPersDocTableView", "grdEvenPersDocDBTableView"},
    {"grdEvenPersSourDBTableView1", "grdEvenPersSourTableView_V1", "grdEvenPersSourDBTableView"},
    {"grdDocObj", "grdDocObjTableView", "grdDocObjDBTableView"},
    {"grdDocSour", "grdDocSourTableView_V1", "grdDocSourDBTableView"},
    {"grdSourPers", "grdSourPersTableView_V1", "grdSourPersDBTableView"},
    {"grdSourFam", "grdSourFamTableView_V1", "grdSourFamDBTableView"},
    {"grdSourEven", "grdSourEvenTableView_V1", "grdSourEvenDBTableView"},
    {"grdSourDoc", "grdSourDocTableView_V1", "grdSourDocDBTableView"},
    {"grdSourPlace", "grdSourPlaceTableView_V1", "grdSourPlaceDBTableView"},
    {"grdEvenTypeField", "grdFieldsTableView", "grdFieldsDBTableView"},
    {"tlPlace", "tlPlace_V3", nullptr},
    {"grdPlaceSourDBTableView1", "grdPlaceSourTableView", "grdPlaceSourDBTableView"},
    {"grdPlaceDocDBTableView1", "grdPlaceDocTableView", "grdPlaceDocDBTableView"},
    {"grdNames", "grdNamesTableView_V2", "grdNamesDBTableView"},
    {"grdRewardEven", "grdRewardEvenTableView", "grdRewardEvenDBTableView"},
    {"grdCemeteryEven", "grdCemeteryEvenTableView", "grdCemeteryEvenDBTableView"},
    {"grdChurchEven", "grdChurchEvenTableView", "grdChurchEvenDBTableView"},
    {"grdBattleEven", "grdBattleEvenTableView", "grdBattleEvenDBTableView"},
    {"grdBattleDocDBTableView1", "grdBattleDocTableView", "grdBattleDocDBTableView"},
    {"tlBattle", "tlBattle", nullptr},
};

// Tables and trees reach their header through different accessors. Null for another kind of view
// makes both callers skip the row.
QHeaderView* columnHeader(QAbstractItemView* view)
{
    if (auto* t = qobject_cast<QTableView*>(view))
        return t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(view))
        return t->header();
    return nullptr;
}

// The field of each column of a list over a dataset, or the field a model
// names in its header's user role; the column number for other models, whose
// columns are fixed.
QStringList columnFields(const QAbstractItemView* view)
{
    QStringList out;
    const QAbstractItemModel* m = view->model();
    const auto* d = qobject_cast<const db::DatasetModel*>(m);
    // A view without a model yields an empty list.
    for (int c = 0; m && c < m->columnCount(); ++c) {
        const int field = d && d->dataset() ? d->fieldOfColumn(c) : -1;
        const QString named = m->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
        // The dataset field wins, then the header's own name, then the number: column 3 of a model
        // that names nothing is stored as "3".
        out << (field >= 0 ? d->dataset()->fieldDef(field).name : !named.isEmpty() ? named : QString::number(c));
    }
    return out;
}

// Searches the window's children at any depth, since the views sit inside nested pages.
QAbstractItemView* findView(const TfmMain& window, const char* name)
{
    return window.findChild<QAbstractItemView*>(QString::fromLatin1(name));
}

// Name of the dynamic property that carries the switch read at restore over to the save.
const char* const kAutoWidthHeld = "klStoredAutoWidth";

} // namespace

void restoreDetailLayouts(TfmMain& window)
{
    Registry reg;
    // Opened without asking for creation. Even when the key is missing, the loop still attaches
    // the keepers; only the stored switches are left out.
    const bool haveMain = reg.openKey(kMainKey, false);
    for (const DetailView& d : kDetailViews) {
        QAbstractItemView* view = findView(window, d.view);
        QHeaderView* header = view ? columnHeader(view) : nullptr;
        if (!header)
            continue;
        if (d.key) {
            // The keeper may call back later, once the list has opened, so the lambda holds a
            // guarded pointer: a view deleted by then gives an empty list instead of a dangling
            // access.
            QPointer<QAbstractItemView> guard(view);
            ui::ColumnLayoutKeeper::keep(header, kMainKey + QLatin1Char('\\') + QString::fromLatin1(d.key),
                                         [guard] { return guard ? columnFields(guard) : QStringList(); });
        }
        const QString value = d.stem ? QString::fromLatin1(d.stem) + QStringLiteral("_ColumnAutoWidth") : QString();
        // Without a stored value the view keeps its own setting and gets no property, so a later
        // save can tell "never stored" from "stored as off".
        if (haveMain && !value.isEmpty() && reg.valueExists(value)) {
            const bool on = reg.readBool(value, false);
            // Kept for the close, also while the view has no columns to show it.
            view->setProperty(kAutoWidthHeld, on);
            TcxGridAutoColumnWidth::restoreColumnAutoWidth(view, on);
        }
    }
}

void saveDetailLayouts(const TfmMain& window)
{
    Registry reg;
    reg.openKey(kMainKey, true);
    for (const DetailView& d : kDetailViews) {
        QAbstractItemView* view = findView(window, d.view);
        QHeaderView* header = view ? columnHeader(view) : nullptr;
        if (!header)
            continue;
        // The null test covers rows without a sub-key, to which the restore attaches no keeper.
        if (ui::ColumnLayoutKeeper* keeper = ui::ColumnLayoutKeeper::find(header))
            keeper->store();
        if (!d.stem)
            continue;
        const QString value = QString::fromLatin1(d.stem) + QStringLiteral("_ColumnAutoWidth");
        // A header with columns reports its live state. One without columns has none to report, so
        // the value read at restore is written back: a switch stored as on stays on even if the
        // page was never opened. With no such value nothing is written.
        if (header->count() > 0)
            reg.writeBool(value, TcxGridAutoColumnWidth::isColumnAutoWidth(view));
        else if (view->property(kAutoWidthHeld).isValid())
            reg.writeBool(value, view->property(kAutoWidthHeld).toBool());
    }
}

} // namespace kl
