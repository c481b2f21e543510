// The persons page's record and relatives commands.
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

// A menu command runs once its menu has closed.
void queued(QObject* context, std::function<void()> fn)
{
    QTimer::singleShot(0, context, std::move(fn));
}

} // namespace

void PersonsPage::buildMenus()
{
    buildRelativeMenus();
    buildChartAndReportMenus();
    buildFamilyTreeMenu();
    connectPersonCommands();
}

void PersonsPage::buildRelativeMenus()
{
    auto menuOf = [this](const char* name) {
        QMenu* m = act(QString::fromLatin1(name))->menu();
        return m;
    };
    auto add = [this](QMenu* menu, const char* name, LocRes caption, std::function<void()> fn) {
        auto* a = new QAction(GetUIString(caption), menu);
        a->setObjectName(QString::fromLatin1(name));
        startCaptions_.emplace_back(a, caption);
        menu->addAction(a);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { queued(this, fn); });
        return a;
    };
    QMenu* parents = menuOf("bnParents");
    add(parents, "bnAddFather", sAddFather, [this] { newRelative(QStringLiteral("FATHER"), currentId(), -1); });
    add(parents, "bnLinkFather", sLinkFather, [this] { linkRelative(QStringLiteral("FATHER"), currentId()); });
    add(parents, "bnAddMother", sAddMother, [this] { newRelative(QStringLiteral("MOTHER"), currentId(), -1); });
    add(parents, "bnLinkMother", sLinkMother, [this] { linkRelative(QStringLiteral("MOTHER"), currentId()); });
    parents->addSeparator();
    add(parents, "bnAddFatherAdop", sCreatingAdopFather,
        [this] { newRelative(QStringLiteral("FATHER_ADOP"), currentId(), -1); });
    add(parents, "bnLinkFatherAdop", sLinkAdopFather, [this] { linkRelative(QStringLiteral("FATHER_ADOP"), currentId()); });
    add(parents, "bnAddMotherAdop", sCreatingAdopMother,
        [this] { newRelative(QStringLiteral("MOTHER_ADOP"), currentId(), -1); });
    add(parents, "bnLinkMotherAdop", sLinkAdopMother, [this] { linkRelative(QStringLiteral("MOTHER_ADOP"), currentId()); });

    QMenu* sibs = menuOf("bnBrotherSister");
    QMenu* brothers = sibs->addMenu(GetUIString(sNewBrother));
    brothers->menuAction()->setObjectName(QStringLiteral("bnNewBrotherMore"));
    brothers->setObjectName(QStringLiteral("bnNewBrotherMore"));
    startCaptions_.emplace_back(brothers->menuAction(), sNewBrother);
    QMenu* sisters = sibs->addMenu(GetUIString(sNewSister));
    sisters->menuAction()->setObjectName(QStringLiteral("bnNewSisterMore"));
    sisters->setObjectName(QStringLiteral("bnNewSisterMore"));
    startCaptions_.emplace_back(sisters->menuAction(), sNewSister);
    sibs->addSeparator();
    add(sibs, "bnSetTwins", sSetTwins, [this] { bnSetTwinsClick(); });

    QMenu* partner = menuOf("bnPartner");
    add(partner, "bnNewPartner", sCreate, [this] {
        newRelative(sex_ == QStringLiteral("F") ? QStringLiteral("HUSBAND") : QStringLiteral("WIFE"), currentId(), -1);
    });
    add(partner, "bnLinkPartner", sSelect, [this] {
        linkRelative(sex_ == QStringLiteral("F") ? QStringLiteral("HUSBAND") : QStringLiteral("WIFE"), currentId());
    });

    QMenu* children = menuOf("bnChildren");
    add(children, "bnNewSon", sCreatingSon, [this] { bnNewChildClick(0, false, false); });
    add(children, "bnNewDau", sCreatingDau, [this] { bnNewChildClick(0, true, false); });
    add(children, "bnNewSonAdop", sCreatingSonAdop, [this] { bnNewChildClick(0, false, true); });
    add(children, "bnNewDauAdop", sCreatingDauAdop, [this] { bnNewChildClick(0, true, true); });
    const std::pair<const char*, LocRes> more[] = {{"bnNewSonMore", sCreatingSon},
                                                   {"bnNewDauMore", sCreatingDau},
                                                   {"bnNewSonAdopMore", sCreatingSonAdop},
                                                   {"bnNewDauAdopMore", sCreatingDauAdop}};
    for (const auto& [name, caption] : more) {
        QMenu* m = children->addMenu(GetUIString(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setVisible(false);
        startCaptions_.emplace_back(m->menuAction(), caption);
    }
    for (const char* n : {"bnParents", "bnBrotherSister", "bnPartner", "bnChildren"})
        act(QString::fromLatin1(n))->setEnabled(false);
}

void PersonsPage::buildChartAndReportMenus()
{
    // Charts and reports of the current person, by their Tag.
    QMenu* charts = act(QStringLiteral("bnGraphsPerson"))->menu();
    const std::pair<const char*, LocRes> chartItems[] = {
        {"bnGraphsPersonGroup2Item2", sGraph0}, {"bnGraphsPersonGroup2Item3", sGraph1},
        {"bnGraphsPersonGroup2Item6", sGraph2}, {"bnGraphsPersonGroup5Item3", sGraph3},
        {"bnGraphsPersonGroup5Item4", sPieChat2}, {"bnGraphsPersonGroup2Item5", sBaterfly2}};
    for (int kind = 0; kind < 6; ++kind) {
        QAction* a = charts->addAction(GetUIString(chartItems[kind].second));
        a->setObjectName(QString::fromLatin1(chartItems[kind].first));
        a->setData(kind);
        startCaptions_.emplace_back(a, chartItems[kind].second);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, kind] { queued(this, [this, kind] { bnGraphsPersonClick(kind); }); });
    }
    QMenu* reports = act(QStringLiteral("bnReportsPerson"))->menu();
    struct Report {
        int tag;
        LocRes caption;
    };
    const Report reportItems[] = {{1, sReport1}, {2, sReport2}, {3, sReport3}, {4, sReport4},
                                  {6, sReport7}, {7, sForm},    {8, sReport8}, {9, sBirthdays}};
    for (const Report& r : reportItems) {
        QAction* a = reports->addAction(GetUIString(r.caption));
        a->setObjectName(QStringLiteral("bnReportsPersonItem%1").arg(r.tag));
        a->setData(r.tag);
        startCaptions_.emplace_back(a, r.caption);
        main_.registerAction(a);
        const int tag = r.tag;
        connect(a, &QAction::triggered, this, [this, tag] { queued(this, [this, tag] { bnReportsPersonClick(tag); }); });
    }
}

