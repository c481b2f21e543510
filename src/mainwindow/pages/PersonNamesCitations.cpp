/*
 * Builds two tabs, one with a person's further names and one with the person's source citations,
 * and runs their add, edit and delete commands. Buttons, menu items and double clicks pass through
 * one queued dispatcher to the click methods. The name commands check the person and row, take
 * values from the installed editor, write them through the data layer and reopen the dataset; the
 * citation commands delegate to RecordCitations. Both grids show datasets owned by dmMain, so edit
 * and delete of a name act on the dataset's current record, not on a selection read from the view.
 * updateCommands derives what is enabled from the person, the rows and the installed editors.
 */
#include "mainwindow/pages/PersonNamesCitations.h"
#include "mainwindow/pages/RecordCitations.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/NamesCitations.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

QToolButton* button(QWidget* parent, const char* name, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(commandIcon(QString::fromLatin1(icon)));
    // Icons with their command as the hint, as the other record panels' buttons.
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    return b;
}

// One whole row is selected at a time because the commands work on a single record, and cells are
// not edited in place, so changes go through the editors.
QTableView* grid(QWidget* parent, const char* name)
{
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    // With this policy the view emits customContextMenuRequested, which the constructor connects
    // to the menu; under the default policy that signal would not come.
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

// Looked up on each call rather than kept, so an editor installed after the panel was built is
// found the next time the commands are updated or run.
EditorHost& host()
{
    return mainHooks().editors;
}

// A list over a dataset whose column captions come from the string table,
// read afresh each time so a language switch re-captions them.
class CaptionedModel : public db::DatasetModel {
public:
    CaptionedModel(db::Dataset* dataset, std::vector<std::pair<QString, LocRes>> columns, QObject* parent)
        : db::DatasetModel(dataset, parent)
        , columns_(std::move(columns))
    {
        QStringList names;
        for (const auto& c : columns_)
            names << c.first;
        setColumns(names);
    }
    // Only the horizontal display text within the column list is answered here; other roles, the
    // vertical header and sections out of range go to the base model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < static_cast<int>(columns_.size()))
            return GetUIString(columns_[static_cast<size_t>(section)].second);
        return db::DatasetModel::headerData(section, orientation, role);
    }

private:
    // Field name and caption key of each column; the position in the vector is the header section,
    // so the order here is the order of the columns.
    std::vector<std::pair<QString, LocRes>> columns_;
};

} // namespace

