/*
 * Runs the commands that create, pick, edit and delete children of the current family, and builds
 * the menu that starts them. build() makes the actions, and localize() and update() find them
 * again by object name, so the names must agree in all three. A command asks the page for the
 * current family and child, hands over to a callback of host() and, on success, ends in
 * afterChildChange(), which reloads the lists. No family or child id is kept between calls.
 */
#include "mainwindow/pages/FamilyChildCommands.h"

#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/FamilyChildrenModel.h"

#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/relations/RelationOps.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonsCommands.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QTableView>
#include <QMenu>
#include <QTimer>

namespace kl {

namespace {

EditorHost& host()
{
    // The callbacks ShowPers, ShowSearch and DeletePers can be unset, so update() and the commands
    // test them before use.
    return mainHooks().editors;
}

// -1 stands for a partner the family does not have.
struct Partners {
    int father = -1, mother = -1;
};

// A null column becomes -1: a family with PERS1_ID 7 and no PERS2_ID gives father 7 and mother -1.
Partners partnersOf(int famId)
{
    Partners p;
    db::Connection& c = dmMain->ADOConnection;
    const QVariant f = c.scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    const QVariant m = c.scalar(QStringLiteral("SELECT PERS2_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    p.father = f.isNull() ? -1 : f.toInt();
    p.mother = m.isNull() ? -1 : m.toInt();
    return p;
}

} // namespace

// The page is the QObject parent and so deletes this object; main_ and page_ are plain references
// and must stay valid as long as it lives.
FamilyChildCommands::FamilyChildCommands(TfmMain& main, FamiliesPage& page) : QObject(&page), main_(main), page_(page) {}

// The children grid must exist by now, and bnFamUnlinkChild should already be registered, because
// the new entries are placed before it. Given a null action, Qt would append them at the end
// instead.
void FamilyChildCommands::build()
{
    QTableView* list = page_.grdFamChldDBTableView1;
    QAction* unlink = main_.action(QStringLiteral("bnFamUnlinkChild"));
    // One handler serves several actions: the tag is captured with the method pointer, so
    // "bnFamNewDauP" ends up calling bnFamNewSonRClick(20).
    auto make = [this, list](QMenu* menu, const char* name, LocRes caption, int tag, void (FamilyChildCommands::*fn)(int)) {
        auto* a = menu->addAction(GetUIString(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setData(tag);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, fn, tag] {
            // The zero timer lets the triggered signal return before the command opens a dialog or
            // reloads the list. With this as context, the call is dropped if the object is gone by
            // then.
            QTimer::singleShot(0, this, [this, fn, tag] { (this->*fn)(tag); });
        });
        Q_UNUSED(list);
        return a;
    };
    auto* add = new QMenu(GetUIString(sAdd), list);
    // localize() looks the menu up under this name among the children of the grid.
    add->setObjectName(QStringLiteral("bnAddFamChildSubmenu"));
    QMenu* natural = add->addMenu(GetUIString(sNativeChild));
    make(natural, "bnFamNewSonR", sCreatingSon, 1, &FamilyChildCommands::bnFamNewSonRClick);
    make(natural, "bnFamNewDauR", sCreatingDau, 2, &FamilyChildCommands::bnFamNewSonRClick);
    make(natural, "bnFamSelectSonR", sSelectSon, 1, &FamilyChildCommands::bnFamSelectSonRClick);
    make(natural, "bnFamSelectDauR", sSelectDau, 2, &FamilyChildCommands::bnFamSelectSonRClick);
    QMenu* adopted = add->addMenu(GetUIString(sAdopChild));
    make(adopted, "bnFamNewSonP", sCreatingSon, 10, &FamilyChildCommands::bnFamNewSonRClick);
    make(adopted, "bnFamNewDauP", sCreatingDau, 20, &FamilyChildCommands::bnFamNewSonRClick);
    make(adopted, "bnFamSelectSonP", sSelectSon, 10, &FamilyChildCommands::bnFamSelectSonRClick);
    make(adopted, "bnFamSelectDauP", sSelectDau, 20, &FamilyChildCommands::bnFamSelectSonRClick);
    add->menuAction()->setObjectName(QStringLiteral("bnAddFamChildSubmenu"));
    list->insertAction(unlink, add->menuAction());

    auto* edit = new QAction(GetUIString(sEdit), list);
    edit->setObjectName(QStringLiteral("bnFamChildEdit"));
    main_.registerAction(edit);
    connect(edit, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { bnFamChildEditClick(); }); });
    auto* del = new QAction(GetUIString(sDelChild), list);
    del->setObjectName(QStringLiteral("bnFamDelChild"));
    main_.registerAction(del);
    connect(del, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { bnFamDelChildClick(); }); });
    // Each insertion lands directly before the unlink action, so the order becomes add, edit,
    // delete, unlink.
    list->insertAction(unlink, edit);
    list->insertAction(unlink, del);
}