void PersonsPage::buildFamilyTreeMenu()
{
    // The relatives tree's own menu.
    pmFamily = new QMenu(tlFamily);
    pmFamily->setObjectName(QStringLiteral("pmFamily"));
    auto item = [this](const char* name, LocRes caption, std::function<void()> fn) {
        auto* a = new QAction(GetUIString(caption), pmFamily);
        a->setObjectName(QString::fromLatin1(name));
        startCaptions_.emplace_back(a, caption);
        pmFamily->addAction(a);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { queued(this, fn); });
        return a;
    };
    item("bnFamilyPersEdit", sEdit, [this] { bnFamilyPersEditClick(); });
    item("bnFamilyPersClear", sUnLink, [this] { bnFamilyPersClearClick(); });
    item("bnFamilyPersDel", sDel, [this] { bnFamilyPersDelClick(); });
    pmFamily->addSeparator();
    item("bnFamilyExpand", sTableExpandAll, [this] { tlFamily->expandAll(); });
    item("bnFamilyCollapse", sTableCollapseAll, [this] { tlFamily->collapseAll(); });
    pmFamily->addSeparator();
    item("bnSaveAsFamily", sSaveAs, [this] { bnSaveAsFamilyClick(); });
    tlFamily->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlFamily, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmFamilyPopup();
        pmFamily->popup(tlFamily->viewport()->mapToGlobal(at));
    });
}

