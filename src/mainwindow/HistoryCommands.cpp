// The change-history command of the record lists' pop-up menus.
#include "mainwindow/HistoryCommands.h"

#include "mainwindow/TfmMain.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

namespace kl {

namespace {

// A menu's tag, the list it reads and the log it opens. The references menu
// (tag 4) serves four lists; which one is the shown reference sheet.
struct HistorySource {
    int tag;
    int page;
    int kind;
    const char* table;
};
constexpr HistorySource kHistorySources[] = {
    {6, TfmMain::pgPers, 9, "PERS_HIST"},       {5, TfmMain::pgFam, 9, "FAM_HIST"},
    {7, TfmMain::pgDoc, 9, "DOC_HIST"},         {8, TfmMain::pgEven, 9, "PERS_EVEN_HIST"},
    {0, TfmMain::pgRefer, 3, "PLACE_HIST"},     {4, TfmMain::pgRefer, 0, "SOUR_HIST"},
    {4, TfmMain::pgRefer, 1, "REPO_HIST"},      {4, TfmMain::pgRefer, 2, "EVEN_TYPE_HIST"},
    {4, TfmMain::pgRefer, 4, "DYNA_HIST"},
};

} // namespace

void bnHistoryPersClick(TfmMain& main, int tag)
{
    const EditorHost& host = mainHooks().editors;
    if (!host.ShowHistory)
        return;
    for (const HistorySource& s : kHistorySources) {
        if (s.tag != tag || (s.page == TfmMain::pgRefer && main.pcRefer->currentIndex() != s.kind))
            continue;
        const int id = main.currentRecordId(s.page, s.kind);
        if (id > 0)
            host.ShowHistory(QString::fromLatin1(s.table), id);
        return;
    }
}

void installHistoryCommands(TfmMain& main)
{
    auto make = [&main](const char* name, int tag) {
        auto* a = new QAction(&main);
        a->setObjectName(QString::fromLatin1(name));
        a->setIcon(commandIcon(QStringLiteral("bnHistoryDoc")));
        a->setData(tag);
        main.registerAction(a);
        QObject::connect(a, &QAction::triggered, &main,
                         [&main, tag] { QTimer::singleShot(0, &main, [&main, tag] { bnHistoryPersClick(main, tag); }); });
        return a;
    };
    auto onGrid = [](QAbstractItemView* grid, QAction* a) {
        if (!grid)
            return;
        // The list's popup (the main window's) shows the grid's actions.
        auto* sep = new QAction(grid);
        sep->setSeparator(true);
        if (!grid->actions().isEmpty())
            grid->addAction(sep);
        grid->addAction(a);
    };
    onGrid(main.grdPers, make("bnHistoryPers", 6));
    QAction* fam = make("bnHistoryFam", 5);
    if (QTableView* g = main.famPage->grdFam; g) {
        for (const char* n : {"bnNewFam", "bnEditFam", "bnDelFam"})
            if (QAction* a = main.action(QString::fromLatin1(n)))
                g->addAction(a);
        onGrid(g, fam);
    }
    main.evenPage->pmEven->addSeparator();
    main.evenPage->pmEven->addAction(make("bnHistoryEven", 8));
    // The places tree builds its menu when asked and takes this item then.
    make("bnHistoryPlace", 0);
    QAction* refer = make("bnHistorySour", 4);
    for (int kind : {0, 1, 2, 4})
        onGrid(main.pages.value(TfmMain::pgRefer * 100 + kind).grid, refer);
}

} // namespace kl
