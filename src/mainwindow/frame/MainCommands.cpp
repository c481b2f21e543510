#include "mainwindow/frame/MainCommands.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

namespace kl {

namespace {

// Ribbon tabs, their groups and the commands linked into each group.
struct GroupDef {
    const char* tab;
    const char* group;
    std::initializer_list<const char*> items;
};

const GroupDef kRibbon[] = {
    {"rtPerson", "dxBarManagerBarPerson",
     {"bnNewPerson", "bnEditPerson", "bnDelPerson", "bnFind", "bnReportsPerson", "bnGraphsPerson"}},
    {"rtPerson", "dxBarManagerBar1", {"bnParents", "bnBrotherSister", "bnPartner", "bnChildren", "bnFamWizard"}},
    {"rtPerson", "dxBarManagerBarPersonView",
     {"bnViewTable", "bnViewCard", "bnSetupTable", "bnSetupCard", "bnSetupInfo", "bnPrev", "bnNext",
      "bnPersAddFavorit"}},
    {"rtFam", "dxBarManagerBar6", {"bnNewFam", "bnEditFam", "bnDelFam", "bnPrintFam", "bnFamAddFavorit"}},
    {"rtFam", "dxBarManagerBar7", {"bnViewTable", "bnViewCard", "bnSetupTable", "bnSetupCard", "bnSetupInfo"}},
    {"rtEvent", "dxBarManagerBar2", {"bnAddEvenPers", "bnEditEvenPers", "bnDelEvenPers", "bnPrintEvenPers"}},
    {"rtEvent", "dxBarManagerBar3", {"bnViewTable", "bnViewCard", "bnSetupTable", "bnSetupCard", "bnSetupInfo"}},
    {"rtDoc", "dxBarManagerBar4", {"bnNewDoc", "bnEditDoc", "bnDelDoc", "bnPrintDoc", "bnSlideShow"}},
    {"rtDoc", "dxBarManagerBar5",
     {"bnViewTable", "bnViewCard", "bnSetupTable", "cciItemSize", "bnSetupCard", "bnSetupGallery", "bnSetupInfo"}},
    {"rtDoc", "dxBarManagerBar8", {"bnDocShowFoto", "bnDocShowVideo", "bnDocShowDoc"}},
    {"rtRefer", "dxBarManagerBarREFER", {"bnNewRefer", "bnEditRefer", "bnDelRefer", "bnPrintRefer"}},
    {"rtRefer", "dxBarManagerBarPLACE", {"bnFindGoogle", "bnNewPlace", "bnEditPlace", "bnDelPlace", "bnPrintPlace"}},
    {"rtRefer", "dxBarManagerBarViewRef",
     {"bnViewTable", "bnViewCard", "bnViewMap", "bnSetupTable", "bnSetupCard", "bnSetupMap", "bnSetupInfo"}},
    {"rtTodo", "dxBarManagerBarTodo1", {"bnNewTask", "bnEditTask", "bnDelTask"}},
    {"rtTodo", "dxBarManagerBarTodo3", {"bnTaskbyDate", "bnTaskList", "bnTaskCompleted", "bnTaskToday", "bnSetupTable"}},
    {"rtView", "dxBarManagerBarSkins", {"dxSkinChooserGalleryItem", "bnColorShema", "bnDisableSkin"}},
    {"rtView", "dxBarManagerBarLang", {}},
    {"rtHelp", "dxBarManagerBarLinks", {"bnSendComment", "bnSupport", "bnSiteKL", "bnForumKL"}},
    {"rtHelp", "dxBarManagerBarHelp", {"bnHelp", "bnAbout"}},
};

const char* const kTabs[] = {"rtPerson", "rtFam", "rtEvent", "rtDoc", "rtRefer", "rtTodo", "rtView", "rtHelp"};

QIcon themedIconOf(const char* name)
{
    // The desktop's icon theme; Adwaita (installed with the program) when none is set.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    const QString n = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(n))
        return QIcon::fromTheme(n);
    return QIcon::fromTheme(n + QStringLiteral("-symbolic"));
}

} // namespace

MainCommands::MainCommands(TfmMain& w)
    : w_(w)
{
}

QIcon MainCommands::themedIcon(const char* name)
{
    return themedIconOf(name);
}

QAction* MainCommands::action(const QString& name) const
{
    return actions_.value(name);
}

QStringList MainCommands::names() const
{
    return actions_.keys();
}

QAction* MainCommands::add(const QString& name, const QString& caption, bool enabled)
{
    if (QAction* a = actions_.value(name))
        return a;
    auto* a = new QAction(caption.isEmpty() ? name : caption, &w_);
    a->setObjectName(name);
    a->setIcon(commandIcon(name));
    a->setEnabled(enabled);
    a->setShortcutContext(Qt::WindowShortcut);
    // Shortcuts act while the command's tab is hidden.
    static_cast<QWidget&>(w_).addAction(a);
    actions_.insert(name, a);
    return a;
}

void MainCommands::buildRibbon()
{
    w_.dxRibbon = new ui::Ribbon(&w_);
    w_.dxRibbon->setObjectName(QStringLiteral("dxRibbon"));
    for (const char* t : kTabs)
        w_.dxRibbon->addTab(QString::fromLatin1(t), QString::fromLatin1(t));
    for (const GroupDef& g : kRibbon) {
        ui::RibbonGroup* group =
            w_.dxRibbon->addGroup(QString::fromLatin1(g.tab), QString::fromLatin1(g.group), QString());
        for (const char* item : g.items) {
            QAction* a = add(QString::fromLatin1(item), {}, false);
            // The relatives commands open menus the persons page fills.
            const QString name = QString::fromLatin1(item);
            if (!a->menu() && (name == QStringLiteral("bnParents") || name == QStringLiteral("bnBrotherSister")
                               || name == QStringLiteral("bnPartner") || name == QStringLiteral("bnChildren")
                               || name == QStringLiteral("bnGraphsPerson") || name == QStringLiteral("bnReportsPerson"))) {
                auto* menu = new QMenu(&w_);
                menu->setObjectName(name + QStringLiteral("Menu"));
                a->setMenu(menu);
            }
            group->addAction(a);
        }
    }
    w_.cbLang = new QComboBox;
    w_.cbLang->setObjectName(QStringLiteral("cbLang"));
    w_.cbLang->setMinimumWidth(220);
    w_.dxRibbon->group(QStringLiteral("dxBarManagerBarLang"))->addWidget(w_.cbLang);
    w_.dxRibbon->group(QStringLiteral("dxBarManagerBarTodo1"))->setVisible(true);
    QObject::connect(w_.cbLang, &QComboBox::currentIndexChanged, &w_, &TfmMain::cbLangChange);

    // Backstage and quick-access commands; the three design shortcuts never move.
    add(QStringLiteral("bnNewProj"), {}, false);
    add(QStringLiteral("bnNewProj2"), {}, false)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    add(QStringLiteral("bnOpenProj"), {}, false)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* importAction = add(QStringLiteral("bnImport"), {}, bool(mainHooks().showImport));
    QObject::connect(importAction, &QAction::triggered, &w_, &TfmMain::bnImportClick);
    QObject::connect(add(QStringLiteral("bnExport"), {}, false), &QAction::triggered, &w_, [&w = w_] {
        if (mainHooks().showExport && w.fProjectID > 0)
            mainHooks().showExport(&w);
    });
    add(QStringLiteral("bnCloseProj"), {}, false);
    QAction* setup = add(QStringLiteral("bnSetup"), {}, true);
    setup->setShortcut(QKeySequence(Qt::Key_F12));
    // F12 opens the settings from every page, also without a project.
    setup->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(setup, &QAction::triggered, &w_, &TfmMain::bnSetupClick);
    QObject::connect(add(QStringLiteral("bnExit"), {}, true), &QAction::triggered, &w_, &TfmMain::bnExitClick);
    QObject::connect(action(QStringLiteral("bnHelp")), &QAction::triggered, &w_, [&w = w_] { w.ShowHelp(&w, 1000); });
    action(QStringLiteral("bnHelp"))->setEnabled(true);
    for (const char* v : {"bnViewTable", "bnViewCard", "bnViewMap"})
        action(QString::fromLatin1(v))->setCheckable(true);
    QObject::connect(w_.dxRibbon, &ui::Ribbon::applicationButtonClicked, &w_, &TfmMain::showBackstage);
    // The ribbon's own help button.
    QToolButton* help = w_.dxRibbon->helpButton();
    help->setIcon(themedIconOf("help-contents"));
    QObject::connect(help, &QToolButton::clicked, &w_, [&w = w_] { w.ShowHelp(&w, 1002); });
}

void MainCommands::registerAction(QAction* action)
{
    if (!action || action->objectName().isEmpty())
        return;
    // Page commands show an icon like every ribbon command.
    if (action->icon().isNull())
        action->setIcon(commandIcon(action->objectName()));
    actions_.insert(action->objectName(), action);
}

} // namespace kl
