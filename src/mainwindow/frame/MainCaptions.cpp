// Re-captioning the main window from the named UI strings.
#include "mainwindow/frame/MainCaptions.h"

#include "mainwindow/TfmMain.h"
#include "mainwindow/frame/PersonsGridLayout.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordCaptions.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/backstage/Backstage.h"

#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/HeaderCaptions.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/SourcesPanel.h"
#include "mainwindow/pages/TasksPage.h"

#include "common/strings/LanguageCaption.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "common/utils/SystemInfo.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "platform/core/Paths.h"
#include "platform/text/Format.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideBar.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

namespace kl {

namespace {

// Tells localize() where to look up the object and which of its texts to set. One object can have
// a row for each text: bnNewProjLogo has a Button row for its caption and a Hint row for its
// tooltip.
enum class Target { AppButton, NavGroup, NavItem, Tab, Group, Action, Label, Button, Hint };
enum class Compose { Plain, Version116, NoMnemonic };

// Ties one object of the window to one UI string. localize() goes through these rows again at each
// language change, so a caption listed here needs no code of its own.
struct Binding {
    Target target;
    // The name to search for within the kind given by target. It is empty for the application
    // button, which is reached directly through the ribbon.
    const char* object;
    LocRes key;
    // Defaults to Plain, so a row states it just where the text needs an addition.
    Compose compose = Compose::Plain;
};

// In the order of the window's areas: application button, navigation, ribbon,
// start page and header. Later windows add their rows here.
const Binding kBindings[] = {
    {Target::AppButton, "", sFile},
    {Target::NavGroup, "dxNavBarGroupPers", sPersons},
    {Target::NavGroup, "dxNavBarGroupFam", sFamilies},
    {Target::NavGroup, "dxNavBarGroupEven", sPersEvents},
    {Target::NavGroup, "dxNavBarGroupDoc", sFotoDocs},
    {Target::NavGroup, "dxNavBarGroupRefer", sReferences},
    {Target::NavGroup, "dxNavBarGroupTodo", sTaskList},
    {Target::NavItem, "dxNavBarItemSOUR", sSours},
    {Target::NavItem, "dxNavBarItemREPO", sRepos},
    {Target::NavItem, "dxNavBarItemTypeEvent", sEventTypes},
    {Target::NavItem, "dxNavBarItemPLACE", sPlaces},
    {Target::NavItem, "dxNavBarItemDYNA", sDynas},
    {Target::NavItem, "dxNavBarItemREWARD", sAwards},
    {Target::NavItem, "dxNavBarItemCEMETERY", sCemeteries},
    {Target::NavItem, "dxNavBarItemCHURCH", sChurchs},
    {Target::NavItem, "dxNavBarItemBATTLE", sBattles},
    {Target::Tab, "rtPerson", sPersons},
    {Target::Tab, "rtFam", sFamilies},
    {Target::Tab, "rtEvent", sPersEvents},
    {Target::Tab, "rtDoc", sDocs},
    {Target::Tab, "rtRefer", sReferences},
    {Target::Tab, "rtTodo", sTaskList},
    {Target::Tab, "rtView", sView},
    {Target::Tab, "rtHelp", sHelp},
    {Target::Group, "dxBarManagerBarPerson", sPerson},
    {Target::Group, "dxBarManagerBar1", sFamily},
    {Target::Group, "dxBarManagerBarPersonView", sCurrentView},
    {Target::Group, "dxBarManagerBar6", sFamily},
    {Target::Group, "dxBarManagerBar7", sCurrentView},
    {Target::Group, "dxBarManagerBar2", sPersEvents},
    {Target::Group, "dxBarManagerBar3", sCurrentView},
    {Target::Group, "dxBarManagerBar4", sDocs},
    {Target::Group, "dxBarManagerBar5", sCurrentView},
    {Target::Group, "dxBarManagerBar8", sView},
    {Target::Group, "dxBarManagerBarPLACE", sPlaces},
    {Target::Group, "dxBarManagerBarViewRef", sCurrentView},
    {Target::Group, "dxBarManagerBarTodo1", sTask},
    {Target::Group, "dxBarManagerBarTodo3", sCurrentView},
    {Target::Group, "dxBarManagerBarSkins", sSkins},
    {Target::Group, "dxBarManagerBarLang", sLanguage},
    {Target::Group, "dxBarManagerBarLinks", sLinks},
    {Target::Group, "dxBarManagerBarHelp", sHelp},
    {Target::Action, "bnNewPerson", sCreate},
    {Target::Action, "bnEditPerson", sEdit},
    {Target::Action, "bnDelPerson", sDel},
    {Target::Action, "bnFind", sSearch},
    {Target::Action, "bnReportsPerson", sReports},
    {Target::Action, "bnGraphsPerson", sGraphs},
    {Target::Action, "bnParents", sParents},
    {Target::Action, "bnBrotherSister", sBrotherSister},
    {Target::Action, "bnPartner", sSpouses},
    {Target::Action, "bnChildren", sChildren},
    {Target::Action, "bnFamWizard", sFamWizard},
    {Target::Action, "bnViewTable", sTableView},
    {Target::Action, "bnViewCard", sCardView},
    {Target::Action, "bnViewMap", sMap},
    {Target::Action, "bnSetupTable", sTableSetup},
    {Target::Action, "bnSetupCard", sCardSetup},
    {Target::Action, "bnSetupGallery", sModeGallery},
    {Target::Action, "bnSetupMap", sMapSetup},
    {Target::Action, "bnSetupInfo", sInfoPanelSetup},
    {Target::Action, "bnPrev", sPrev},
    {Target::Action, "bnNext", sNext3},
    {Target::Action, "bnPersAddFavorit", sAddInFavorite},
    {Target::Action, "bnHistoryPers", sHistoryLog},
    {Target::Action, "bnHistoryFam", sHistoryLog},
    {Target::Action, "bnHistoryEven", sHistoryLog},
    {Target::Action, "bnHistoryPlace", sHistoryLog},
    {Target::Action, "bnHistorySour", sHistoryLog},
    {Target::Action, "bnFamAddFavorit", sAddInFavorite},
    {Target::Action, "bnNewFam", sCreate},
    {Target::Action, "bnEditFam", sEdit},
    {Target::Action, "bnDelFam", sDel},
    {Target::Action, "bnPrintFam", sPrint},
    {Target::Action, "bnAddEvenPers", sCreate},
    {Target::Action, "bnEditEvenPers", sEdit},
    {Target::Action, "bnDelEvenPers", sDel},
    {Target::Action, "bnPrintEvenPers", sPrint},
    {Target::Action, "bnNewDoc", sAddLinkDoc},
    {Target::Action, "bnEditDoc", sEdit},
    {Target::Action, "bnDelDoc", sDel},
    {Target::Action, "bnPrintDoc", sPrint},
    {Target::Action, "bnSlideShow", sSlideShow},
    {Target::Action, "cciItemSize", sCardSize},
    {Target::Action, "bnDocShowFoto", sPhotos},
    {Target::Action, "bnDocShowVideo", sVideoAudio},
    {Target::Action, "bnDocShowDoc", sDocs},
    {Target::Action, "bnNewRefer", sCreate},
    {Target::Action, "bnEditRefer", sEdit},
    {Target::Action, "bnDelRefer", sDel},
    {Target::Action, "bnPrintRefer", sPrint},
    {Target::Action, "bnFindGoogle", sFindAndAdd},
    {Target::Action, "bnNewPlace", sCreate},
    {Target::Action, "bnEditPlace", sEdit},
    {Target::Action, "bnDelPlace", sDel},
    {Target::Action, "bnPrintPlace", sPrint},
    {Target::Action, "bnNewTask", sCreate},
    {Target::Action, "bnEditTask", sEdit},
    {Target::Action, "bnDelTask", sDel},
    {Target::Action, "bnTaskbyDate", sTaskListByDate},
    {Target::Action, "bnTaskList", sTaskTodoList},
    {Target::Action, "bnTaskCompleted", sTaskCompleted},
    {Target::Action, "bnTaskToday", sTaskToday},
    {Target::Action, "dxSkinChooserGalleryItem", sSkins},
    {Target::Action, "bnColorShema", sViewColorTheme},
    {Target::Action, "bnSendComment", sSendAnswer},
    {Target::Action, "bnSupport", sLinkSupport},
    {Target::Action, "bnSiteKL", sLinkSite},
    {Target::Action, "bnForumKL", sLinkForum},
    {Target::Action, "bnHelp", sHelp},
    {Target::Action, "bnAbout", sAbout},
    {Target::Action, "bnNewProj", sNew},
    {Target::Action, "bnNewProj2", sCreateProj},
    {Target::Action, "bnOpenProj", sOpenProj},
    {Target::Action, "bnImport", sImport},
    {Target::Action, "bnExport", sExport},
    {Target::Action, "bnCloseProj", sClose2},
    {Target::Action, "bnSetup", sPreferences},
    {Target::Action, "bnExit", sExit},
    {Target::Label, "lblLogo1", sWelcome1},
    {Target::Label, "lblLogo2", sKinLoom, Compose::Version116},
    {Target::Button, "bnNewProjLogo", sCreate},
    {Target::Hint, "bnNewProjLogo", sCreateProj},
    {Target::Button, "bnOpenProjLogo", sOpen},
    {Target::Hint, "bnOpenProjLogo", sOpenProjectHint},
    {Target::Button, "bnImportLogo", sImport},
    {Target::Label, "lblNewLogo", sNewLogo},
    {Target::Label, "lblOpenLogo", sOpenLogo},
    {Target::Label, "lblImportLogo", sImportLogo},
    {Target::Label, "imgLogoHeader", sKinLoom},
    {Target::Label, "lblRecentProj", sRecentProj},
};

// Turns the doubled ampersand that menus and buttons need into the single one to be read in hints
// and labels: "Births && deaths" becomes "Births & deaths". A single ampersand is left as it is.
QString noMnemonic(const QString& s)
{
    QString out = s;
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

} // namespace

MainCaptions::MainCaptions(TfmMain& w, PersonsGridLayout& grid)
    : w_(w)
    , grid_(grid)
{
}

// Sets the window's texts from the current language: first the table rows, then captions with
// rules of their own, then the pages. It can be repeated at each language change. The persons
// model and the persons, families, tasks and events pages are used without a test, so they must
// exist by then; the backstage and the other pages are optional.
void MainCaptions::localize()
{
    ++runs_;
    if (w_.backstage)
        w_.backstage->localize();
    for (const Binding& b : kBindings) {
        const QString name = QString::fromLatin1(b.object);
        QString text = GetUIString(b.key);
        // Added before the switch, so the version number follows the translated name whatever kind
        // of object the row has.
        if (b.compose == Compose::Version116)
            text += QStringLiteral(" 1.16");
        switch (b.target) {
        case Target::AppButton:
            w_.dxRibbon->applicationButton()->setText(text);
            break;
        // The caption gets the text with its ampersands as written, while the hint gets the
        // readable form.
        case Target::NavGroup: {
            const int g = w_.dxNavBar->groupIndex(name);
            w_.dxNavBar->setGroupCaption(g, text);
            w_.dxNavBar->setGroupHint(g, noMnemonic(text));
            break;
        }
        case Target::NavItem:
            w_.dxNavBar->setItemCaption(name, noMnemonic(text));
            break;
        case Target::Tab:
            w_.dxRibbon->setTabCaption(name, text);
            break;
        case Target::Group:
            // A group the ribbon doesn't have is passed over, so a row may name one that is not
            // there.
            if (ui::RibbonGroup* g = w_.dxRibbon->group(name))
                g->setCaption(noMnemonic(text));
            break;
        case Target::Action:
            // Action names that the window doesn't know are skipped. The text keeps its ampersands
            // because menus and buttons read them as shortcut marks; a tooltip would show them.
            if (QAction* a = w_.action(name)) {
                a->setText(text);
                a->setToolTip(noMnemonic(text));
            }
            break;
        case Target::Label:
            // Translations come from a file beside the program: shown as plain text.
            if (auto* l = w_.findChild<QLabel*>(name))
                ui::setDataText(l, noMnemonic(text));
            break;
        case Target::Button:
            // Searched for by type as well as name, so a row of this kind reaches tool buttons and
            // no other sort of button.
            if (auto* t = w_.findChild<QToolButton*>(name))
                t->setText(text);
            break;
        case Target::Hint:
            // Looks for a plain QWidget, because a hint can belong to a widget of whatever type.
            if (auto* w = w_.findChild<QWidget*>(name))
                w->setToolTip(noMnemonic(text));
            break;
        }
    }
    // Not in the table, so it is set here, and unlike the actions there it must exist.
    w_.action(QStringLiteral("bnDisableSkin"))->setText(GetUIString(sDisableSkins));
    // The names in the language combo depend on the language in use as well, so they are written
    // again.
    captionLanguages();
    // The view commands keep their own list of captions, and the object may not have been created
    // yet.
    if (ViewCommands* view = viewCommands(w_))
        view->localize();
    // The status bar's version follows the language at once, not at the next start.
    w_.statusPanels[2]->setText(text::Format(GetUIString(sVersionNo), {GetVersionInfoValue(QStringLiteral("FileVersion"))}));
    grid_.localize();
    // The data module may be absent, in which case its texts are left out and the rest of the
    // window is still translated.
    if (dmMain) {
        // The data module's texts: the sexes and the shared editor items.
        dmMain->setSexName(QStringLiteral("M"), GetUIString(sMale));
        dmMain->setSexName(QStringLiteral("F"), GetUIString(sFemale));
        dmMain->setSexName(QStringLiteral("N"), GetUIString(sUnknown));
        // Called with the key of a text. A key missing from the string table is returned
        // unchanged, so the item shows its key instead of an empty caption.
        dmMain->localizeRepository([](const QString& key) {
            const int i = UIStringTable::instance().indexOfKey(key);
            return i >= 0 ? UIStringTable::instance().text(i) : key;
        });
    }
    w_.persModel->retranslate();
    // The pages' panels, relatives tree and menus in the new language.
    w_.persPage->localize();
    w_.famPage->localize();
    if (w_.docPage)
        w_.docPage->localize();
    // These panels are found by type anywhere in the window, so one added to another page is
    // translated without a change here.
    for (RecordDocsPanel* panel : w_.findChildren<RecordDocsPanel*>())
        panel->localize();
    localizeNotesCaptions(w_);
    if (w_.referPage)
        w_.referPage->localize();
    if (w_.sourPanel)
        w_.sourPanel->Localize();
    w_.tasksPage->localize();
    if (w_.placesPage)
        w_.placesPage->localize();
    w_.evenPage->localize();
    // Column captions are never cut, in whatever language.
    for (QHeaderView* h : w_.findChildren<QHeaderView*>())
        keepCaptionsWhole(h);
    // Counts stay in the group captions of an open project.
    w_.UpdateNavBarCounts();
    w_.localizeHeader();
    // Placed last, after the start page's labels and buttons have their new texts, whose lengths
    // differ from language to language.
    w_.layoutStartPage();
}

// Fills the language combo and the dxLang table side by side, so that the combo position equals
// the first field of the matching record. Built-in English takes position 0 and is there even
// without a language file. It can be called again, since both lists are emptied first.
void MainCaptions::fillLanguages()
{
    // Clearing, adding and selecting would otherwise send index changes to whatever listens to the
    // combo, as if the user had picked a language. The block lasts until the method ends.
    const QSignalBlocker block(w_.cbLang);
    w_.cbLang->clear();
    w_.cbLang->addItem(QStringLiteral("English (Original translation)"));
    // dxLang maps each item of the combo to its locale id.
    if (dmMain) {
        // The table is opened before it is emptied and filled, and emptying it keeps a second call
        // from adding the same languages twice.
        dmMain->dxLang.open();
        dmMain->dxLang.emptyTable();
        // Position 0 with locale id 1033, which captionLanguages() also treats as English.
        dmMain->dxLang.appendRecord({0, 1033, QStringLiteral("English (Original translation)")});
    }
    Localizer& loc = Localizer::instance();
    // The two parts are joined as they are, so programDir() has to end with a path separator.
    const QString file = programDir() + QStringLiteral("KLLang.ini");
    if (QFileInfo::exists(file) && loc.loadFile(file)) {
        // Raised before each use, so the first language of the file gets 1, its position in the
        // combo after English. A file with two languages gives the records 0, 1 and 2.
        int index = 0;
        for (const Localizer::LanguageInfo& l : loc.languages()) {
            w_.cbLang->addItem(l.name);
            if (dmMain)
                dmMain->dxLang.appendRecord({++index, l.localeId, l.name});
        }
    } else {
        // Without a usable file the localizer is emptied, so captionLanguages() below finds no
        // languages that the combo doesn't list.
        loc.clear();
    }
    // Selects English as a starting point; the language actually in use is not chosen here.
    w_.cbLang->setCurrentIndex(0);
    captionLanguages();
}

// Renames the combo's items in place. Positions stay the same, so the selection and the mapping in
// dxLang still hold.
void MainCaptions::captionLanguages()
{
    const Localizer& loc = Localizer::instance();
    // Locale id 0 counts as English along with 1033. In another language, item 0 gets its name
    // from languageCaption() instead of the fixed text.
    const bool english = loc.localeId() == 0 || loc.localeId() == 1033;
    w_.cbLang->setItemText(0, english ? QStringLiteral("English (Original translation)") : languageCaption(1033, QStringLiteral("English")));
    // Starts after the English item and follows the order of loc.languages(), the one
    // fillLanguages() added them in; a different order would put names on the wrong languages. The
    // count test ignores languages beyond the end of the combo, such as when it has not been
    // filled yet.
    int item = 1;
    for (const Localizer::LanguageInfo& l : loc.languages())
        if (item < w_.cbLang->count())
            w_.cbLang->setItemText(item++, languageCaption(l.localeId, l.name));
}

} // namespace kl
