// The settings dialog's loading, checks, save and what the save applies.
#include "mainwindow/setup/SetupValues.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/core/Error.h"
#include "platform/db/Query.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace kl {

namespace {
// Settings read straight from this key by loadProgramValues are written back to it by
// applyToProgram under the same value names, so a name changed on one side has to change on the
// other.
const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");

// Colours offered for the frame line, as stored: 0x00BBGGRR.
const int kFrameColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000000, 0xFFFFFF};

// The low byte is red, the reverse of Qt's own 0xRRGGBB order, so the bytes are taken apart by
// hand. For example 0x0000FF gives red and 0xFF0000 gives blue; passing the number on as a QRgb
// would swap the two.
QColor fromBgr(int v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// With a main window both an open connection and a project number other than -1 are needed. load()
// asks this once and keeps the answer in the dialog; the other methods go by hasProject().
bool projectOpen()
{
    // Without a main window (tools, benchmarks) an open project connection is the project.
    return dmMain && dmMain->ADOConnection.isOpen() && (!fmMain || fmMain->fProjectID != -1);
}
} // namespace

// Fills the dialog in a fixed order: the project flag first, since the later steps ask for it,
// then the program's values, the project's lists, the views of those lists, and the enabled
// states. The change flags are cleared last, so that confirm() starts from a dialog with no edits.
// A page outside 0 to 8 opens page 0: both -1 and 9 do.
void SetupValues::load(int page)
{
    // Held until the end of the load, so that handlers which ask loading(), such as
    // rbProxyNoClick, do not take the filling of controls for an edit.
    fm.setLoading(true);
    fm.setHasProject(projectOpen());
    fm.LocalizeCaptions();
    fm.showPage(page < 0 || page > 8 ? 0 : page);
    loadProgramValues();
    if (fm.hasProject()) {
        db::Connection& c = dmMain->ADOConnection;
        setup::loadFactTypes(c, fm.lists);
        setup::loadTemplates(c, fm.lists);
        setup::loadDocTabs(c, fm.lists);
        // The file extensions are read here only when the dialog is opened directly on the
        // documents page.
        if (page == fm.pgDoc)
            setup::loadFileExt(c, fm.lists);
        setup::loadPlaceTypes(c, fm.lists);
        setup::loadNotifications(c, fm.lists);
        setup::loadEventTabs(c, fm.lists);
    }
    fm.refreshAll();
    enableProjectParts();
    // Called by hand to bring the proxy fields in line with the radio buttons just set. Loading is
    // still on, so the system page is not marked as changed.
    rbProxyNoClick();
    // Must follow everything that sets a control, because a flag raised by the filling would make
    // confirm() run the checks and save with nothing edited.
    fm.fChangedCommon = fm.fChangedPerson = fm.fChangedNames = fm.fChangedDoc = fm.fChangedPlace = fm.fChangedNotify =
        fm.fChangedSystem = fm.fChangedInterface = fm.fChangedEvent = false;
    fm.setLoading(false);
}

