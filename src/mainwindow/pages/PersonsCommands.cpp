// The persons page's record and relatives commands.
#include "mainwindow/pages/PersonsCommands.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/TreeExport.h"

#include "common/MainState.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/Favourites.h"
#include "database/panels/RelativesTree.h"
#include "database/panels/Unlink.h"
#include "platform/db/MemTable.h"
#include "database/relations/RelationOps.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "platform/ui/SideBar.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace kl {

namespace {

EditorHost& host()
{
    return mainHooks().editors;
}

} // namespace

// Needs both the editor hook and an open person list. The editor returns the new person's id
// through id, and the list is reloaded on it.
void PersonsCommands::bnNewPersonClick()
{
    if (!host().ShowPers || !persons_.model()->isOpen())
        return;
    int id = -1;
    bool changed = false;
    if (!host().ShowPers(0, QString(), -1, -1, id, changed))
        return;
    ui::WaitScope wait;
    persons_.refreshPersons(id);
}

void PersonsCommands::bnEditPersonClick()
{
    const int id = persons_.currentId();
    if (!host().ShowPers || id < 0)
        return;
    // The editor gets a copy of the id, so the page returns to the person the command started
    // with, whatever is written back.
    int edited = id;
    bool changed = false;
    if (!host().ShowPers(1, QString(), -1, -1, edited, changed))
        return;
    ui::WaitScope wait;
    persons_.refreshPersons(id);
    // The family list is reloaded only if the editor reports a change through this flag.
    if (changed)
        main_.reloadList(MainView::NavGroup::Fam, -1);
}

// Only asks; the caller deletes. The counts of families, events and documents go into the part of
// the dialog that the user can expand.
bool PersonsCommands::askDeletePerson(int persId, const QString& name, QWidget* parent)
{
    db::Connection& c = dmMain->ADOConnection;
    // Binds the person twice, because both statements passed in have two question marks. The
    // document count has one and is therefore queried separately.
    auto count = [&c, persId](const char* sql) {
        return c.scalar(QString::fromLatin1(sql), {{{}, persId}, {{}, persId}}).toInt();
    };
    ui::Task t;
    t.caption = GetUIString(sConfirmation);
    t.title = formatText(GetUIString(sWarnDelPers), {name});
    t.text = GetUIString(sWarnDelPersText);
    t.buttons = ui::Button::Yes | ui::Button::No;
    // No is the default, so a hasty Enter does not delete.
    t.defaultButton = ui::Button::No;
    t.icon = ui::Icon::Warning;
    t.expandCaption = GetUIString(sMore);
    const int docs = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE PERS_ID = ?"), {{{}, persId}}).toInt();
    QString more =
        formatText(GetUIString(sWarnDelPersTxt1),
                   {QString::number(count("SELECT COUNT(*) FROM FAM WHERE PERS1_ID = ? OR PERS2_ID = ?"))})
        + QStringLiteral("\r\n")
        + formatText(GetUIString(sWarnDelPersTxt2),
                     {QString::number(count("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_ID = ? OR PERS_ID2 = ?"))})
        + QStringLiteral("\r\n") + formatText(GetUIString(sWarnDelPersTxt3), {QString::number(docs)})
        + QStringLiteral("\r\n");
    // Runs of spaces shrink to one, so "a   b" becomes "a b". The pattern matches spaces only and
    // leaves the line breaks alone.
    more.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    t.expandedText = more;
    return ui::taskDialog(t, parent) == ui::Button::Yes;
}