void FamilyChildCommands::localize()
{
    const std::pair<const char*, LocRes> captions[] = {
        {"bnFamNewSonR", sCreatingSon},    {"bnFamNewDauR", sCreatingDau},    {"bnFamSelectSonR", sSelectSon},
        {"bnFamSelectDauR", sSelectDau},   {"bnFamNewSonP", sCreatingSon},    {"bnFamNewDauP", sCreatingDau},
        {"bnFamSelectSonP", sSelectSon},   {"bnFamSelectDauP", sSelectDau},   {"bnFamChildEdit", sEdit},
        {"bnFamDelChild", sDelChild},      {"bnAddFamChildSubmenu", sAdd}};
    for (const auto& [name, key] : captions)
        if (QAction* a = main_.action(QString::fromLatin1(name)))
            a->setText(GetUIString(key));
    // The submenu captions are reached through the menu itself, since build() does not pass these
    // menu actions to registerAction().
    if (auto* add = page_.grdFamChldDBTableView1->findChild<QMenu*>(QStringLiteral("bnAddFamChildSubmenu"))) {
        add->menuAction()->setText(GetUIString(sAdd));
        const QList<QAction*> kinds = add->actions();
        // The positions follow build(): natural children first, adopted second. The size test
        // keeps the indexing in range; a third submenu would need a change here too.
        if (kinds.size() == 2) {
            kinds[0]->setText(GetUIString(sNativeChild));
            kinds[1]->setText(GetUIString(sAdopChild));
        }
    }
}

// The conditions match the guards at the top of the commands, so an enabled action does not return
// at once for lack of a family, child or callback.
void FamilyChildCommands::update()
{
    const bool family = page_.currentId() > 0;
    const bool child = family && page_.currentChildRow() >= 0;
    for (const char* n : {"bnFamNewSonR", "bnFamNewDauR", "bnFamNewSonP", "bnFamNewDauP"})
        if (QAction* a = main_.action(QString::fromLatin1(n)))
            a->setEnabled(family && host().ShowPers);
    for (const char* n : {"bnFamSelectSonR", "bnFamSelectDauR", "bnFamSelectSonP", "bnFamSelectDauP"})
        if (QAction* a = main_.action(QString::fromLatin1(n)))
            a->setEnabled(family && host().ShowSearch);
    if (QAction* a = main_.action(QStringLiteral("bnFamChildEdit")))
        a->setEnabled(child && host().ShowPers);
    if (QAction* a = main_.action(QStringLiteral("bnFamDelChild")))
        a->setEnabled(child && host().DeletePers);
}

void FamilyChildCommands::afterChildChange(int famId, bool listsChanged)
{
    ui::WaitScope wait;
    // Closed before the reloads, so that they cannot pick up rows read before the change.
    if (dmMain->qryPersAll)
        dmMain->qryPersAll->close();
    page_.refreshFamilies(famId);
    main_.reloadList(MainView::NavGroup::Pers, -1);
    Q_UNUSED(listsChanged);
}