// Draws on three sources: the projects folder from the master database, most values from the main
// window's settings, and the rest from the registry key. Without a main window a default
// MainSettings stands in. Needs hasProject() to be set already, as the date boxes depend on it.
void SetupValues::loadProgramValues()
{
    const MainSettings s = fmMain ? fmMain->settings : MainSettings{};
    if (dmMain && dmMain->ADOConnectionM.isOpen()) {
        // An invalid result leaves the folder field as it was. SaveSetup writes the folder back
        // through saveProjectsFolder, apart from the registry values.
        const QVariant folder = dmMain->ADOConnectionM.scalar(
            QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, QStringLiteral("PROJ_PATH")}});
        if (folder.isValid())
            fm.edFolderProject->setText(folder.toString());
    }
    fm.edMinF->setValue(s.FatherAgeMin);
    fm.edMaxF->setValue(s.FatherAgeMax);
    fm.edMinM->setValue(s.MotherAgeMin);
    fm.edMaxM->setValue(s.MotherAgeMax);
    fm.cbAutoSepar->setChecked(s.AutoSepar);
    fm.tbQuality->setValue(s.JpegQuality);
    // The formats in force at opening are kept because SaveSetup hands them to saveProjectPages
    // together with the ones chosen in the boxes.
    fm.fDateFormatAtOpen = fmMain ? fmMain->fDateFormat : 0;
    fm.fJulianDateAtOpen = fmMain ? fmMain->fJulianDate : 0;
    fm.fDateStrFormatAtOpen = fmMain ? fmMain->fDateStrFormat : 0;
    // The date formats belong to the project. Without one, index -1 leaves the boxes with no
    // choice, and runChecks passes over them for the same reason.
    fm.cbDateFormat->setCurrentIndex(fm.hasProject() ? fm.fDateFormatAtOpen : -1);
    fm.cbJulianDate->setCurrentIndex(fm.hasProject() ? fm.fJulianDateAtOpen : -1);
    fm.cbDateStrFormat->setCurrentIndex(fm.hasProject() ? fm.fDateStrFormatAtOpen : -1);
    Registry reg;
    // If the key cannot be opened, as when nothing has been stored yet, the readers below return
    // their defaults and strings come back empty.
    const bool hasKey = reg.openKey(kSetupKey, false);
    auto readInt = [&](const char* name, int def) {
        return hasKey ? reg.readInteger(QString::fromLatin1(name), def) : def;
    };
    auto readBool = [&](const char* name, bool def) {
        return hasKey ? reg.readBool(QString::fromLatin1(name), def) : def;
    };
    auto readString = [&](const char* name) { return hasKey ? reg.readString(QString::fromLatin1(name)) : QString(); };
    // Stored indexes are clamped to the box's range, here 0 to 11: a stored 20 selects entry 11
    // and -3 selects entry 0. An index past the end would leave the box with nothing selected.
    fm.cbScale->setCurrentIndex(qBound(0, readInt("ScaleImage", 4), 11));
    fm.cbFirstChar->setChecked(s.FirstChar);
    fm.cbConfirmArch->setChecked(s.ConfirmArch);
    fm.cbConfirmAfterExport->setChecked(s.ConfirmAfterExport);
    fm.cbConfirmAfterSiteExport3->setChecked(s.ConfirmAfterSiteExport3);
    // Documents
    fm.cbLineType->setCurrentIndex(qBound(0, s.LineType, 4));
    fm.edLineThick->setValue(s.LineThick);
    fm.cbShowCaption->setCurrentIndex(qBound(0, s.ShowCaption, 2));
    fm.cbLineColorAuto->setChecked(s.LineColorAuto);
    // Emptied first, so that loading again does not list the colours twice.
    fm.cbLineColor->clear();
    // The stored number travels as the item's data, which applyToProgram reads back, while the
    // text shows Qt's notation. For example 0x00FFFF is listed as #ffff00, yellow.
    for (int c : kFrameColours) {
        QPixmap swatch(24, 12);
        swatch.fill(fromBgr(c));
        fm.cbLineColor->addItem(QIcon(swatch), fromBgr(c).name(), c);
    }
    // A stored colour outside the offered ones gets an entry of its own. Without it findData would
    // give -1, nothing would be selected, and saving the page would read the missing data as 0,
    // turning the line black.
    if (fm.cbLineColor->findData(s.LineColor) < 0) {
        QPixmap swatch(24, 12);
        swatch.fill(fromBgr(s.LineColor));
        fm.cbLineColor->addItem(QIcon(swatch), fromBgr(s.LineColor).name(), s.LineColor);
    }
    fm.cbLineColor->setCurrentIndex(fm.cbLineColor->findData(s.LineColor));
    fm.cbCreateDoc->setCurrentIndex(qBound(0, s.CreateDocView, 1));
    // The flag maps to the box in reverse: true is entry 0 and false is entry 1. applyToProgram
    // turns it back with the comparison to 0.
    fm.cbClickDoc->setCurrentIndex(s.ClickDocView ? 0 : 1);
    // Places
    fm.cbTypeMap->setCurrentIndex(qBound(0, s.TypeMaps, 2));
    fm.cbUseGoogleMaps->setChecked(readBool("SearchGoogle", true));
    fm.edLetterCount->setValue(readInt("CountLetter", 4));
    // System
    fm.edPortNo->setValue(s.PortNo);
    fm.cbCheckUpdate->setChecked(readBool("CheckUpdate", true));
    (readBool("ProxyYes", false) ? fm.rbProxyYes : fm.rbProxyNo)->setChecked(true);
    fm.edProxyHost->setText(readString("ProxyHost"));
    fm.edProxyPort->setValue(readInt("ProxyPort", 80));
    fm.cbProxyAuth->setChecked(readBool("ProxyAuth", true));
    fm.edProxyLogin->setText(readString("ProxyLogin"));
    fm.edProxyPass->setText(readString("ProxyPass"));
    // Appearance
    fm.cbShowHeader->setChecked(s.ShowHeader);
    fm.cbShowHeaderTree->setChecked(s.ShowHeaderTree);
    fm.cbHeaderImage1->setCurrentIndex(qBound(0, s.HeaderImage, 2));
    fm.cbHeaderImage2->setCurrentIndex(qBound(0, s.HeaderImageTree, 2));
    fm.tbPhotoZoom->setValue(s.mCurrentPhotoZoom);
    fm.cbTabStyle->setCurrentIndex(qBound(0, s.TabStyle, 2));
    fm.cbSmallIcons->setChecked(s.SmallIcons);
    fm.cbWordWrap->setChecked(s.WordWrap);
    fm.cbFontName->setCurrentFont(QFont(s.mFontMain_Name));
    // Entries 0, 1 and 2 stand for sizes 8, 9 and 10. Any other stored size falls to the middle
    // entry: 12 is shown as 9. updateFontExample and applyToProgram use the same mapping, so the
    // three must change together.
    fm.cbFontSize->setCurrentIndex(s.mFontMain_Size == 8 ? 0 : s.mFontMain_Size == 10 ? 2 : 1);
    // Both examples are worked out from the boxes, so they come after the font and date boxes are
    // filled.
    updateFontExample();
    updateDateStrExample();
}