void PersonsPage::connectPersonCommands()
{
    connect(act(QStringLiteral("bnNewPerson")), &QAction::triggered, this, [this] { queued(this, [this] { bnNewPersonClick(); }); });
    connect(act(QStringLiteral("bnEditPerson")), &QAction::triggered, this, [this] { queued(this, [this] { bnEditPersonClick(); }); });
    connect(act(QStringLiteral("bnDelPerson")), &QAction::triggered, this, [this] { queued(this, [this] { bnDelPersonClick(); }); });
    connect(act(QStringLiteral("bnFind")), &QAction::triggered, this, [this] {
        queued(this, [] {
            if (host().ShowFind)
                host().ShowFind();
        });
    });
    connect(act(QStringLiteral("bnFamWizard")), &QAction::triggered, this, [this] {
        queued(this, [this] {
            int father = -1, mother = -1;
            if (!host().ShowFamilyWizard || !host().ShowFamilyWizard(father, mother))
                return;
            ui::WaitScope wait;
            refreshPersons(father);
            main_.reloadList(MainView::NavGroup::Fam, -1);
        });
    });
    connect(act(QStringLiteral("bnPersAddFavorit")), &QAction::triggered, this, [this] {
        queued(this, [this] { bnPersAddFavoritClick(); });
    });
    connect(act(QStringLiteral("bnPrev")), &QAction::triggered, this, [this] { bnPrevClick(); });
    connect(act(QStringLiteral("bnNext")), &QAction::triggered, this, [this] { bnNextClick(); });

    // The grid's own menu (the list's popup shows it before refresh and save
    // as): the person commands, to the current person's family, favourites.
    for (const char* name : {"bnNewPerson", "bnEditPerson", "bnDelPerson"})
        if (QAction* a = act(QString::fromLatin1(name)))
            grdPers->addAction(a);
    auto* gotoFam = new QAction(GetUIString(sGoToFamily), grdPers);
    gotoFam->setObjectName(QStringLiteral("bnGotoFam"));
    main_.registerAction(gotoFam);
    grdPers->addAction(gotoFam);
    if (QAction* a = act(QStringLiteral("bnPersAddFavorit")))
        grdPers->addAction(a);
    connect(gotoFam, &QAction::triggered, this, [this] { queued(this, [this] { bnGotoFamClick(); }); });
}

void PersonsPage::fillMenus(const RelativeCommands& c)
{
    auto find = [this](const char* name) { return named<QMenu>(name); };
    for (QAction* a : runtimeEntries) {
        if (QWidget* w = qobject_cast<QWidget*>(a->parent()))
            w->removeAction(a);
        a->deleteLater();
    }
    runtimeEntries.clear();
    act(QStringLiteral("bnAddFather"))->setEnabled(c.fatherMissing);
    act(QStringLiteral("bnLinkFather"))->setEnabled(c.fatherMissing);
    act(QStringLiteral("bnAddMother"))->setEnabled(c.motherMissing);
    act(QStringLiteral("bnLinkMother"))->setEnabled(c.motherMissing);
    act(QStringLiteral("bnAddFatherAdop"))->setEnabled(c.adopFatherMissing);
    act(QStringLiteral("bnLinkFatherAdop"))->setEnabled(c.adopFatherMissing);
    act(QStringLiteral("bnAddMotherAdop"))->setEnabled(c.adopMotherMissing);
    act(QStringLiteral("bnLinkMotherAdop"))->setEnabled(c.adopMotherMissing);
    act(QStringLiteral("bnSetTwins"))->setEnabled(c.twinsEnabled && static_cast<bool>(host().ShowTwins));

    auto fill = [this](QMenu* menu, const std::vector<NewRelativeEntry>& entries, std::function<void(int)> fn) {
        for (const NewRelativeEntry& e : entries) {
            auto* a = new QAction(e.caption, menu);
            a->setObjectName(e.name);
            a->setData(e.tag);
            const int tag = e.tag;
            connect(a, &QAction::triggered, this, [this, fn, tag] { queued(this, [fn, tag] { fn(tag); }); });
            menu->addAction(a);
            runtimeEntries.push_back(a);
        }
        menu->menuAction()->setEnabled(!entries.empty());
    };
    fill(find("bnNewBrotherMore"), c.brothers, [this](int fam) { bnNewBrotherClick(fam, false); });
    fill(find("bnNewSisterMore"), c.sisters, [this](int fam) { bnNewBrotherClick(fam, true); });

    act(QStringLiteral("bnNewPartner"))->setText(c.newPartnerCaption);
    act(QStringLiteral("bnLinkPartner"))->setText(c.linkPartnerCaption);
    act(QStringLiteral("bnNewPartner"))->setEnabled(c.knownSex);
    act(QStringLiteral("bnLinkPartner"))->setEnabled(c.knownSex);
    const char* more[] = {"bnNewSonMore", "bnNewDauMore", "bnNewSonAdopMore", "bnNewDauAdopMore"};
    const char* plain[] = {"bnNewSon", "bnNewDau", "bnNewSonAdop", "bnNewDauAdop"};
    const std::vector<NewRelativeEntry>* lists[] = {&c.sons, &c.daughters, &c.adoptedSons, &c.adoptedDaughters};
    for (int i = 0; i < 4; ++i) {
        QMenu* m = find(more[i]);
        if (!c.knownSex) {
            m->menuAction()->setEnabled(false);
            continue;
        }
        const bool daughter = i % 2 == 1, adopted = i >= 2;
        fill(m, *lists[i], [this, daughter, adopted](int other) { bnNewChildClick(other, daughter, adopted); });
        m->menuAction()->setVisible(c.childSubMenus);
        act(QString::fromLatin1(plain[i]))->setVisible(!c.childSubMenus);
    }
}