void FamilyChildCommands::bnFamNewSonRClick(int tag)
{
    const int fam = page_.currentId();
    if (fam <= 0 || !host().ShowPers)
        return;
    // Tag 1, like any tag not listed, falls through to SON; 20 gives DAU_ADOP.
    const QString kind = tag == 2    ? QStringLiteral("DAU")
                         : tag == 10 ? QStringLiteral("SON_ADOP")
                         : tag == 20 ? QStringLiteral("DAU_ADOP")
                                     : QStringLiteral("SON");
    const Partners p = partnersOf(fam);
    int id = -1;
    bool changed = false;
    // A false result leaves the lists as they are, with no reload.
    if (!host().ShowPers(0, kind, p.father, p.mother, id, changed))
        return;
    afterChildChange(fam, true);
}

void FamilyChildCommands::bnFamSelectSonRClick(int tag)
{
    const int fam = page_.currentId();
    if (fam <= 0 || !host().ShowSearch)
        return;
    // The tag carries two facts: 10 and 20 mean adopted, 2 and 20 mean daughter. Tag 20 therefore
    // searches for a DAUGHTER and links with AddAdopChild().
    const bool adopted = tag == 10 || tag == 20;
    const QString role = (tag == 1 || tag == 10) ? QStringLiteral("SON")
                         : (tag == 2 || tag == 20) ? QStringLiteral("DAUGHTER")
                                                   : QString();
    const Partners p = partnersOf(fam);
    QMap<int, QString> chosen;
    // Accepting the search with nobody picked counts as a cancel. The keys of the map are the
    // person ids to link.
    if (!host().ShowSearch(1, -1, role, p.father, p.mother, chosen, false) || chosen.isEmpty())
        return;
    bool any = false;
    // QMap runs in ascending key order. If 4, 9 and 12 are picked and 9 fails, 4 stays linked, 9
    // is undone and 12 is not tried.
    for (auto it = chosen.begin(); it != chosen.end(); ++it) {
        // Each link commits on its own; a failing one is undone, reported once
        // and ends the run, so earlier links stay.
        try {
            db::Transaction t(dmMain->ADOConnection);
            const bool ok = adopted ? AddAdopChild(it.key(), p.father, p.mother)
                                    : AddChild(it.key(), p.father, p.mother);
            // Leaving the scope without commit() undoes this link; no message is shown here for a
            // plain false.
            if (!ok)
                break;
            t.commit();
            any = true;
        } catch (const ReportedError&) {
            // This error has already been shown, so it is caught ahead of the general handler to
            // avoid a second message.
            break;
        } catch (const std::exception& e) {
            ui::showMessage(QString::fromUtf8(e.what()), GetUIString(sError), ui::Icon::Error);
            break;
        }
    }
    // One committed link is enough to need a reload, even if a later one failed.
    if (any)
        afterChildChange(fam, true);
}

void FamilyChildCommands::bnFamChildEditClick()
{
    const int fam = page_.currentId();
    const int row = page_.currentChildRow();
    if (fam <= 0 || row < 0 || !host().ShowPers)
        return;
    // The grid row is turned into a person id before the editor opens, as the row may mean another
    // child after a reload.
    int pers = page_.childrenModel->persId(row);
    bool changed = false;
    if (!host().ShowPers(1, QString(), -1, -1, pers, changed))
        return;
    afterChildChange(fam, changed);
}

void FamilyChildCommands::bnFamDelChildClick()
{
    const int fam = page_.currentId();
    const int row = page_.currentChildRow();
    if (fam <= 0 || row < 0 || !host().DeletePers)
        return;
    // The id is read once, so the question and the deletion concern the same person even if the
    // current row moves while the dialog is open.
    const int pers = page_.childrenModel->persId(row);
    if (!PersonsCommands::askDeletePerson(pers, page_.childrenModel->childName(row), &main_))
        return;
    // Deletion comes only after the user has agreed, and the reload only after the deletion has
    // succeeded.
    if (!host().DeletePers(pers, true))
        return;
    afterChildChange(fam, true);
}

} // namespace kl
