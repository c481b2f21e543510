// The chart window's view and template commands: zoom, chart kind, template gallery, settings and manager.
#include "charts/window/TfmTree.h"
#include "charts/window/TreeCommands.h"

#include "charts/engine/NodeSnapshots.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/engine/TemplateRow.h"
#include "charts/export/ChartCommand.h"
#include "charts/window/Background.h"
#include "charts/window/ChartPage.h"
#include "charts/window/DragStore.h"
#include "charts/window/PageFit.h"
#include "charts/window/PageLink.h"
#include "charts/window/TfmScale.h"
#include "charts/window/TreeWindowParts.h"
#include "charts/templates/ShowTreeSetup.h"
#include "charts/templates/TemplateStore.h"
#include "charts/templates/TfmTempl.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "editors/person/ShowPers.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/shell/BrowserKind.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kl::charts {

using namespace tree_window;

// Zoom buttons zoom when triggered: checking one only presses it, and lets
// the group release the others (blocking its signals would keep two pressed).
void TreeCommands::setZoomControls(int scale)
{
    // bnScManual is the default, so a scale that no other action carries in its data ends up on
    // the arbitrary button. The page-width action takes part in this match, while tbScaleChange
    // leaves it out.
    QAction* pressed = w_.bnScManual;
    for (QAction* a : w_.zoomGroup->actions())
        if (a != w_.bnScManual && a->data().toInt() == scale)
            pressed = a;
    pressed->setChecked(true);
    w_.bnScManual->setText(arbitraryZoomCaption(GetUIString(LocRes::sArbitrary), scale, pressed == w_.bnScManual));
    // setValue emits valueChanged when the value differs. Without the block, a listener would take
    // this update for a move by the user.
    QSignalBlocker block(w_.tbScale);
    w_.tbScale->setValue(scale);
    showZoom(scale);
}

void TreeCommands::showZoom(int zoom)
{
    // The zoom the page stands at, on the status button and on the ribbon's
    // zoom button (the "100 %" button beside it is the command to go there).
    const QString text = QStringLiteral("%1 %").arg(zoom);
    w_.bnScaleStatus->setText(text);
    // The ribbon's action is found by object name, so renaming it silently ends this update. When
    // it isn't found, only the status button shows the zoom.
    if (auto* scale = w_.findChild<QAction*>(QStringLiteral("bnScale")))
        scale->setText(GetUIString(LocRes::sScale) + QLatin1Char(' ') + text);
}

// The request and the result can differ: applyScale gets the page's view size, returns the script
// call for the page and may put another zoom into `zoom`. The controls therefore show `zoom`, not
// `percent`.
void TreeCommands::ApplyScale(int percent)
{
    ChartTab* t = w_.current();
    if (!t)
        return;
    int zoom = percent;
    const QString call = applyScale(t->data, percent, t->page->viewSize(), &zoom);
    showZoom(zoom);
    {
        QSignalBlocker block(w_.tbScale);
        w_.tbScale->setValue(zoom);
    }
    // For a kind without an engine the controls still change, but no script is sent to the page.
    if (chartKindAvailable(t->data.TreeType))
        t->page->run(call);
    // tbScaleChange disables the slider before it calls this method; here the slider becomes
    // usable again.
    w_.tbScale->setEnabled(true);
}

void TreeCommands::bnSc250Click(int percent)
{
    // Checking an action from code doesn't emit triggered, so a handler of that signal isn't run a
    // second time.
    for (QAction* a : w_.zoomGroup->actions())
        if (a != w_.bnScManual && a->data().toInt() == percent)
            a->setChecked(true);
    // With a fixed zoom chosen, the arbitrary button drops any percentage it showed and goes back
    // to its plain caption.
    w_.bnScManual->setText(GetUIString(LocRes::sArbitrary) + QStringLiteral("..."));
    ApplyScale(percent);
}