// Pages that hold only project data are switched off whole. The remaining pages mix project and
// program settings, so there the project's controls are switched off one by one.
void SetupValues::enableProjectParts()
{
    // Without a project only the program's own settings can change.
    for (int page : {fm.pgPerson, fm.pgNames, fm.pgNotify, fm.pgEvent}) {
        fm.pages->widget(page)->setEnabled(fm.hasProject());
        // The item for a page sits one row below the page's own index: page 2 is row 3. Without
        // flags the item can be neither selected nor used.
        fm.nbSetup->item(page + 1)->setFlags(fm.hasProject() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{fm.cbDateFormat, fm.cbJulianDate, fm.cbDateStrFormat, fm.grdDocTabs,
                                                       fm.bnAddDocTab, fm.bnDelDocTab, fm.bnUpDocTab, fm.bnDownDocTab, fm.grdDocType,
                                                       fm.bnAddDocType, fm.grdPlaceType, fm.bnAddPlaceType, fm.bnDelPlaceType})
        w->setEnabled(fm.hasProject());
}

void SetupValues::updateFontExample()
{
    const int size = fm.cbFontSize->currentIndex() == 0 ? 8 : fm.cbFontSize->currentIndex() == 2 ? 10 : 9;
    const QFont font(fm.cbFontName->currentFont().family(), size);
    fm.lblFontMain->setFont(font);
    // The family the example is drawn in: a font the system lacks ("Tahoma")
    // is drawn in another, which the font box shows too.
    fm.lblFontMain->setText(QStringLiteral("%1, %2").arg(QFontInfo(font).family()).arg(size));
}

// Shows where the word for an uncertain date goes: after the date, before it, or nowhere. With no
// format chosen, as without a project, the index is -1 and the example is cleared.
void SetupValues::updateDateStrExample()
{
    const QString word = GetUIString(sPresumably);
    switch (fm.cbDateStrFormat->currentIndex()) {
    case 0: fm.lblDataStrExample->setText(QStringLiteral("\"01.01.2000 (%1)\"").arg(word)); break;
    case 1: fm.lblDataStrExample->setText(QStringLiteral("\"%1 01.01.2000\"").arg(word)); break;
    case 2: fm.lblDataStrExample->setText(QStringLiteral("\"01.01.2000\"")); break;
    default: fm.lblDataStrExample->clear(); break;
    }
}

// Goes by the state of the buttons, not by which was clicked, so load() can call it too. Login and
// password need both the proxy and its authentication switched on.
void SetupValues::rbProxyNoClick()
{
    if (!fm.loading())
        fm.fChangedSystem = true;
    const bool yes = fm.rbProxyYes->isChecked();
    fm.edProxyHost->setEnabled(yes);
    fm.edProxyPort->setEnabled(yes);
    fm.cbProxyAuth->setEnabled(yes);
    fm.edProxyLogin->setEnabled(yes && fm.cbProxyAuth->isChecked());
    fm.edProxyPass->setEnabled(yes && fm.cbProxyAuth->isChecked());
}

// Keeps the rule of rbProxyNoClick for login and password when only the authentication box
// changes.
void SetupValues::cbProxyAuthClick()
{
    const bool on = fm.rbProxyYes->isChecked() && fm.cbProxyAuth->isChecked();
    fm.edProxyLogin->setEnabled(on);
    fm.edProxyPass->setEnabled(on);
}

// Returns true when nothing was changed, without running any check, so a dialog merely looked at
// is not held up by an old setting. Otherwise the result is that of SaveSetup: false means that a
// check or the save itself failed.
bool SetupValues::confirm()
{
    setup::Changed c{fm.fChangedCommon, fm.fChangedPerson, fm.fChangedNames, fm.fChangedDoc, fm.fChangedPlace,
                     fm.fChangedNotify, fm.fChangedSystem, fm.fChangedInterface, fm.fChangedEvent};
    if (!c.any())
        return true;
    return SaveSetup();
}

// Shows the message first, then brings up the page and selects the row at fault. A negative row
// means that the problem concerns the page and no list row.
void SetupValues::reportProblem(const QString& message, int page, int row)
{
    ui::messageBox(message, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                   ui::Button::None, &fm);
    fm.showPage(page);
    if (row < 0)
        return;
    switch (page) {
    case fm.pgPerson: fm.setCurrentFactRow(row); break;
    case fm.pgNotify: fm.grdNotify->selectRow(row); break;
    case fm.pgDoc:
        // The documents page has two lists sharing one row number. Rows from kFileExtRowBase up
        // belong to the file types: kFileExtRowBase + 2 selects row 2 there, while a smaller
        // number is a row of the tabs list.
        if (row >= setup::kFileExtRowBase)
            fm.grdDocType->selectRow(row - setup::kFileExtRowBase);
        else
            fm.grdDocTabs->selectRow(row);
        break;
    case fm.pgPlace: fm.grdPlaceType->selectRow(row); break;
    case fm.pgEvent: fm.setCurrentEvenTabRow(row); break;
    default: break;
    }
}

// Stops at the first problem, which has then already been reported. The folder and, with a
// project, the date formats are checked at each save; the other pages only when they were changed,
// and their lists only with a project open.
bool SetupValues::runChecks()
{
    const QString folder = fm.edFolderProject->text();
    if (folder.isEmpty()) {
        reportProblem(GetUIString(sWarnSetting18), fm.pgCommon, -1);
        return false;
    }
    if (!QDir(folder).exists()) {
        reportProblem(GetUIString(sWarnSetting19) + QStringLiteral(", Измените папку для проектов"), fm.pgCommon, -1);
        return false;
    }
    // An empty text here means that no entry is selected.
    if (fm.hasProject() && fm.cbDateFormat->currentText().isEmpty()) {
        reportProblem(GetUIString(sWarnSetting11), fm.pgCommon, -1);
        return false;
    }
    if (fm.hasProject() && fm.cbJulianDate->currentText().isEmpty()) {
        reportProblem(GetUIString(sWarnSetting12), fm.pgCommon, -1);
        return false;
    }
    // Turns a list check's result into a yes or no: no problem gives true, a problem is reported
    // on its page and row and gives false.
    auto list = [this](const std::optional<setup::ListProblem>& p, int page) {
        if (!p)
            return true;
        reportProblem(p->message, page, p->row);
        return false;
    };
    if (fm.hasProject() && fm.fChangedPerson && !list(setup::checkFactTypes(fm.lists), fm.pgPerson))
        return false;
    if (fm.hasProject() && fm.fChangedNames && !list(setup::checkTemplates(fm.lists), fm.pgNames))
        return false;
    // These two choices are program settings, so they are checked without a project as well.
    if (fm.fChangedDoc && (fm.cbCreateDoc->currentIndex() < 0 || fm.cbClickDoc->currentIndex() < 0)) {
        reportProblem(GetUIString(sWarnAction), fm.pgDoc, -1);
        return false;
    }
    if (fm.hasProject() && fm.fChangedDoc && !list(setup::checkDocuments(fm.lists), fm.pgDoc))
        return false;
    if (fm.hasProject() && fm.fChangedPlace && !list(setup::checkPlaceTypes(fm.lists), fm.pgPlace))
        return false;
    if (fm.hasProject() && fm.fChangedNotify && !list(setup::checkNotifications(fm.lists), fm.pgNotify))
        return false;
    if (fm.fChangedSystem) {
        if (fm.edPortNo->value() == 0) {
            reportProblem(GetUIString(sWarnSetting14), fm.pgSystem, -1);
            return false;
        }
        if (fm.rbProxyYes->isChecked()) {
            // Text made only of spaces counts as missing.
            auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
            if (blank(fm.edProxyHost->text())) {
                reportProblem(GetUIString(sWarnSetting15), fm.pgSystem, -1);
                return false;
            }
            if (fm.edProxyPort->value() == 0) {
                reportProblem(GetUIString(sWarnSetting14), fm.pgSystem, -1);
                return false;
            }
            if (fm.cbProxyAuth->isChecked() && blank(fm.edProxyLogin->text())) {
                reportProblem(GetUIString(sWarnSetting16), fm.pgSystem, -1);
                return false;
            }
            if (fm.cbProxyAuth->isChecked() && blank(fm.edProxyPass->text())) {
                reportProblem(GetUIString(sWarnSetting17), fm.pgSystem, -1);
                return false;
            }
        }
    }
    if (fm.hasProject() && fm.fChangedEvent && !list(setup::checkEventTabs(fm.lists), fm.pgEvent))
        return false;
    return true;
}

// Checks, writes the databases, and only then changes the running program. Returns false if a
// check fails or an exception is caught, and in the second case the lists are put back and a
// closed persons grid is reopened.
bool SetupValues::SaveSetup()
{
    if (!runChecks())
        return false;
    ui::WaitScope wait;
    // The lists as they were: a failed save leaves them exactly so, keys included.
    const setup::Lists kept = fm.lists;
    // Filled by saveProjectPages and used after the commit, to decide whether the persons grid is
    // reopened and which captions are renewed.
    setup::ColumnChanges columns;
    fm.fRelocatePersID = 0;
    // Set by the callback below. The failure path and the success path both need it, since either
    // must reopen a grid that was closed.
    bool personsClosed = false;
    const setup::Changed changed{fm.fChangedCommon, fm.fChangedPerson, fm.fChangedNames, fm.fChangedDoc, fm.fChangedPlace,
                                 fm.fChangedNotify, fm.fChangedSystem, fm.fChangedInterface, fm.fChangedEvent};
    const setup::DateSettings dates{fm.cbDateFormat->currentIndex(), fm.cbJulianDate->currentIndex(),
                                    fm.cbDateStrFormat->currentIndex()};
    const setup::DateSettings atOpen{fm.fDateFormatAtOpen, fm.fJulianDateAtOpen, fm.fDateStrFormatAtOpen};
    try {
        // Declared inside the try, so that both transactions are already destroyed when the
        // handler runs and reopens the grid.
        std::optional<db::Transaction> project;
        std::optional<db::Transaction> master;
        if (fm.hasProject())
            project.emplace(dmMain->ADOConnection);
        if (fm.fChangedCommon && dmMain && dmMain->ADOConnectionM.isOpen()) {
            master.emplace(dmMain->ADOConnectionM);
            setup::saveProjectsFolder(dmMain->ADOConnectionM, fm.edFolderProject->text());
        }
        if (fm.hasProject()) {
            // The callback closes the grid and remembers the person it returns, so that the
            // reopened grid can be given the same one.
            setup::saveProjectPages(dmMain->ADOConnection, fm.lists, changed, dates, atOpen, columns, [&] {
                // PERS changes shape: the persons grid lets go of it first.
                personsClosed = fmMain && fmMain->personsGridOpen();
                if (personsClosed)
                    fm.fRelocatePersID = fmMain->closePersonsGrid();
            });
            // The project is committed before the master database: if writing or committing the
            // project throws, the new projects folder is not committed either.
            project->commit();
        }
        if (master)
            master->commit();
    } catch (const std::exception& e) {
        fm.lists = kept;
        if (personsClosed && fmMain)
            fmMain->reopenPersonsGrid(fm.fRelocatePersID);
        // The wait cursor is taken off while the error is shown and put back afterwards, as the
        // wait scope above still lasts until the return.
        ui::WaitCursor::stop();
        ShowTrace(e);
        ui::WaitCursor::start();
        return false;
    }
    // Comes after the commits, so a failed save leaves the program's settings and registry values
    // untouched.
    applyToProgram();
    // A grid closed for the save is reopened here, as it is when columns changed. Only when
    // neither applies do changed names call for a plain refresh.
    if (fmMain && (personsClosed || columns.any()))
        fmMain->reopenPersonsGrid(fm.fRelocatePersID);
    else if (fmMain && fmMain->persPage && fm.fChangedNames)
        // Every display name was rebuilt: the list shows them afresh, on the same person.
        fmMain->persPage->refreshPersons(fmMain->persPage->currentId());
    // Done after any reopening of the grid, so the new captions go to the grid that stays.
    if (fmMain)
        for (const setup::FieldItem& f : columns.retitled)
            fmMain->setFactCaption(f.name, f.caption);
    fm.fChangedPerson = false;
    return true;
}

// Copies each changed page from its controls to the running settings and, for some values, to the
// registry as well. Pages without a change flag are left alone. Runs only from SaveSetup, after
// the checks have passed and the databases are committed.
void SetupValues::applyToProgram()
{
    Registry reg;
    reg.openKey(kSetupKey, true);
    // Without a main window the settings go into this local object and are dropped at the end,
    // while the registry values are still written.
    MainSettings fallback;
    MainSettings& s = fmMain ? fmMain->settings : fallback;
    if (fm.fChangedCommon) {
        s.FatherAgeMin = fm.edMinF->value();
        s.FatherAgeMax = fm.edMaxF->value();
        s.MotherAgeMin = fm.edMinM->value();
        s.MotherAgeMax = fm.edMaxM->value();
        s.AutoSepar = fm.cbAutoSepar->isChecked();
        s.FirstChar = fm.cbFirstChar->isChecked();
        s.ConfirmArch = fm.cbConfirmArch->isChecked();
        s.ConfirmAfterExport = fm.cbConfirmAfterExport->isChecked();
        s.ConfirmAfterSiteExport3 = fm.cbConfirmAfterSiteExport3->isChecked();
        // The date formats are the project's, so they change only with one open. They are set
        // before the dates query is reopened, so its rows are read again with the new formats in
        // place.
        if (fm.hasProject() && fmMain) {
            fmMain->fDateFormat = fm.cbDateFormat->currentIndex();
            fmMain->fJulianDate = fm.cbJulianDate->currentIndex();
            fmMain->fDateStrFormat = fm.cbDateStrFormat->currentIndex();
            if (dmMain && dmMain->qryDates && dmMain->qryDates->isActive())
                dmMain->qryDates->reopen(QStringLiteral("DATE_ID"));
        }
        // Kept in the registry alone, where loadProgramValues reads it.
        reg.writeInteger(QStringLiteral("ScaleImage"), fm.cbScale->currentIndex());
    }
    if (fm.fChangedDoc) {
        // The slider can stand at 0, but 1 is the lowest quality stored.
        const int quality = fm.tbQuality->value() == 0 ? 1 : fm.tbQuality->value();
        s.LineType = fm.cbLineType->currentIndex();
        s.LineThick = fm.edLineThick->value();
        s.LineColorAuto = fm.cbLineColorAuto->isChecked();
        s.LineColor = fm.cbLineColor->currentData().toInt();
        s.ShowCaption = fm.cbShowCaption->currentIndex();
        s.CreateDocView = fm.cbCreateDoc->currentIndex();
        s.ClickDocView = fm.cbClickDoc->currentIndex() == 0;
        s.JpegQuality = quality;
        reg.writeInteger(QStringLiteral("LineType"), s.LineType);
        reg.writeInteger(QStringLiteral("LineThick"), s.LineThick);
        reg.writeBool(QStringLiteral("LineColorAuto"), s.LineColorAuto);
        reg.writeInteger(QStringLiteral("LineColor"), s.LineColor);
        reg.writeInteger(QStringLiteral("ShowCaption"), s.ShowCaption);
        reg.writeInteger(QStringLiteral("JpegQuality"), quality);
        // The tabs are loaded again at this point because the edited list is by now committed.
        if (fmMain && fmMain->persPage)
            fmMain->persPage->LoadPersDocTabs();
    }
    if (fm.fChangedPlace) {
        s.TypeMaps = fm.cbTypeMap->currentIndex();
        reg.writeBool(QStringLiteral("SearchGoogle"), fm.cbUseGoogleMaps->isChecked());
        reg.writeInteger(QStringLiteral("CountLetter"), fm.edLetterCount->value());
        if (fmMain)
            fmMain->applyMapProvider();
        // An open project implies that dmMain exists, since projectOpen tests it, so it is used
        // without a check of its own.
        if (fm.hasProject()) {
            dmMain->UpdateNavCounts(dmMain->qryPlace, QStringLiteral("PLACE_ID"));
            dmMain->UpdateNavCounts(dmMain->qryPlaceType, QStringLiteral("PLACE_TYPE_ID"));
        }
    }
    if (fm.fChangedSystem) {
        s.PortNo = fm.edPortNo->value();
        reg.writeBool(QStringLiteral("CheckUpdate"), fm.cbCheckUpdate->isChecked());
        reg.writeBool(QStringLiteral("ProxyYes"), fm.rbProxyYes->isChecked());
        reg.writeString(QStringLiteral("ProxyHost"), fm.edProxyHost->text());
        reg.writeInteger(QStringLiteral("ProxyPort"), fm.edProxyPort->value());
        reg.writeBool(QStringLiteral("ProxyAuth"), fm.cbProxyAuth->isChecked());
        reg.writeString(QStringLiteral("ProxyLogin"), fm.edProxyLogin->text());
        // Stored as typed in the owner-only settings file; never logged.
        reg.writeString(QStringLiteral("ProxyPass"), fm.edProxyPass->text());
    }
    if (fm.fChangedInterface) {
        s.mFontMain_Name = fm.cbFontName->currentFont().family();
        s.mFontMain_Size = fm.cbFontSize->currentIndex() == 0 ? 8 : fm.cbFontSize->currentIndex() == 2 ? 10 : 9;
        s.ShowHeader = fm.cbShowHeader->isChecked();
        s.ShowHeaderTree = fm.cbShowHeaderTree->isChecked();
        s.HeaderImage = fm.cbHeaderImage1->currentIndex();
        s.HeaderImageTree = fm.cbHeaderImage2->currentIndex();
        s.TabStyle = fm.cbTabStyle->currentIndex();
        s.SmallIcons = fm.cbSmallIcons->isChecked();
        s.mCurrentPhotoZoom = fm.tbPhotoZoom->value();
        // The main window's methods run after the new values are in its settings. Word wrap is
        // different: it is handed to ApplyWordWrap as an argument, and is stored directly only
        // when there is no main window.
        if (fmMain) {
            fmMain->ApplyMainFont();
            fmMain->applyHeaderAndTabs();
            fmMain->ApplyWordWrap(fm.cbWordWrap->isChecked());
        } else {
            s.WordWrap = fm.cbWordWrap->isChecked();
        }
    }
    if (fm.fChangedEvent && fmMain && fmMain->persPage)
        fmMain->persPage->LoadPersEvenTabs();
    // The registry values are synced before the main window is told to sync its own state.
    reg.sync();
    if (fmMain)
        fmMain->syncMainState();
}

} // namespace kl