PersonNamesCitations::PersonNamesCitations(std::function<int()> currentPerson, QWidget* parent)
    : QTabWidget(parent)
    , currentPerson_(std::move(currentPerson))
{
    setObjectName(QStringLiteral("tcPersNames"));
    // References to the panel's own pointer members, so that one loop can create both tabs and
    // still fill the named members. The initialisers below must follow this field order.
    struct Side {
        QTableView*& grd;
        QToolButton*& add;
        QToolButton*& edit;
        QToolButton*& del;
        QMenu*& menu;
        QAction*& mNew;
        QAction*& mEdit;
        QAction*& mDel;
        const char *grdName, *addName, *editName, *delName, *menuName, *newItem, *editItem, *delItem;
    };
    // The names side must stay first: the loop takes index 0 as names and picks the sheet's name
    // and the commands by it.
    Side sides[] = {
        {grdName, bnAddPersName, bnEditPersName, bnDelPersName, pmPersName, bnPersNameNew, bnPersNameEdit,
         bnPersNameDel, "grdNameDBTableView1", "bnAddPersName", "bnEditPersName", "bnDelPersName", "pmPersName",
         "bnPersNameNew", "bnPersNameEdit", "bnPersNameDel"},
        {grdPersSour, bnAddPersSour, bnEditPersSour, bnDelPersSour, pmPersSour, bnPersSourNew, bnPersSourEdit,
         bnPersSourDel, "grdPersSourDBTableView1", "bnAddPersSour", "bnEditPersSour", "bnDelPersSour", "pmPersSour",
         "bnPersSourNew", "bnPersSourEdit", "bnPersSourDel"},
    };
    for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        const bool names = i == 0;
        auto* sheet = new QWidget(this);
        sheet->setObjectName(names ? QStringLiteral("tsPersNames") : QStringLiteral("tsPersSour"));
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(2, 2, 2, 2);
        auto* bar = new QHBoxLayout;
        s.add = button(sheet, s.addName, "bnNewPlace");
        s.edit = button(sheet, s.editName, "bnEditPlace");
        s.del = button(sheet, s.delName, "bnDelPlace");
        bar->addWidget(s.add);
        bar->addWidget(s.edit);
        bar->addWidget(s.del);
        bar->addStretch();
        column->addLayout(bar);
        s.grd = grid(sheet, s.grdName);
        column->addWidget(s.grd, 1);
        s.menu = new QMenu(s.grd);
        s.menu->setObjectName(QString::fromLatin1(s.menuName));
        // The items and tabs start without text; localize fills them at the end of the
        // constructor.
        s.mNew = s.menu->addAction(QString());
        s.mNew->setObjectName(QString::fromLatin1(s.newItem));
        s.mEdit = s.menu->addAction(QString());
        s.mEdit->setObjectName(QString::fromLatin1(s.editItem));
        s.mDel = s.menu->addAction(QString());
        s.mDel->setObjectName(QString::fromLatin1(s.delItem));
        addTab(sheet, QString());

        // Maps 0 to add, 1 to edit and 2 to delete. A double click in the citations grid, for
        // example, gives what = 1 with names false and ends in bnEditPersSourClick. It captures
        // names by value and not the Side, whose array is gone once the constructor returns.
        auto run = [this, names](int what) {
            // Commands run after the menu or click has finished, never inside it.
            QMetaObject::invokeMethod(
                this,
                [this, names, what] {
                    if (names)
                        what == 0 ? bnAddPersNameClick() : what == 1 ? bnEditPersNameClick() : bnDelPersNameClick();
                    else
                        what == 0 ? bnAddPersSourClick() : what == 1 ? bnEditPersSourClick() : bnDelPersSourClick();
                },
                Qt::QueuedConnection);
        };
        connect(s.add, &QToolButton::clicked, this, [run] { run(0); });
        connect(s.edit, &QToolButton::clicked, this, [run] { run(1); });
        connect(s.del, &QToolButton::clicked, this, [run] { run(2); });
        connect(s.mNew, &QAction::triggered, this, [run] { run(0); });
        connect(s.mEdit, &QAction::triggered, this, [run] { run(1); });
        connect(s.mDel, &QAction::triggered, this, [run] { run(2); });
        // A double click is not disabled along with the edit button, so the edit methods have to
        // check their preconditions themselves.
        connect(s.grd, &QTableView::doubleClicked, this, [run] { run(1); });
        // Plain copies of the pointers for the lambda: s refers to a local array that no longer
        // exists when the signal arrives.
        QMenu* menu = s.menu;
        QTableView* g = s.grd;
        connect(g, &QTableView::customContextMenuRequested, this, [this, menu, g](const QPoint& at) {
            // Refreshed just before showing, because the current person or the installed editors
            // can change without a signal from the models.
            updateCommands();
            menu->exec(g->viewport()->mapToGlobal(at));
        });
    }

    // Without the data module both models stay null and the grids have no rows; localize and
    // hasRow allow for that.
    if (dmMain) {
        namesModel_ = new CaptionedModel(dmMain->qryNames,
                                         {{QStringLiteral("PERS_NAME_TYPE_NAME"), sType},
                                          {QStringLiteral("SURN"), sLN1},
                                          {QStringLiteral("GIVN"), sFN1},
                                          {QStringLiteral("MIDN"), sMN1},
                                          {QStringLiteral("NPFX"), sNamePrefix},
                                          {QStringLiteral("NSFX"), sSuffix},
                                          {QStringLiteral("NICK"), sNickName},
                                          {QStringLiteral("SPFX"), sPrefix},
                                          {QStringLiteral("NOTES"), sNote}},
                                         this);
        namesModel_->bindView(grdName);
        sourModel_ = new CaptionedModel(dmMain->qryPersSour,
                                        {{QStringLiteral("SOUR_NAME"), sSour},
                                         {QStringLiteral("PAGE"), sCitPage},
                                         {QStringLiteral("SOUR_TEXT"), sText},
                                         {QStringLiteral("QUAY"), sReliability}},
                                        this);
        sourModel_->bindView(grdPersSour);
        showCitationLinks(grdPersSour, 1, 3);
        // Rows appearing or vanishing can switch edit and delete. A mere move of the cursor needs
        // no update, since only the presence of a row counts.
        for (db::DatasetModel* m : {namesModel_, sourModel_}) {
            connect(m, &QAbstractItemModel::modelReset, this, [this] { updateCommands(); });
            connect(m, &QAbstractItemModel::rowsInserted, this, [this] { updateCommands(); });
            connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { updateCommands(); });
        }
    }
    // Both calls use the buttons and actions without null checks, so they must come after the loop
    // that creates them.
    localize();
    updateCommands();
}