void TreeCommands::tbScaleChange(int position)
{
    w_.tbScale->setEnabled(false);
    QAction* pressed = w_.bnScManual;
    // A slider position is a plain percentage, so the page-width action must not match even if its
    // data has the same number. At position 137, for example, an action with data 137 is pressed
    // if there is one, otherwise bnScManual.
    for (QAction* a : w_.zoomGroup->actions())
        if (a != w_.bnScManual && a != w_.bnScPageWidth && a->data().toInt() == position)
            pressed = a;
    pressed->setChecked(true);
    w_.bnScManual->setText(arbitraryZoomCaption(GetUIString(LocRes::sArbitrary), position, pressed == w_.bnScManual));
    ApplyScale(position);
}

void TreeCommands::bnScManualClick()
{
    ChartTab* t = w_.current();
    if (!t)
        return;
    // Choice 6 stands for the typed value; the other choices stand for fixed zooms. The preset is
    // held within 10 to 500, so a tab at 5 opens the dialog with 10 and one at 800 with 500.
    int choice = 6;
    int value = qBound(10, t->data.Scale, 500);
    if (!ShowScaleDialog(choice, value)) {
        // Cancelled: the zoom pressed before stays pressed.
        QAction* before = w_.zoomBeforeMenu ? w_.zoomBeforeMenu.data() : nullptr;
        if (before && before != w_.bnScManual) {
            before->setChecked(true);
        } else {
            // No earlier button is known, or it was the arbitrary one itself. The buttons, the
            // caption and the slider are then set again from the tab's own zoom.
            setZoomControls(t->data.Scale);
        }
        return;
    }
    const int zoom = scaleOfChoice(choice, value);
    QAction* pressed = w_.bnScManual;
    // A typed value keeps the arbitrary button pressed even when a fixed button has the same
    // number: 100 typed under choice 6 doesn't press the 100 % button.
    if (choice != 6)
        for (QAction* a : w_.zoomGroup->actions())
            if (a != w_.bnScManual && a != w_.bnScPageWidth && a->data().toInt() == zoom)
                pressed = a;
    pressed->setChecked(true);
    w_.bnScManual->setText(arbitraryZoomCaption(GetUIString(LocRes::sArbitrary), zoom, pressed == w_.bnScManual));
    // An unchanged zoom sends nothing to the page; the buttons and the caption are already up to
    // date by then.
    if (zoom != t->data.Scale)
        ApplyScale(zoom);
}

void TreeCommands::bnSetSizeClick(int w, int h)
{
    ChartTab* t = w_.current();
    // Only the card charts' pages can change their canvas.
    if (!t || !t->page->isLoaded() || !cardChartKind(t->data.TreeType))
        return;
    t->page->run(canvasSizeCall(t->data, w, h));
    // The canvas height leaves out the title, so the status adds it: 800 by 600 with a title of 40
    // reads "800 x 640 px".
    w_.statusPanel2->setText(QStringLiteral("%1 x %2 px").arg(w).arg(h + t->titleHeight()));
}

void TreeCommands::onPersonLink(int persId, const QPoint& at)
{
    // The person must be stored before the menu opens, because bnViewPersonClick and bnTree1Click
    // take their person from SelectedPersID. popup returns at once, so those commands run after
    // this method has ended.
    w_.SelectedPersID = persId;
    if (editorServices().locatePerson)
        editorServices().locatePerson(persId);
    w_.pmPerson->popup(at);
}

void TreeCommands::bnViewPersonClick()
{
    if (w_.SelectedPersID <= 0)
        return;
    guarded([this] {
        // ShowPers gets a local copy, so nothing it does to this argument can change the window's
        // selection.
        int id = w_.SelectedPersID;
        bool changed = false;
        ShowPers(2, QString(), -1, -1, id, changed);
    });
}

// Loads the page file that is already on disk. Neither the chart nor the file is built anew, so
// changed persons don't appear through this command alone. The serial is raised before loading so
// that late answers of the previous load no longer match.
void TreeCommands::bnRefreshClick()
{
    if (ChartTab* t = w_.current()) {
        ++t->loadSerial;
        t->page->loadFile(QDir(t->data.Folder).filePath(QStringLiteral("output_1.html")));
    }
}