void PersonsPage::bnNewPersonClick()
{
    if (!host().ShowPers || !model_->isOpen())
        return;
    int id = -1;
    bool changed = false;
    if (!host().ShowPers(0, QString(), -1, -1, id, changed))
        return;
    ui::WaitScope wait;
    refreshPersons(id);
}

void PersonsPage::bnEditPersonClick()
{
    const int id = currentId();
    if (!host().ShowPers || id < 0)
        return;
    int edited = id;
    bool changed = false;
    if (!host().ShowPers(1, QString(), -1, -1, edited, changed))
        return;
    ui::WaitScope wait;
    refreshPersons(id);
    if (changed)
        main_.reloadList(MainView::NavGroup::Fam, -1);
}

bool PersonsPage::askDeletePerson(int persId, const QString& name, QWidget* parent)
{
    db::Connection& c = dmMain->ADOConnection;
    auto count = [&c, persId](const char* sql) {
        return c.scalar(QString::fromLatin1(sql), {{{}, persId}, {{}, persId}}).toInt();
    };
    ui::Task t;
    t.caption = GetUIString(sConfirmation);
    t.title = formatText(GetUIString(sWarnDelPers), {name});
    t.text = GetUIString(sWarnDelPersText);
    t.buttons = ui::Button::Yes | ui::Button::No;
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
    more.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    t.expandedText = more;
    return ui::taskDialog(t, parent) == ui::Button::Yes;
}