void PersonNamesCitations::localize()
{
    // Makes the views ask headerData again, which reads the captions in the current language. The
    // last section is the count less one, 8 for nine columns, and is held at 0 for a model without
    // columns.
    for (db::DatasetModel* m : {namesModel_, sourModel_})
        if (m)
            Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, qMax(0, m->columnCount() - 1));
    // The page's other panels share the tabs: each sheet is found by its name.
    setTabText(indexOf(findChild<QWidget*>(QStringLiteral("tsPersNames"))), GetUIString(sNames));
    setTabText(indexOf(findChild<QWidget*>(QStringLiteral("tsPersSour"))), GetUIString(sSours));
    for (QToolButton* b : {bnAddPersName, bnAddPersSour})
        b->setToolTip(GetUIString(sAdd));
    for (QToolButton* b : {bnEditPersName, bnEditPersSour})
        b->setToolTip(GetUIString(sEdit));
    for (QToolButton* b : {bnDelPersName, bnDelPersSour})
        b->setToolTip(GetUIString(sDel));
    for (QAction* a : {bnPersNameNew, bnPersSourNew})
        a->setText(GetUIString(sAdd));
    for (QAction* a : {bnPersNameEdit, bnPersSourEdit})
        a->setText(GetUIString(sEdit));
    for (QAction* a : {bnPersNameDel, bnPersSourDel})
        a->setText(GetUIString(sDel));
    // Its tabs scroll: the row of the person's panel must fit the screen.
    setMinimumWidth(180);
}

// Also gives -1 while the database is closed or no callback was supplied; calling an empty
// std::function would throw. A result above 0 therefore implies that dmMain exists, which the name
// commands rely on.
int PersonNamesCitations::person() const
{
    if (!dmMain || !dmMain->ADOConnection.isOpen() || !currentPerson_)
        return -1;
    return currentPerson_();
}

// A closed dataset counts as having no row; isEmpty is asked only of an open one.
bool PersonNamesCitations::hasRow(bool names) const
{
    if (!dmMain)
        return false;
    const db::Query* q = names ? dmMain->qryNames : dmMain->qryPersSour;
    return q->active() && !q->isEmpty();
}

// Add needs a person and an editor, edit needs a row as well, and delete needs the person and a
// row but no editor. With a person who has no further names and the name editor installed, add is
// on while edit and delete are off.
void PersonNamesCitations::updateCommands()
{
    const bool personShown = person() > 0;
    const bool nameDialog = static_cast<bool>(host().TfmPersName);
    const bool citDialog = static_cast<bool>(host().TfmSourCitat);
    const bool nameRow = personShown && hasRow(true);
    const bool sourRow = personShown && hasRow(false);
    bnAddPersName->setEnabled(personShown && nameDialog);
    bnPersNameNew->setEnabled(personShown && nameDialog);
    bnEditPersName->setEnabled(nameRow && nameDialog);
    bnPersNameEdit->setEnabled(nameRow && nameDialog);
    bnDelPersName->setEnabled(nameRow);
    bnPersNameDel->setEnabled(nameRow);
    bnAddPersSour->setEnabled(personShown && citDialog);
    bnPersSourNew->setEnabled(personShown && citDialog);
    bnEditPersSour->setEnabled(sourRow && citDialog);
    bnPersSourEdit->setEnabled(sourRow && citDialog);
    bnDelPersSour->setEnabled(sourRow);
    bnPersSourDel->setEnabled(sourRow);
}