void TreeCommands::bnTree1Click(int kind)
{
    if (w_.SelectedPersID <= 0 || w_.busy())
        return;
    guarded([&] {
        ChartWindowSettings s = readChartSettings(master(), kind);
        // A new tab starts at 100 %, whatever zoom is stored for the kind.
        s.options.Scale = 100;
        w_.FillTemplateGallery(s.options.TemplID, kind);
        w_.NewChartTab(kind, w_.SelectedPersID, s.options);
    });
}

// Builds a second record for the new kind while the old one is still in place, then swaps them.
// Both use the same folder and the same page widget, so the user stays in the same tab.
void TreeCommands::changeKind(int kind)
{
    ChartTab* t = w_.current();
    if (!t || w_.busy() || kind == t->data.TreeType)
        return;
    guarded([&] {
        const TTabData old = t->data;
        auto fresh = std::make_unique<ChartTab>();
        TTabData& d = fresh->data;
        d.Folder = old.Folder;
        d.TreeType = kind;
        d.PersID = old.PersID;
        // The person's own name: a butterfly's tab carries the couple's.
        d.DisplayName = old.DisplayName;
        if (db::Connection* p = project()) {
            const QVariant name =
                p->scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, old.PersID}});
            // Without an open project, or when the person has no name there, the name copied from
            // the old tab stays.
            if (name.isValid() && !name.isNull())
                d.DisplayName = name.toString();
        }
        d.Sex = old.Sex;
        d.Scale = old.Scale;
        d.ProjectFile = old.ProjectFile;
        d.SizeLineIndex = -1;
        // True only when exactly one of the two kinds is the fan. From 4 to 5 the stored options
        // of kind 5 are read; from 0 to 5 the tab's own options are carried over.
        const bool acrossFan = (kind == 4) != (old.TreeType == 4);
        if (acrossFan) {
            const ChartWindowSettings s = readChartSettings(master(), kind);
            d.applyOptions(s.options);
            d.TemplID = s.options.TemplID;
            // The tab keeps the zoom the user chose, not the one stored.
            d.Scale = old.Scale;
            w_.FillTemplateGallery(d.TemplID, kind);
        } else {
            // The options are copied one by one. An option added to TChartOptions must be added
            // here too, or it falls back to its default on a switch that doesn't involve the fan.
            TChartOptions o;
            o.TemplID = old.TemplID;
            o.ShowFormerSpouse = old.ShowFormerSpouse;
            o.ShowFormerSpouseTypeId = old.ShowFormerSpouseTypeId;
            o.ShowNoOfficialSpouse = old.ShowNoOfficialSpouse;
            o.ShowNoOfficialSpouseTypeId = old.ShowNoOfficialSpouseTypeId;
            o.ShowAdopChilds = old.ShowAdopChilds;
            o.ShowAdopParents = old.ShowAdopParents;
            o.ShowStatC = old.ShowStatC;
            o.ShowStatL = old.ShowStatL;
            o.ShowEmpty = old.ShowEmpty;
            o.OrderType = old.OrderType;
            o.ChildOrder = old.ChildOrder;
            o.MWLine = old.MWLine;
            o.ShowSpouse = old.ShowSpouse;
            o.CollapseStyle = old.CollapseStyle;
            o.Scale = old.Scale;
            d.applyOptions(o);
            d.TemplID = old.TemplID;
        }
        // The new kind writes into the same folder, so the old kind's data files have to go before
        // the build. A file that doesn't exist is no problem: remove just returns false.
        for (const char* name : {"data1.bin", "data2.bin", "data3.bin", "data4.bin"})
            QFile::remove(QDir(d.Folder).filePath(QString::fromLatin1(name)));
        ui::WaitScope wait;
        {
            // The button is released without its toggled signal, so no listener takes this for the
            // user leaving edit mode.
            QSignalBlocker block(w_.bnEditMode);
            w_.bnEditMode->setChecked(false);
        }
        if (db::Connection* p = project()) {
            // Drag sessions belong to a person and a kind, so the old tab's session can't be
            // carried over. The session has to be in the record before buildTab, which receives
            // only the record.
            const DragSessionRow s = findDragSession(*p, d.PersID, kind);
            d.SessionID = s.id;
            d.SessionCanvasW = s.canvasW;
            d.SessionCanvasH = s.canvasH;
        }
        fresh->page = t->page;
        // The page is written only after a successful build, but the new record takes over in
        // either case.
        if (w_.buildTab(*fresh, true))
            w_.writeTabPage(*fresh, true);
        // The new record takes the tab's place.
        w_.replaceCurrentTab(t, std::move(fresh));
    });
}