void PersonsPage::bnDelPersonClick()
{
    const int id = currentId();
    if (!host().DeletePers || id < 0)
        return;
    if (!askDeletePerson(id, model_->displayName(currentRow()), &main_))
        return;
    if (!host().DeletePers(id, true))
        return;
    ui::WaitScope wait;
    const int row = currentRow();
    dmMain->qryPersAll->close();
    dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
    model_->reload();
    afterReload(-1, row);
    dsPersDataChange(true);
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonsPage::bnGraphsPersonClick(int kind)
{
    if (host().ShowTree && currentId() > 0)
        host().ShowTree(currentId(), kind);
}

void PersonsPage::bnReportsPersonClick(int tag)
{
    const int id = currentId();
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
            host().ShowPreview(QString::fromLatin1(r.code), r.ownId ? id : -1, r.withSex ? sex_ : QString());
}

void PersonsPage::newRelative(const QString& relKind, int persId, int second)
{
    if (!host().ShowPers || persId < 0)
        return;
    const bool partner = relKind == QStringLiteral("HUSBAND") || relKind == QStringLiteral("WIFE");
    if (partner && sex_ != QStringLiteral("M") && sex_ != QStringLiteral("F")) {
        ui::showMessage(GetUIString(sWarnPerson1), GetUIString(sWarning), ui::Icon::Warning);
        return;
    }
    const int current = currentId();
    int id = -1;
    bool changed = false;
    if (!host().ShowPers(0, relKind, persId, second, id, changed))
        return;
    ui::WaitScope wait;
    refreshPersons(current);
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonsPage::linkRelative(const QString& relKind, int persId)
{
    if (!host().ShowSearch || persId < 0)
        return;
    const bool partner = relKind == QStringLiteral("HUSBAND") || relKind == QStringLiteral("WIFE");
    if (partner && sex_ != QStringLiteral("M") && sex_ != QStringLiteral("F")) {
        ui::showMessage(GetUIString(sWarnPerson1), GetUIString(sWarning), ui::Icon::Warning);
        return;
    }
    QMap<int, QString> chosen;
    if (!host().ShowSearch(1, -1, relKind, persId, -1, chosen, false) || chosen.isEmpty())
        return;
    const int current = currentId();
    bool any = false;
    for (auto it = chosen.begin(); it != chosen.end(); ++it) {
        const int other = it.key();
        // Each link commits on its own; a failing one is undone and reported once.
        try {
            db::Transaction t(dmMain->ADOConnection);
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
            if (!ok)
                break;
            t.commit();
            any = true;
        } catch (const ReportedError&) {
            break;
        } catch (const std::exception& e) {
            ui::showMessage(QString::fromUtf8(e.what()), GetUIString(sError), ui::Icon::Error);
            break;
        }
    }
    if (!any)
        return;
    ui::WaitScope wait;
    refreshPersons(current);
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonsPage::bnNewBrotherClick(int famId, bool sister)
{
    const QVariant father = dmMain->ADOConnection.scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    const QVariant mother = dmMain->ADOConnection.scalar(QStringLiteral("SELECT PERS2_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    newRelative(sister ? QStringLiteral("DAU") : QStringLiteral("SON"), father.isNull() ? 0 : father.toInt(),
                mother.isNull() ? 0 : mother.toInt());
}

void PersonsPage::bnNewChildClick(int otherParent, bool daughter, bool adopted)
{
    const int p = currentId();
    if (p < 0)
        return;
    const QString kind = QString::fromLatin1(daughter ? "DAU" : "SON") + (adopted ? QStringLiteral("_ADOP") : QString());
    // The editor takes the father first and the mother second.
    if (sex_ == QStringLiteral("F"))
        newRelative(kind, otherParent > 0 ? otherParent : 0, p);
    else
        newRelative(kind, p, otherParent > 0 ? otherParent : 0);
}

void PersonsPage::bnPersAddFavoritClick()
{
    const int id = currentId();
    if (id < 0)
        return;
    ToggleFavorite(*dmMain, FavKind::Pers, id, main_.tlFavPers ? main_.tlFavPers->currentFavId() : -1);
    refreshPersons(id);
    if (main_.tlFavPers)
        main_.tlFavPers->reload();
}

void PersonsPage::bnSetTwinsClick()
{
    const int p = currentId();
    if (!host().ShowTwins || p < 0)
        return;
    if (host().ShowTwins(p))
        refreshPersons(p);
}

void PersonsPage::tlFamilyActivated(int node)
{
    db::MemTable& t = dmMain->dxFamily;
    if (!t.locate(QStringLiteral("ID"), node))
        return;
    const int persId = t.fieldByName(QStringLiteral("PERS_ID")).asInteger();
    const int role = t.fieldByName(QStringLiteral("ROLE_ID")).asInteger();
    const int forWhom = t.fieldByName(QStringLiteral("PERS_PARENT_ID")).asInteger();
    if (persId > 0) {
        locate(persId);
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

UnlinkRow PersonsPage::currentRelative() const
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

void PersonsPage::pmFamilyPopup()
{
    const UnlinkRow r = currentRelative();
    act(QStringLiteral("bnFamilyPersClear"))->setEnabled(CanUnlink(r));
    act(QStringLiteral("bnFamilyPersEdit"))->setEnabled(r.persId > 0 && host().ShowPers);
    act(QStringLiteral("bnFamilyPersDel"))->setEnabled(r.persId > 0 && host().DeletePers);
}

void PersonsPage::bnFamilyPersClearClick()
{
    const UnlinkRow r = currentRelative();
    const int current = currentId();
    if (!CanUnlink(r) || current < 0)
        return;
    const UnlinkResult done = UnlinkRelative(*dmMain, current, model_->displayName(currentRow()), r,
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
    refreshPersons(current);
}

void PersonsPage::bnFamilyPersEditClick()
{
    const UnlinkRow r = currentRelative();
    if (r.persId <= 0 || !host().ShowPers)
        return;
    const int node = dmMain->dxFamily.fieldByName(QStringLiteral("ID")).asInteger();
    int id = r.persId;
    bool changed = false;
    if (!host().ShowPers(1, QString(), -1, -1, id, changed))
        return;
    refreshPersons(currentId());
    dmMain->dxFamily.locate(QStringLiteral("ID"), node);
}

void PersonsPage::bnFamilyPersDelClick()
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
    refreshPersons(currentId());
    main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonsPage::bnGotoFamClick()
{
    const int id = currentId();
    if (id < 0 || !dmMain)
        return;
    db::Connection& c = dmMain->ADOConnection;
    const bool female = c.scalar(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString()
        == QStringLiteral("F");
    // The family where the person is the wife (a woman) or the husband comes
    // first; otherwise any family of the person.
    QVariant fam = c.scalar(female ? QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE PERS2_ID = ?")
                                   : QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE PERS1_ID = ?"),
                            {{{}, id}});
    if (fam.isNull())
        fam = c.scalar(QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE PERS1_ID = ? OR PERS2_ID = ?"),
                       {{{}, id}, {{}, id}});
    if (fam.isNull())
        return;
    main_.dxNavBar->setActiveGroup(TfmMain::grpFam);
    main_.famPage->open();
    main_.famPage->locate(fam.toInt());
}

void PersonsPage::bnSaveAsFamilyClick()
{
    saveTreeAs(&main_, tlFamily->model(), tlFamily);
}

} // namespace kl
