/*
 * Moves the main window's arrangement between an opened settings key and the live widgets. Values
 * pass through the window's held values, which stand in for widgets that are not shown and are
 * written back by store and storePanels. restoreNavBar fills held values that restorePanels then
 * reads, so it has to run first. Panel heights go through setPanelHeight, which copes with
 * splitters not yet on screen.
 */
#include "mainwindow/MainLayout.h"
#include "mainwindow/MainSettings.h"
#include "mainwindow/frame/MainLifecycle.h"
#include "mainwindow/frame/PageSwitcher.h"

#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/settings/Registry.h"
#include "platform/ui/SideBar.h"

#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

namespace kl {

namespace {

// The record panels, in the order their values are stored, with the page each belongs to.
struct PanelDef {
    // Prefix of the stored names: "lcPers" gives "lcPers_Height" and "lcPers_Align".
    const char* name;
    // Key into the window's pages; an entry whose page has no panel is skipped on restore and
    // store.
    int page;
};
const PanelDef kPanels[] = {
    {"lcPers", 100},     {"lcFam", 200},      {"lcEvenPers", 300}, {"lcDoc", 400},    {"lcSour", 500},
    {"lcRepo", 501},     {"lcEvenType", 502}, {"lcPlace", 503},    {"lcDyna", 504},   {"lcReward", 505},
    {"lcCemetery", 506}, {"lcChurch", 507},   {"lcBattle", 508},
};

// Layout values of panels and views that later windows bring: read with their
// defaults at start and written back at close.
struct HeldDef {
    const char* name;
    // Used when the key lacks the value at start, and again in store when the window holds none.
    int def;
};
const HeldDef kHeld[] = {
    {"pcDocView.ActivePageIndex", 0}, {"typeEvenID", -1},          {"albumID", -1},
    {"persDocID", -1},                {"PersDoc_TypeView", 2},     {"FamDoc_TypeView", 2},
    {"EvenDoc_TypeView", 2},          {"PlaceDoc_TypeView", 2},    {"BattleDoc_TypeView", 2},
    {"Doc_TypeView", 1},              {"GalleryItemSizePersDoc", 3}, {"GalleryItemSizeFamDoc", 3},
    {"GalleryItemSizeEvenDoc", 3},    {"GalleryItemSizePlaceDoc", 3}, {"GalleryItemSizeBattleDoc", 3},
    {"GalleryItemSize", 3},           {"DocGroup", 1},             {"GalleryTextAlign", 4},
};

// The documents gallery's grouping and the mark that it is stored with 0 as grouped.
const char* const kDocGroup = "DocGroup";
// Its presence alone tells restoreNavBar that "DocGroup" needs no conversion; the number stored
// under it is not read.
const char* const kDocGroupMark = "DocGroupZeroGrouped";

QString n(const char* s)
{
    return QString::fromLatin1(s);
}

// Gives the panel the wanted height and the rest to the other widget. The total is at least 100
// more than the panel, so the list never gets zero or a negative size: a splitter 600 high with a
// panel of 350 leaves 250, while one 200 high is given 350 and 100, which QSplitter scales to fit.
void applyPanelHeight(QSplitter* splitter, QWidget* panel, int height)
{
    const int total = qMax(splitter->height(), height + 100);
    const bool above = splitter->indexOf(panel) == 0;
    splitter->setSizes(above ? QList<int>{height, total - height} : QList<int>{total - height, height});
}

// A splitter that has not been shown yet takes the sizes it is given as
// proportions of the height it gets later, so a panel set on a page not yet
// shown would take most of its list's room. Such a height waits here until the
// splitter has its own height.
class PendingPanelHeight : public QObject {
public:
    // The splitter is the parent and so owns this object. The object name is how setPanelHeight
    // finds a waiting height again.
    PendingPanelHeight(QSplitter* splitter, QWidget* panel, int height)
        : QObject(splitter), splitter_(splitter), panel_(panel), height_(height)
    {
        setObjectName(QStringLiteral("pendingPanelHeight"));
        splitter->installEventFilter(this);
    }
    // Replaces the waiting height, so that a splitter has one waiting object and the last height
    // set wins.
    void setHeight(int height) { height_ = height; }

protected:
    // Acts on the first resize at which the splitter is visible and has a height, then retires.
    // The event itself is passed on, so the splitter still does its own layout.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == splitter_ && event->type() == QEvent::Resize && splitter_->isVisible()
            && splitter_->height() > 0) {
            splitter_->removeEventFilter(this);
            // deleteLater leaves the object alive for a while; without its name a later
            // setPanelHeight cannot find it and hand a height to an object that has finished.
            setObjectName(QString());
            // The panel may have been deleted or moved out of this splitter in the meantime; then
            // there is nothing to size.
            if (panel_ && splitter_->indexOf(panel_) >= 0)
                applyPanelHeight(splitter_, panel_, height_);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSplitter* splitter_;
    QPointer<QWidget> panel_;
    int height_;
};

// Sets the height at once and, for a splitter not visible yet, also leaves it waiting for the
// first real resize. A page without splitter or panel is ignored, as is a height of 0, which
// boundedSetting lets through.
void setPanelHeight(RecordPage& p, int height)
{
    if (!p.splitter || !p.panel || height <= 0)
        return;
    if (!p.splitter->isVisible()) {
        // Looks at direct children only, so a waiting height of a splitter nested deeper is not
        // taken for this one's.
        QObject* pending = p.splitter->findChild<QObject*>(QStringLiteral("pendingPanelHeight"), Qt::FindDirectChildrenOnly);
        if (pending)
            static_cast<PendingPanelHeight*>(pending)->setHeight(height);
        else
            new PendingPanelHeight(p.splitter, p.panel, height);
    }
    applyPanelHeight(p.splitter, p.panel, height);
}

} // namespace

// For example 768 gives "SMALL", 900 "MEDIUM", 1200 "BIG" and 2160 "MEDIUM" again.
QString screenProfile(std::optional<int> height)
{
    if (!height)
        return {};
    const int h = *height;
    if (h <= 768)
        return QStringLiteral("SMALL");
    if (h <= 1080)
        return QStringLiteral("MEDIUM");
    if (h <= 1440)
        return QStringLiteral("BIG");
    return QStringLiteral("MEDIUM");
}

void MainLayout::restoreNavBar(TfmMain& w, const Registry& reg)
{
    // A width outside 0 to 4000 falls back to 200. It is also held, because store writes the held
    // width when the bar is not visible.
    const int width = boundedSetting(QStringLiteral("dxNavBar.Width"), reg.readInteger(QStringLiteral("dxNavBar.Width"), 200), 200);
    w.setHeldValue(QStringLiteral("dxNavBar.Width"), width);
    if (auto* split = qobject_cast<QSplitter*>(w.dxNavBar->parentWidget())) {
        QList<int> sizes = split->sizes();
        // Before the first layout the sizes may add up to little or nothing; the total is then
        // raised so that the page area gets at least 400. With sizes of 0 and a width of 200 the
        // split is 200 and 400.
        const int total = qMax(sizes.value(0) + sizes.value(1), width + 400);
        split->setSizes({width, total - width});
    }
    Registry sub;
    // The group order lives in a subkey, opened without creating it. With no subkey or an empty
    // order the bar keeps the order it has.
    if (sub.openKey(reg.currentKey() + QStringLiteral("\\dxNavBar"), false)) {
        const QStringList order = sub.readString(QStringLiteral("GroupOrder")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!order.isEmpty())
            w.dxNavBar->setGroupOrder(order);
    }
    for (const HeldDef& h : kHeld)
        w.setHeldValue(n(h.name), reg.readInteger(n(h.name), h.def));
    // "DocGroup" is 0 while the documents gallery is grouped. Earlier versions
    // wrote it the other way round, without the mark written beside it now:
    // such a value is read once in its old meaning.
    if (reg.valueExists(n(kDocGroup)) && !reg.valueExists(n(kDocGroupMark)))
        w.setHeldValue(n(kDocGroup), reg.readInteger(n(kDocGroup), 0) != 0 ? 0 : 1);
    // These are held only when stored, so that hasHeldValue can later tell a missing value from a
    // zero. One out of range is held as 0.
    for (const char* extra : {"gbPersList_Align", "gbPersList_Width", "gbFamsList_Align", "gbFamsList_Width",
                              "tlEventCat_Width", "GalleryColCount"})
        if (reg.valueExists(n(extra)))
            w.setHeldValue(n(extra), boundedSetting(n(extra), reg.readInteger(n(extra)), 0));
}

// Handles each panel's height, position and visibility, then the view tabs. Besides the key it
// reads "tlEventCat_Width" and "Doc_TypeView" from the held values that restoreNavBar set.
void MainLayout::restorePanels(TfmMain& w, const Registry& reg)
{
    for (const PanelDef& d : kPanels) {
        RecordPage& p = w.pages[d.page];
        if (!p.panel)
            continue;
        const QString name = n(d.name);
        if (reg.valueExists(name + QStringLiteral("_Height"))) {
            const int h = boundedSetting(name + QStringLiteral("_Height"), reg.readInteger(name + QStringLiteral("_Height")), 300);
            w.setHeldValue(name + QStringLiteral("_Height"), h);
            setPanelHeight(p, h);
        }
        // 1 puts the panel below its list, 2 above it, 3 hides it. A missing value reads as 0 and
        // leaves the panel where it is.
        const int align = reg.readInteger(name + QStringLiteral("_Align"), 0);
        if (align == 1 || align == 2) {
            p.panel->setVisible(true);
            // insertWidget moves a panel that is already in the splitter. The height is set again
            // afterwards, because the panel's index decides which of the two sizes belongs to it.
            p.splitter->insertWidget(align == 2 ? 0 : 1, p.panel);
            setPanelHeight(p, w.heldValue(name + QStringLiteral("_Height"), 300).toInt());
        } else if (align == 3) {
            p.panel->setVisible(false);
        }
    }
    if (w.referPage && w.hasHeldValue(QStringLiteral("tlEventCat_Width")))
        w.referPage->setEventCategoryWidth(w.heldValue(QStringLiteral("tlEventCat_Width")).toInt());
    // The clamp keeps a damaged index on one of the two tabs: 7 becomes 1 and -1 becomes 0.
    w.pcPers->setCurrentIndex(qBound(0, reg.readInteger(QStringLiteral("pcPers_ActivePageIndex"), 0), 1));
    w.pcFam->setCurrentIndex(qBound(0, reg.readInteger(QStringLiteral("pcFam_ActivePageIndex"), 0), 1));
    w.pcDoc->setCurrentIndex(w.heldValue(QStringLiteral("Doc_TypeView")).toInt() == 2 ? 1 : 0);
    if (w.docPage)
        w.docPage->restoreLayout();
}

// Chooses the page, shows it, makes the stored record current and ends by setting the ribbon for
// what is shown. Without a project the record steps are skipped but the ribbon is still set.
void MainLayout::restorePageAndRecord(TfmMain& w, const Registry& reg)
{
    int page = boundedSetting(QStringLiteral("pcMain.ActivePageIndex"), reg.readInteger(QStringLiteral("pcMain.ActivePageIndex"), 0), 0);
    // A project reopened at start shows as when opened by hand: on its persons
    // page, not behind the start page that a session ended without closing
    // (or one that had no project) left stored.
    if (w.fProjectID == -1)
        page = TfmMain::pgStart;
    else if (page == TfmMain::pgBackStage || page == TfmMain::pgStart)
        page = TfmMain::pgPers;
    w.showStoredPage(page);
    const int recordId = reg.readInteger(QStringLiteral("recordID"), -1);
    const bool project = w.fProjectID != -1;
    switch (page) {
    case TfmMain::pgPers:
        if (project) {
            if (!w.persModel->isOpen())
                w.persModel->open(&dmMain->ADOConnection);
            // When the stored record cannot be found, for instance with the default -1, the first
            // row becomes current; an empty list is left without one.
            if (!w.locateRecord(TfmMain::pgPers, 9, recordId) && w.persModel->rowCount() > 0)
                w.grdPers->setCurrentIndex(w.persModel->index(0, 0));
            w.updatePersonsHeader();
        }
        w.UpdateRibbonForPage(page, 9, w.pcPers->currentIndex());
        break;
    case TfmMain::pgFam:
    case TfmMain::pgEven:
    case TfmMain::pgDoc:
        if (project) {
            // The group change shows the page's header; then the stored record becomes current.
            w.dxNavBarActiveGroupChanged();
            w.locateRecord(page, 9, recordId);
        }
        w.UpdateRibbonForPage(page, 9, page == TfmMain::pgFam ? w.pcFam->currentIndex()
                                           : page == TfmMain::pgDoc ? w.pcDoc->currentIndex() : 0);
        break;
    case TfmMain::pgRefer: {
        // The reference lists are numbered 0 to 8, and an out-of-range number reads as 0. The
        // other pages pass 9 in this place, which is none of these lists.
        const int kind = boundedSetting(QStringLiteral("pcRefer.ActivePageIndex"), reg.readInteger(QStringLiteral("pcRefer.ActivePageIndex"), 0), 0);
        if (kind >= 0 && kind <= 8) {
            w.SwitchReferencePage(kind);
            // Marks the list in the side bar as well, so that bar and page agree.
            w.dxNavBar->selectItem(TfmMain::grpRefer, kind);
            if (project) {
                w.dxNavBarItemSOURClick(kind);
                w.locateRecord(page, kind, recordId);
            }
            w.UpdateRibbonForPage(page, kind, 0);
        }
        break;
    }
    case TfmMain::pgTodo:
        if (project)
            w.dxNavBarActiveGroupChanged();
        w.UpdateRibbonForPage(page, 9, 0);
        break;
    default:
        w.UpdateRibbonForPage(page, 9, 0);
        break;
    }
}

// Without a monitor height, or above 1440, only SmallIcons is reset and the rest of the
// arrangement stays as it is.
void MainLayout::applyScreenDefaults(TfmMain& w, std::optional<int> height)
{
    w.settings.SmallIcons = false;
    if (!height)
        return;
    const int h = *height;
    if (h > 1440)
        return;
    const QString profile = screenProfile(h);
    auto setHeights = [&w](int main, int refer) {
        for (const PanelDef& d : kPanels) {
            // Pages below 500 and page 503 take the first height, the other reference pages the
            // second. With 430 and 380, "lcDoc" and "lcPlace" get 430 and "lcSour" gets 380.
            const bool big = d.page < 500 || d.page == 503;
            const int value = big ? main : refer;
            // Held even for a page without a panel, for which setPanelHeight does nothing.
            w.setHeldValue(n(d.name) + QStringLiteral("_Height"), value);
            setPanelHeight(w.pages[d.page], value);
        }
    };
    int navWidth = 200;
    if (profile == QStringLiteral("BIG")) {
        navWidth = 235;
        setHeights(430, 380);
        w.settings.TabStyle = 0;
    } else if (profile == QStringLiteral("MEDIUM")) {
        setHeights(350, 350);
        w.settings.TabStyle = 1;
    } else {
        navWidth = 170;
        setHeights(290, 290);
        w.settings.TabStyle = 2;
        w.settings.ShowHeader = false;
        w.settings.ShowHeaderTree = false;
        w.settings.SmallIcons = true;
        w.dxNavBar->setSmallIcons(true);
        // The person side list stands hidden on small screens.
        w.setHeldValue(QStringLiteral("gbPersList_Align"), 3);
    }
    // Held for the same reason as in restoreNavBar, and the split below follows the same rule:
    // sizes adding up to 500 with a width of 170 become 170 and 400.
    w.setHeldValue(QStringLiteral("dxNavBar.Width"), navWidth);
    if (auto* split = qobject_cast<QSplitter*>(w.dxNavBar->parentWidget())) {
        const QList<int> sizes = split->sizes();
        const int total = qMax(sizes.value(0) + sizes.value(1), navWidth + 400);
        split->setSizes({navWidth, total - navWidth});
    }
    // Has to come last, since it puts the header and tab settings changed above into effect.
    w.applyHeaderAndTabs();
}

void MainLayout::store(TfmMain& w, Registry& reg)
{
    reg.writeInteger(QStringLiteral("pcDocView.ActivePageIndex"),
                     w.heldValue(QStringLiteral("pcDocView.ActivePageIndex"), 0).toInt());
    int navWidth = w.heldValue(QStringLiteral("dxNavBar.Width"), 200).toInt();
    // The live width counts only while the bar is on screen; otherwise the held width is written,
    // so that a hidden bar does not lose its size.
    if (w.dxNavBar->isVisible() && w.dxNavBar->width() > 0)
        navWidth = w.dxNavBar->width();
    reg.writeInteger(QStringLiteral("dxNavBar.Width"), navWidth);
    {
        Registry sub;
        sub.openKey(reg.currentKey() + QStringLiteral("\\dxNavBar"), true);
        sub.writeString(QStringLiteral("GroupOrder"), w.dxNavBar->groupOrder().join(QLatin1Char(',')));
        sub.writeInteger(QStringLiteral("ActiveGroup"), w.dxNavBar->activeGroup());
    }
    int page = w.pcMain->currentIndex();
    reg.writeInteger(QStringLiteral("pcMain.ActivePageIndex"), page);
    reg.writeInteger(QStringLiteral("fProjectID"), w.fProjectID);
    // A kept language index takes precedence over the combo box, whose -1 for no selection is
    // stored as 0.
    reg.writeInteger(QStringLiteral("LanguageIndex"),
                     w.keptLanguageIndex().value_or(qMax(0, w.cbLang->currentIndex())));
    reg.writeInteger(QStringLiteral("pcRefer.ActivePageIndex"), w.pcRefer->currentIndex());
    const int kind = w.pcRefer->currentIndex();
    int recordId = -1;
    if (w.fProjectID != -1) {
        // The backstage has no record of its own, so the record comes from the page shown before
        // it. Without a project -1 is stored.
        const int shown = page == TfmMain::pgBackStage ? w.pageBeforeBackstage() : page;
        recordId = w.currentRecordId(shown, kind);
    }
    reg.writeInteger(QStringLiteral("recordID"), recordId);
    reg.writeInteger(QStringLiteral("pcPers_ActivePageIndex"), w.pcPers->currentIndex());
    reg.writeInteger(QStringLiteral("pcFam_ActivePageIndex"), w.pcFam->currentIndex());
    for (const HeldDef& h : kHeld)
        reg.writeInteger(n(h.name), w.heldValue(n(h.name), h.def).toInt());
    // Written with "DocGroup" on each store; without it the next start would invert the value just
    // saved.
    reg.writeInteger(n(kDocGroupMark), 1);
    // Has to precede the loop below, which writes the held value. When the page reports no width,
    // the one held before stays.
    if (w.referPage && w.referPage->eventCategoryWidth() > 0)
        w.setHeldValue(QStringLiteral("tlEventCat_Width"), w.referPage->eventCategoryWidth());
    for (const char* extra : {"gbPersList_Align", "gbPersList_Width", "gbFamsList_Align", "gbFamsList_Width",
                              "tlEventCat_Width", "GalleryColCount"})
        if (w.hasHeldValue(n(extra)))
            reg.writeInteger(n(extra), w.heldValue(n(extra)).toInt());
}

// The counterpart of restorePanels, using the same alignment numbers.
void MainLayout::storePanels(TfmMain& w, Registry& reg)
{
    for (const PanelDef& d : kPanels) {
        RecordPage& p = w.pages[d.page];
        if (!p.panel)
            continue;
        const QString name = n(d.name);
        int align = 1;
        // isHidden is true only for a panel hidden explicitly. Testing isVisible instead would
        // store panels on pages not currently shown as hidden.
        if (p.panel->isHidden())
            align = 3;
        else if (p.splitter->indexOf(p.panel) == 0)
            align = 2;
        reg.writeInteger(name + QStringLiteral("_Align"), align);
        // A panel that is not on screen has no dependable height, so the held one is written for
        // it. With none held, -1 fails the check below and the stored value is left untouched.
        int height = w.heldValue(name + QStringLiteral("_Height"), -1).toInt();
        if (p.splitter->isVisible() && !p.panel->isHidden())
            height = p.panel->height();
        if (height > 0)
            reg.writeInteger(name + QStringLiteral("_Height"), height);
    }
}

} // namespace kl