// Dereferences dmMain unchecked, so callers must first have seen person() above 0. The query is
// reopened with the parameters it already has.
void PersonNamesCitations::reopen(bool names, int key)
{
    db::Query* q = names ? dmMain->qryNames : dmMain->qryPersSour;
    const QString keyField = names ? QStringLiteral("PERS_NAME_ID") : QStringLiteral("PERS_SOUR_ID");
    ui::WaitScope wait;
    q->close();
    q->open();
    // A key that is no longer among the rows falls back to the first row, just as -1 does.
    if (key < 0 || !q->locate(keyField, key))
        q->first();
    updateCommands();
}

namespace {

// Translates the editor's fields to the data layer's row. bnEditPersNameClick holds the reverse
// mapping, and the two must change together.
PersNameRow toRow(const PersNameValues& v)
{
    PersNameRow r;
    // A negative type, such as -1, is written as 0.
    r.typeId = qMax(0, v.typeId);
    r.surn = v.lastName;
    r.givn = v.firstName;
    r.midn = v.middleName;
    r.npfx = v.prefName;
    r.nsfx = v.sufName;
    r.nick = v.nick;
    r.spfx = v.prefFName;
    r.alia = v.altName;
    r.notes = v.notes;
    return r;
}

} // namespace

void PersonNamesCitations::bnAddPersNameClick()
{
    const int pers = person();
    if (pers <= 0 || !host().TfmPersName)
        return;
    PersNameValues v;
    // A false result from the editor leaves before anything is written.
    if (!host().TfmPersName(GetUIString(sAddName), v))
        return;
    AddPersName(*dmMain, pers, toRow(v));
    reopen(true, -1);
}

void PersonNamesCitations::bnEditPersNameClick()
{
    const int pers = person();
    if (pers <= 0 || !host().TfmPersName || !hasRow(true))
        return;
    const db::Query* q = dmMain->qryNames;
    // The key and values are read before the editor opens, so the write goes to this name wherever
    // the cursor stands afterwards.
    const int id = q->fieldByName(QStringLiteral("PERS_NAME_ID")).asInteger();
    PersNameValues v;
    // A field left out here would open blank in the editor and, through toRow, be written back
    // blank.
    v.typeId = q->fieldByName(QStringLiteral("TYPE_ID")).asInteger();
    v.lastName = q->fieldByName(QStringLiteral("SURN")).asString();
    v.firstName = q->fieldByName(QStringLiteral("GIVN")).asString();
    v.middleName = q->fieldByName(QStringLiteral("MIDN")).asString();
    v.prefName = q->fieldByName(QStringLiteral("NPFX")).asString();
    v.sufName = q->fieldByName(QStringLiteral("NSFX")).asString();
    v.nick = q->fieldByName(QStringLiteral("NICK")).asString();
    v.prefFName = q->fieldByName(QStringLiteral("SPFX")).asString();
    v.altName = q->fieldByName(QStringLiteral("ALIA")).asString();
    v.notes = q->fieldByName(QStringLiteral("NOTES")).asString();
    if (!host().TfmPersName(GetUIString(sEditName), v))
        return;
    EditPersName(*dmMain, id, pers, toRow(v));
    // Passing the key returns the cursor to the edited name instead of the first one.
    reopen(true, id);
}

void PersonNamesCitations::bnDelPersNameClick()
{
    if (person() <= 0 || !hasRow(true))
        return;
    const int id = dmMain->qryNames->fieldByName(QStringLiteral("PERS_NAME_ID")).asInteger();
    // Any answer other than Yes keeps the name.
    if (ui::messageBox(GetUIString(sWarnDelName), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question, ui::Button::No)
        != ui::Button::Yes)
        return;
    DeletePersName(*dmMain, id);
    // The deleted key cannot be located any more, so the cursor goes to the first remaining row.
    reopen(true, -1);
}

// Built anew for each command, so it takes the dataset pointer as it is at that moment, or null
// without the data module.
RecordCitations PersonNamesCitations::citations() const
{
    return RecordCitations{CitationOwner::Person, dmMain ? dmMain->qryPersSour : nullptr};
}

void PersonNamesCitations::bnAddPersSourClick()
{
    if (citations().add(person()))
        updateCommands();
}

void PersonNamesCitations::bnEditPersSourClick()
{
    if (citations().edit(person()))
        updateCommands();
}

void PersonNamesCitations::bnDelPersSourClick()
{
    // remove() is not given the person, so the check stands here and, being first, keeps remove()
    // from running when no person is shown.
    if (person() > 0 && citations().remove())
        updateCommands();
}

} // namespace kl