void PersonsCommands::bnDelPersonClick()
{
    const int id = persons_.currentId();
    if (!host().DeletePers || id < 0)
        return;
    if (!askDeletePerson(id, persons_.model()->displayName(persons_.currentRow()), &main_))
        return;
    if (!host().DeletePers(id, true))
        return;
    ui::WaitScope wait;
    // The row is noted before the reload because the deleted person's id can no longer be found;
    // afterReload gets -1 for the id and this row as the place to return to.
    const int row = persons_.currentRow();
    // The queries that may still refer to the deleted person are closed or given a null PERS_ID
    // before the list is read again.
    dmMain->qryPersAll->close();
    dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
    persons_.model()->reload();
    persons_.afterReload(-1, row);
    persons_.dsPersDataChange(true);
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonsCommands::bnGraphsPersonClick(int kind)
{
    if (host().ShowTree && persons_.currentId() > 0)
        host().ShowTree(persons_.currentId(), kind);
}

// Looks the menu tag up in a table that says what the preview receives. Tag 2 passes PERS1 with
// the person's id and sex, tag 4 passes PERS3 with -1 and an empty sex. A tag that is not listed,
// such as 5, opens nothing.
void PersonsCommands::bnReportsPersonClick(int tag)
{
    const int id = persons_.currentId();
    if (!host().ShowPreview || id < 0)
        return;
    ui::WaitScope wait;
    struct Report {
        int tag;
        const char* code;
        bool ownId;
        bool withSex;
    };
    static const Report reports[] = {{1, "PERS", true, false},         {2, "PERS1", true, true},
                                     {3, "PERS2", true, true},         {4, "PERS3", false, false},
                                     {6, "PERS_CHRONO", true, true},   {7, "PERS_ANKETA", true, true},
                                     {8, "PERS_BOOK", true, true},     {9, "PERS_BIRTHDAY", true, true}};
    for (const Report& r : reports)
        if (r.tag == tag)
            host().ShowPreview(QString::fromLatin1(r.code), r.ownId ? id : -1, r.withSex ? persons_.sex() : QString());
}

// Opens the editor for a new person who is related to persId as relKind says. Only a negative
// persId is refused: 0 must pass, because the sibling and child commands use it for an unknown
// father.
void PersonsCommands::newRelative(const QString& relKind, int persId, int second)
{
    if (!host().ShowPers || persId < 0)
        return;
    const bool partner = relKind == QStringLiteral("HUSBAND") || relKind == QStringLiteral("WIFE");
    // A partner can be added only while the page's person has the sex M or F; otherwise a warning
    // appears and the editor stays closed.
    if (partner && persons_.sex() != QStringLiteral("M") && persons_.sex() != QStringLiteral("F")) {
        ui::showMessage(GetUIString(sWarnPerson1), GetUIString(sWarning), ui::Icon::Warning);
        return;
    }
    // Kept so that the page stays on its person instead of moving to the new relative.
    const int current = persons_.currentId();
    int id = -1;
    bool changed = false;
    if (!host().ShowPers(0, relKind, persId, second, id, changed))
        return;
    ui::WaitScope wait;
    persons_.refreshPersons(current);
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

// Links existing persons, picked in the search dialog, to persId. It applies the same sex check as
// newRelative and accepts several picks at once.
void PersonsCommands::linkRelative(const QString& relKind, int persId)
{
    if (!host().ShowSearch || persId < 0)
        return;
    const bool partner = relKind == QStringLiteral("HUSBAND") || relKind == QStringLiteral("WIFE");
    if (partner && persons_.sex() != QStringLiteral("M") && persons_.sex() != QStringLiteral("F")) {
        ui::showMessage(GetUIString(sWarnPerson1), GetUIString(sWarning), ui::Icon::Warning);
        return;
    }
    QMap<int, QString> chosen;
    if (!host().ShowSearch(1, -1, relKind, persId, -1, chosen, false) || chosen.isEmpty())
        return;
    const int current = persons_.currentId();
    bool any = false;
    // The keys are the chosen persons' ids, taken in ascending order. The first failure ends the
    // loop but keeps earlier links: with 5, 8 and 9 chosen and 8 failing, 5 stays linked, 8 is
    // undone and 9 is not tried.
    for (auto it = chosen.begin(); it != chosen.end(); ++it) {
        const int other = it.key();
        // Each link commits on its own; a failing one is undone and reported once.
        try {
            db::Transaction t(dmMain->ADOConnection);
            // Stays false for a relKind outside the six below, which ends the loop. AddHusband and
            // AddWife both take the husband first, hence the swapped arguments.
            bool ok = false;
            if (relKind == QStringLiteral("FATHER"))
                ok = AddFather(persId, other);
            else if (relKind == QStringLiteral("MOTHER"))
                ok = AddMother(persId, other);
            else if (relKind == QStringLiteral("FATHER_ADOP"))
                ok = AddAdopFather(persId, other);
            else if (relKind == QStringLiteral("MOTHER_ADOP"))
                ok = AddAdopMother(persId, other);
            else if (relKind == QStringLiteral("HUSBAND"))
                ok = AddHusband(other, persId);
            else if (relKind == QStringLiteral("WIFE"))
                ok = AddWife(persId, other);
            // Leaving the block without commit lets the transaction go out of scope, which undoes
            // this link.
            if (!ok)
                break;
            t.commit();
            any = true;
        } catch (const ReportedError&) {
            // Caught ahead of std::exception so that the loop ends without a message from here.
            break;
        } catch (const std::exception& e) {
            ui::showMessage(QString::fromUtf8(e.what()), GetUIString(sError), ui::Icon::Error);
            break;
        }
    }
    // The lists are reloaded if at least one link was committed, even when a later one failed.
    if (!any)
        return;
    ui::WaitScope wait;
    persons_.refreshPersons(current);
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

// A sibling is created as a further child of the family famId, so the editor gets that family's
// parents and not the current person. A missing parent becomes 0: a family with father 12 and no
// mother gives newRelative("SON", 12, 0).
void PersonsCommands::bnNewBrotherClick(int famId, bool sister)
{
    const QVariant father = dmMain->ADOConnection.scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    const QVariant mother = dmMain->ADOConnection.scalar(QStringLiteral("SELECT PERS2_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    newRelative(sister ? QStringLiteral("DAU") : QStringLiteral("SON"), father.isNull() ? 0 : father.toInt(),
                mother.isNull() ? 0 : mother.toInt());
}

void PersonsCommands::bnNewChildClick(int otherParent, bool daughter, bool adopted)
{
    const int p = persons_.currentId();
    if (p < 0)
        return;
    // Builds one of four kinds: SON, DAU, SON_ADOP or DAU_ADOP.
    const QString kind = QString::fromLatin1(daughter ? "DAU" : "SON") + (adopted ? QStringLiteral("_ADOP") : QString());
    // The editor takes the father first and the mother second.
    if (persons_.sex() == QStringLiteral("F"))
        newRelative(kind, otherParent > 0 ? otherParent : 0, p);
    else
        newRelative(kind, p, otherParent > 0 ? otherParent : 0);
}

// The favourites tree is optional. If it exists, its current entry goes along with the toggle and
// the tree is reloaded afterwards; otherwise -1 is passed.
void PersonsCommands::bnPersAddFavoritClick()
{
    const int id = persons_.currentId();
    if (id < 0)
        return;
    ToggleFavorite(*dmMain, FavKind::Pers, id, main_.tlFavPers ? main_.tlFavPers->currentFavId() : -1);
    persons_.refreshPersons(id);
    if (main_.tlFavPers)
        main_.tlFavPers->reload();
}

// The page is reloaded only when the twins dialog reports a change.
void PersonsCommands::bnSetTwinsClick()
{
    const int p = persons_.currentId();
    if (!host().ShowTwins || p < 0)
        return;
    if (host().ShowTwins(p))
        persons_.refreshPersons(p);
}

// Locating the node moves the current record of the shared dxFamily table, the same record
// currentRelative reads. An unknown node is ignored.
void PersonsCommands::tlFamilyActivated(int node)
{
    db::MemTable& t = dmMain->dxFamily;
    if (!t.locate(QStringLiteral("ID"), node))
        return;
    const int persId = t.fieldByName(QStringLiteral("PERS_ID")).asInteger();
    const int role = t.fieldByName(QStringLiteral("ROLE_ID")).asInteger();
    const int forWhom = t.fieldByName(QStringLiteral("PERS_PARENT_ID")).asInteger();
    // A row with a person simply moves the page there. A row without one is acted on by its role:
    // role 12 with PERS_PARENT_ID 40 opens the editor for a new father of person 40, and a role
    // not listed below does nothing.
    if (persId > 0) {
        persons_.locate(persId);
        return;
    }
    // A placeholder: create the missing relative of the person it stands for.
    if (role == 2 || role == 12 || role == 102)
        newRelative(QStringLiteral("FATHER"), forWhom, -1);
    else if (role == 1 || role == 11 || role == 101)
        newRelative(QStringLiteral("MOTHER"), forWhom, -1);
    else if (role == 3)
        newRelative(QStringLiteral("HUSBAND"), forWhom, -1);
    else if (role == 4)
        newRelative(QStringLiteral("WIFE"), forWhom, -1);
}

} // namespace kl

namespace kl {

// Copies the tree's current record, so that callers can go on using it after the table has been
// reloaded. With a closed or empty table the row comes back as constructed.
UnlinkRow PersonsCommands::currentRelative() const
{
    UnlinkRow r;
    db::MemTable& t = dmMain->dxFamily;
    if (!t.isActive() || t.isEmpty())
        return r;
    r.roleId = t.fieldByName(QStringLiteral("ROLE_ID")).asInteger();
    r.persId = t.fieldByName(QStringLiteral("PERS_ID")).asInteger();
    r.persParentId = t.fieldByName(QStringLiteral("PERS_PARENT_ID")).asInteger();
    r.persName = t.fieldByName(QStringLiteral("PERS_NAME")).asString();
    return r;
}

// Offers an entry only under the conditions its click handler tests again. The three actions must
// already exist, since the result of act() is used directly.
void PersonsCommands::pmFamilyPopup()
{
    const UnlinkRow r = currentRelative();
    persons_.act(QStringLiteral("bnFamilyPersClear"))->setEnabled(CanUnlink(r));
    persons_.act(QStringLiteral("bnFamilyPersEdit"))->setEnabled(r.persId > 0 && host().ShowPers);
    persons_.act(QStringLiteral("bnFamilyPersDel"))->setEnabled(r.persId > 0 && host().DeletePers);
}

void PersonsCommands::bnFamilyPersClearClick()
{
    const UnlinkRow r = currentRelative();
    const int current = persons_.currentId();
    if (!CanUnlink(r) || current < 0)
        return;
    // The callback puts the question to the user on behalf of UnlinkRelative, which returns Done
    // only when the link was removed; with any other result the page is left as it is.
    const UnlinkResult done = UnlinkRelative(*dmMain, current, persons_.model()->displayName(persons_.currentRow()), r,
                                             [this](const QString& question) {
                                                 return ui::messageBox(question, GetUIString(sConfirmation),
                                                                       ui::Button::Yes | ui::Button::No,
                                                                       ui::Icon::Question, ui::Button::None, &main_)
                                                     == ui::Button::Yes;
                                             });
    if (done != UnlinkResult::Done)
        return;
    ui::WaitScope wait;
    main_.reloadList(MainView::NavGroup::Fam, -1);
    persons_.refreshPersons(current);
}

void PersonsCommands::bnFamilyPersEditClick()
{
    const UnlinkRow r = currentRelative();
    if (r.persId <= 0 || !host().ShowPers)
        return;
    // The tree row's ID is noted before the refresh, which may refill the table, and is located
    // again at the end so the selection stays on the edited relative.
    const int node = dmMain->dxFamily.fieldByName(QStringLiteral("ID")).asInteger();
    int id = r.persId;
    bool changed = false;
    if (!host().ShowPers(1, QString(), -1, -1, id, changed))
        return;
    // The page is reloaded on its own person, not on the relative who was edited.
    persons_.refreshPersons(persons_.currentId());
    dmMain->dxFamily.locate(QStringLiteral("ID"), node);
}

// Deletes the relative selected in the tree, not the page's person. The row is copied before the
// question, so the person named there is the one deleted.
void PersonsCommands::bnFamilyPersDelClick()
{
    const UnlinkRow r = currentRelative();
    if (r.persId <= 0 || !host().DeletePers)
        return;
    if (ui::messageBox(formatText(GetUIString(sWarnDelPers), {r.persName}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Warning, ui::Button::No, &main_)
        != ui::Button::Yes)
        return;
    if (!host().DeletePers(r.persId, true))
        return;
    // The page's own person stays current; the reload takes the deleted relative out of the tree.
    persons_.refreshPersons(persons_.currentId());
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonsCommands::bnGotoFamClick()
{
    const int id = persons_.currentId();
    if (id < 0 || !dmMain)
        return;
    db::Connection& c = dmMain->ADOConnection;
    // The sex is read from the database and decides which side of FAM is searched first: PERS2_ID
    // for a woman, PERS1_ID for anyone else.
    const bool female = c.scalar(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString()
        == QStringLiteral("F");
    // The family where the person is the wife (a woman) or the husband comes
    // first; otherwise any family of the person.
    QVariant fam = c.scalar(female ? QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE PERS2_ID = ?")
                                   : QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE PERS1_ID = ?"),
                            {{{}, id}});
    // MIN over no rows gives NULL, which leads to the wider search. A man 5 found only as PERS2_ID
    // of family 9 gets NULL from the first query and 9 from this one. Among several families the
    // lowest id wins.
    if (fam.isNull())
        fam = c.scalar(QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE PERS1_ID = ? OR PERS2_ID = ?"),
                       {{{}, id}, {{}, id}});
    if (fam.isNull())
        return;
    // The page is brought forward and opened before locate, which needs a loaded list to find the
    // family in.
    main_.dxNavBar->setActiveGroup(TfmMain::grpFam);
    main_.famPage->open();
    main_.famPage->locate(fam.toInt());
}

// Hands over the model and the view of the tree on the page, so the export works from what is
// already loaded and runs no query here.
void PersonsCommands::bnSaveAsFamilyClick()
{
    saveTreeAs(&main_, persons_.tlFamily->model(), persons_.tlFamily);
}

} // namespace kl