void TreeCommands::giTemplClick(int templId)
{
    ChartTab* t = w_.current();
    if (!t || w_.busy() || !t->built())
        return;
    // The position has to be kept before the redraw, while the page still stands where the user
    // left it.
    w_.keepScroll(*t);
    guarded([&] {
        // A new layout of the loaded tables with the template, without reading the persons again.
        t->data.TemplID = templId;
        w_.buildTab(*t, false);
        w_.renderTab(*t);
    });
}

// The host holds pointers into the tab and the window's settings, and its callback refers to the
// tab, so the tab must outlive the host.
TreeSetupHost TreeCommands::setupHost(ChartTab& t)
{
    TreeSetupHost host;
    host.tab = &t.data;
    host.lineStyle = &w_.settings.LineStyle;
    host.vShift = &w_.settings.VShift;
    host.radius = &w_.settings.Radius;
    // A negative left shift widens the chart: width 1000, right shift 50 and left shift -20 give
    // 1070.
    host.chartW = t.data.ChartWidth + t.data.ShiftRight - t.data.ShiftLeft;
    host.chartH = t.data.ChartHeight + t.data.ShiftBottom;
    host.titleHeight = t.pedigree ? t.pedigree->TitleHeight : 0;
    host.saved = [this, &t](int templId, bool inserted) {
        // A newly inserted template becomes the gallery's selection; after any other save the
        // tab's own template stays selected.
        w_.FillTemplateGallery(inserted ? templId : t.data.TemplID, t.data.TreeType);
    };
    return host;
}

void TreeCommands::bnSetupClick()
{
    ChartTab* t = w_.current();
    if (!t || w_.busy())
        return;
    w_.keepScroll(*t);
    guarded([&] {
        QStringList newTags;
        bool layoutChanged = false;
        // The template id and the background are edited as copies and reach the tab only when the
        // dialog is accepted.
        int templId = t->data.TemplID;
        TBackData back = t->data.Back;
        TreeSetupHost host = setupHost(*t);
        if (!ShowTreeSetup(host, 1, -1, t->data.TreeType, back, newTags, layoutChanged, templId))
            return;
        t->data.Back = back;
        t->data.TemplID = templId;
        w_.FillTemplateGallery(templId, t->data.TreeType);
        if (!t->built())
            return;
        if (!cardChartKind(t->data.TreeType)) {
            // New card fields need the persons' texts: a new build.
            w_.buildTab(*t, layoutChanged || !newTags.isEmpty());
            w_.renderTab(*t);
            // Partners put in another order name another couple.
            const int index = w_.tcTree->currentIndex();
            w_.tcTree->setTabText(index, tabCaption(t->data.DisplayName, t->data.TreeType));
            w_.tcTree->setTabToolTip(index, ui::plainToolTip(t->data.DisplayName));
            w_.lblHeader2->setText(t->data.DisplayName);
            return;
        }
        // The dialog changes the window's settings, while the engine reads its own copies in the
        // context. These must be refreshed before BuildPedigree, or the layout would use the old
        // values.
        t->ctx.LineStyle = w_.settings.LineStyle;
        t->ctx.VShift = w_.settings.VShift;
        t->ctx.Radius = w_.settings.Radius;
        t->ctx.templ = TemplateRow::load(*t->ctx.master, templId);
        t->ctx.cardFields = loadCardFields(*t->ctx.master);
        // Only the texts of newly added fields are fetched, and only after the card fields have
        // been loaded again.
        if (!newTags.isEmpty()) {
            QList<int> tags;
            for (const QString& s : newTags)
                tags << s.toInt();
            t->pedigree->RefreshCardTexts(tags);
        }
        // The persons are read again, whether the layout options changed or not.
        t->pedigree->BuildPedigree(templId, t->data.PersID, true);
        // The background comes after the build because it takes the title height as the build left
        // it.
        LoadBackground(t->data, t->ctx.templ, *t->ctx.project, QDir(dataDir()).filePath(QStringLiteral("BGR")),
                       t->pedigree->TitleHeight);
        w_.renderTab(*t);
    });
}

void TreeCommands::showHeaderPicture(int headerImage)
{
    QPalette hp = w_.gbHeader->palette();
    const ui::Picture* picture = nullptr;
    if (dmMain && headerImage == 1)
        picture = &dmMain->cxImageCollectionHeader1;
    else if (dmMain && headerImage == 2)
        picture = &dmMain->cxImageCollectionHeader8;
    if (picture && !picture->isNull()) {
        // The picture is as high as the header and wider than any screen.
        w_.gbHeader->setFixedHeight(picture->size().height());
        hp.setBrush(QPalette::Window, QBrush(picture->pixmap()));
    } else {
        // setFixedHeight pins both the minimum and the maximum, so both are released here;
        // otherwise the header would keep the height of an earlier picture.
        w_.gbHeader->setMinimumHeight(0);
        w_.gbHeader->setMaximumHeight(QWIDGETSIZE_MAX);
        hp.setBrush(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
    }
    w_.gbHeader->setPalette(hp);
}

void TreeCommands::showHeaderLogo(int kind)
{
    if (!dmMain)
        return;
    const int image = kind == 4 ? 71 : kind == 5 ? 77 : 10;
    w_.imgLogoHeader->setPixmap(dmMain->il32.icon(image).pixmap(QSize(32, 32)));
}

void TreeCommands::bnTemplManageClick()
{
    ChartTab* t = w_.current();
    if (!t || w_.busy())
        return;
    guarded([&] {
        TemplateManagerHost host;
        host.kind = t->data.TreeType;
        host.openSettings = [this](int mode, int templId) {
            // The tab is looked up when the manager calls back, not captured when the dialog
            // opens.
            ChartTab* tab = w_.current();
            if (!tab)
                return;
            guarded([&] {
                QStringList newTags;
                bool layoutChanged = false;
                TBackData back;
                // Mode 1 passes the template as the id to work on, the other modes as the separate
                // argument before the kind. For template 7, mode 1 gives -1 and id 7; another mode
                // gives 7 and id -1.
                int id = mode == 1 ? templId : -1;
                TreeSetupHost setup = setupHost(*tab);
                // Only the template is saved: the tab keeps its options.
                TTabData options = tab->data;
                setup.tab = &options;
                ShowTreeSetup(setup, mode, mode == 1 ? -1 : templId, tab->data.TreeType, back, newTags, layoutChanged, id);
            });
        };
        host.templateDeleted = [this](int templId) { templateDeleted(templId); };
        TfmTempl dialog(std::move(host), &w_);
        ui::execModal(dialog);
    });
}

void TreeCommands::templateDeleted(int templId)
{
    ChartTab* t = w_.current();
    if (!t)
        return;
    // Other tabs keep their template id; the current one falls back to the built-in template.
    if (t->data.TemplID == templId) {
        // The id changes before the rebuild, because buildTab takes the template from the tab's
        // record. A tab without a built chart gets only the new id.
        t->data.TemplID = kFallbackTemplId;
        if (t->built() && cardChartKind(t->data.TreeType)) {
            t->ctx.templ = TemplateRow::load(*t->ctx.master, kFallbackTemplId);
            t->pedigree->BuildPedigree(kFallbackTemplId, t->data.PersID, false);
            w_.renderTab(*t);
        } else if (t->built()) {
            w_.buildTab(*t, false);
            w_.renderTab(*t);
        }
    }
    // The gallery is refilled even when the tab used another template, so that the deleted one
    // disappears from it.
    w_.FillTemplateGallery(t->data.TemplID, t->data.TreeType);
}

void TreeCommands::bnHideHeaderClick()
{
    w_.gbHeader->hide();
    // The choice is stored in the program's main state, so it reaches beyond this window.
    mainState().ShowHeaderTree = false;
}

} // namespace kl::charts
