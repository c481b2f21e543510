// The settings dialog's loading, checks, save and what the save applies.
#include "mainwindow/setup/TfmSetup.h"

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
// Both loadProgramValues() and applyToProgram() open this key, so a value's name has to be spelled
// the same in the two methods or a saved setting will not be found again.
const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");

// Colours offered for the frame line, as stored: 0x00BBGGRR.
const int kFrameColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000000, 0xFFFFFF};

// The lowest byte is red and the third byte is blue, the reverse of the usual RGB notation. So
// 0x0000FF gives QColor(255, 0, 0), which is red, and 0xFF0000 gives QColor(0, 0, 255), which is
// blue.
QColor fromBgr(int v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// When a main window exists, an open connection is not enough: fProjectID must also differ from
// -1. A true result implies that dmMain is not null, and code that tests hasProject_ relies on
// this when it uses dmMain directly.
bool projectOpen()
{
    // Without a main window (tools, benchmarks) an open project connection is the project.
    return dmMain && dmMain->ADOConnection.isOpen() && (!fmMain || fmMain->fProjectID != -1);
}
} // namespace

// The order matters. hasProject_ is settled before the values are read, because the date lists
// depend on it, and the lists are loaded before refreshAll() shows them. The change flags are
// cleared only after the last control has been filled.
void TfmSetup::load(int page)
{
    // Filling the controls can emit the same change signals as the user's edits. While this is
    // true, handlers such as rbProxyNoClick() do not count them as changes.
    loading_ = true;
    hasProject_ = projectOpen();
    LocalizeCaptions();
    // A page outside 0 to 8 falls back to General, so both -1 and 9 open page 0.
    showPage(page < 0 || page > 8 ? 0 : page);
    loadProgramValues();
    if (hasProject_) {
        db::Connection& c = dmMain->ADOConnection;
        setup::loadFactTypes(c, lists);
        setup::loadTemplates(c, lists);
        setup::loadDocTabs(c, lists);
        // File extensions are read here only when the dialog opens directly on the Documents page.
        if (page == pgDoc)
            setup::loadFileExt(c, lists);
        setup::loadPlaceTypes(c, lists);
        setup::loadNotifications(c, lists);
        setup::loadEventTabs(c, lists);
    }
    refreshAll();
    enableProjectParts();
    // Called for its enabling of the proxy fields. loading_ is still true here, so the call does
    // not mark the System page as changed.
    rbProxyNoClick();
    fChangedCommon = fChangedPerson = fChangedNames = fChangedDoc = fChangedPlace = fChangedNotify =
        fChangedSystem = fChangedInterface = fChangedEvent = false;
    loading_ = false;
}

// Values come from three places: the main window's settings, the CONFIG table of the master
// database, and the registry key. Without a main window a default MainSettings stands in for the
// first. Stored indexes for most lists are clamped to the range of the list, so that an
// out-of-range number still selects an entry.
void TfmSetup::loadProgramValues()
{
    const MainSettings s = fmMain ? fmMain->settings : MainSettings{};
    if (dmMain && dmMain->ADOConnectionM.isOpen()) {
        const QVariant folder = dmMain->ADOConnectionM.scalar(
            QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, QStringLiteral("PROJ_PATH")}});
        // With no PROJ_PATH row the folder field is left as it is. If it is still empty at save
        // time, runChecks() refuses the save.
        if (folder.isValid())
            edFolderProject->setText(folder.toString());
    }
    edMinF->setValue(s.FatherAgeMin);
    edMaxF->setValue(s.FatherAgeMax);
    edMinM->setValue(s.MotherAgeMin);
    edMaxM->setValue(s.MotherAgeMax);
    cbAutoSepar->setChecked(s.AutoSepar);
    tbQuality->setValue(s.JpegQuality);
    // These are kept for SaveSetup(), which passes them along with the chosen indexes so that old
    // and new date settings can be compared.
    fDateFormatAtOpen = fmMain ? fmMain->fDateFormat : 0;
    fJulianDateAtOpen = fmMain ? fmMain->fJulianDate : 0;
    fDateStrFormatAtOpen = fmMain ? fmMain->fDateStrFormat : 0;
    // Index -1 leaves the list blank when no project is open. runChecks() therefore demands a date
    // format only with a project, and applyToProgram() does not copy these indexes without one.
    cbDateFormat->setCurrentIndex(hasProject_ ? fDateFormatAtOpen : -1);
    cbJulianDate->setCurrentIndex(hasProject_ ? fJulianDateAtOpen : -1);
    cbDateStrFormat->setCurrentIndex(hasProject_ ? fDateStrFormatAtOpen : -1);
    Registry reg;
    // If the key cannot be opened, the three readers below return the given default, or an empty
    // string for text.
    const bool hasKey = reg.openKey(kSetupKey, false);
    auto readInt = [&](const char* name, int def) {
        return hasKey ? reg.readInteger(QString::fromLatin1(name), def) : def;
    };
    auto readBool = [&](const char* name, bool def) {
        return hasKey ? reg.readBool(QString::fromLatin1(name), def) : def;
    };
    auto readString = [&](const char* name) { return hasKey ? reg.readString(QString::fromLatin1(name)) : QString(); };
    // Clamped to 0 to 11: a stored 15 selects entry 11, and a missing value selects entry 4.
    cbScale->setCurrentIndex(qBound(0, readInt("ScaleImage", 4), 11));
    cbFirstChar->setChecked(s.FirstChar);
    cbConfirmArch->setChecked(s.ConfirmArch);
    cbConfirmAfterExport->setChecked(s.ConfirmAfterExport);
    cbConfirmAfterSiteExport3->setChecked(s.ConfirmAfterSiteExport3);
    // Documents
    cbLineType->setCurrentIndex(qBound(0, s.LineType, 4));
    edLineThick->setValue(s.LineThick);
    cbShowCaption->setCurrentIndex(qBound(0, s.ShowCaption, 2));
    cbLineColorAuto->setChecked(s.LineColorAuto);
    // The list is rebuilt from the fixed colours. Each entry carries its stored number as item
    // data, and applyToProgram() saves that number, not the position in the list.
    cbLineColor->clear();
    for (int c : kFrameColours) {
        QPixmap swatch(24, 12);
        swatch.fill(fromBgr(c));
        cbLineColor->addItem(QIcon(swatch), fromBgr(c).name(), c);
    }
    // A stored colour outside the fixed set gets an entry of its own. Without it findData() would
    // return -1, nothing would be selected, and the next save of the Documents page would turn the
    // colour into 0, which is black.
    if (cbLineColor->findData(s.LineColor) < 0) {
        QPixmap swatch(24, 12);
        swatch.fill(fromBgr(s.LineColor));
        cbLineColor->addItem(QIcon(swatch), fromBgr(s.LineColor).name(), s.LineColor);
    }
    cbLineColor->setCurrentIndex(cbLineColor->findData(s.LineColor));
    cbCreateDoc->setCurrentIndex(qBound(0, s.CreateDocView, 1));
    // The flag maps to the list in reverse: true is entry 0 and false is entry 1. applyToProgram()
    // converts it back with the same rule.
    cbClickDoc->setCurrentIndex(s.ClickDocView ? 0 : 1);
    // Places
    cbTypeMap->setCurrentIndex(qBound(0, s.TypeMaps, 2));
    cbUseGoogleMaps->setChecked(readBool("SearchGoogle", true));
    edLetterCount->setValue(readInt("CountLetter", 4));
    // System
    edPortNo->setValue(s.PortNo);
    cbCheckUpdate->setChecked(readBool("CheckUpdate", true));
    (readBool("ProxyYes", false) ? rbProxyYes : rbProxyNo)->setChecked(true);
    edProxyHost->setText(readString("ProxyHost"));
    edProxyPort->setValue(readInt("ProxyPort", 80));
    cbProxyAuth->setChecked(readBool("ProxyAuth", true));
    edProxyLogin->setText(readString("ProxyLogin"));
    edProxyPass->setText(readString("ProxyPass"));
    // Appearance
    cbShowHeader->setChecked(s.ShowHeader);
    cbShowHeaderTree->setChecked(s.ShowHeaderTree);
    cbHeaderImage1->setCurrentIndex(qBound(0, s.HeaderImage, 2));
    cbHeaderImage2->setCurrentIndex(qBound(0, s.HeaderImageTree, 2));
    tbPhotoZoom->setValue(s.mCurrentPhotoZoom);
    cbTabStyle->setCurrentIndex(qBound(0, s.TabStyle, 2));
    cbSmallIcons->setChecked(s.SmallIcons);
    cbWordWrap->setChecked(s.WordWrap);
    cbFontName->setCurrentFont(QFont(s.mFontMain_Name));
    // The list offers 8, 9 and 10 points at indexes 0, 1 and 2. Any other stored size is shown as
    // 9, so a 12 becomes 9 once the Appearance page is saved.
    cbFontSize->setCurrentIndex(s.mFontMain_Size == 8 ? 0 : s.mFontMain_Size == 10 ? 2 : 1);
    updateFontExample();
    updateDateStrExample();
}

// The four pages that hold only project data are disabled whole. General, Documents and Places mix
// program and project settings, so there just the project's controls are disabled.
void TfmSetup::enableProjectParts()
{
    // Without a project only the program's own settings can change.
    for (int page : {pgPerson, pgNames, pgNotify, pgEvent}) {
        pages->widget(page)->setEnabled(hasProject_);
        // The navigation list has one row ahead of the pages, so a page's row is its number plus
        // one: pgPerson is page 1 and row 2. Without flags the row can be neither selected nor
        // clicked open.
        nbSetup->item(page + 1)->setFlags(hasProject_ ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cbDateFormat, cbJulianDate, cbDateStrFormat, grdDocTabs,
                                                       bnAddDocTab, bnDelDocTab, bnUpDocTab, bnDownDocTab, grdDocType,
                                                       bnAddDocType, grdPlaceType, bnAddPlaceType, bnDelPlaceType})
        w->setEnabled(hasProject_);
}

// Uses the same index-to-size rule as applyToProgram(), so the sample shows the font that a save
// would set. Index -1 also counts as 9 points.
void TfmSetup::updateFontExample()
{
    const int size = cbFontSize->currentIndex() == 0 ? 8 : cbFontSize->currentIndex() == 2 ? 10 : 9;
    const QString name = cbFontName->currentFont().family();
    lblFontMain->setFont(QFont(name, size));
    lblFontMain->setText(QStringLiteral("%1, %2").arg(name).arg(size));
}

// The case numbers are the stored fDateStrFormat values: the word after the date, before it, or
// left out. With no project the index is -1 and the example is cleared.
void TfmSetup::updateDateStrExample()
{
    const QString word = GetUIString(sPresumably);
    switch (cbDateStrFormat->currentIndex()) {
    case 0: lblDataStrExample->setText(QStringLiteral("\"01.01.2000 (%1)\"").arg(word)); break;
    case 1: lblDataStrExample->setText(QStringLiteral("\"%1 01.01.2000\"").arg(word)); break;
    case 2: lblDataStrExample->setText(QStringLiteral("\"01.01.2000\"")); break;
    default: lblDataStrExample->clear(); break;
    }
}

// Login and password need both the proxy and its authentication switched on; the other proxy
// fields need only the proxy. The state is read from rbProxyYes, so the method works whichever of
// the two buttons was clicked.
void TfmSetup::rbProxyNoClick()
{
    if (!loading_)
        fChangedSystem = true;
    const bool yes = rbProxyYes->isChecked();
    edProxyHost->setEnabled(yes);
    edProxyPort->setEnabled(yes);
    cbProxyAuth->setEnabled(yes);
    edProxyLogin->setEnabled(yes && cbProxyAuth->isChecked());
    edProxyPass->setEnabled(yes && cbProxyAuth->isChecked());
}

void TfmSetup::cbProxyAuthClick()
{
    const bool on = rbProxyYes->isChecked() && cbProxyAuth->isChecked();
    edProxyLogin->setEnabled(on);
    edProxyPass->setEnabled(on);
}

// With no flag set the dialog may close without running any check, so a projects folder that has
// since disappeared does not keep the user from leaving.
bool TfmSetup::confirm()
{
    setup::Changed c{fChangedCommon, fChangedPerson, fChangedNames, fChangedDoc, fChangedPlace,
                     fChangedNotify, fChangedSystem, fChangedInterface, fChangedEvent};
    if (!c.any())
        return true;
    return SaveSetup();
}

// Shows the message first and then takes the user to the place to correct. A negative row means
// that the problem belongs to the page as a whole, so only the page is opened.
void TfmSetup::reportProblem(const QString& message, int page, int row)
{
    ui::messageBox(message, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                   ui::Button::None, this);
    showPage(page);
    if (row < 0)
        return;
    switch (page) {
    case pgPerson: setCurrentFactRow(row); break;
    case pgNotify: grdNotify->selectRow(row); break;
    case pgDoc:
        // The Documents page has two tables but a problem carries one row number, so rows of the
        // file type table are shifted by kFileExtRowBase. A row of kFileExtRowBase + 2 selects row
        // 2 of grdDocType, while a plain 2 selects row 2 of grdDocTabs.
        if (row >= setup::kFileExtRowBase)
            grdDocType->selectRow(row - setup::kFileExtRowBase);
        else
            grdDocTabs->selectRow(row);
        break;
    case pgPlace: grdPlaceType->selectRow(row); break;
    case pgEvent: setCurrentEvenTabRow(row); break;
    default: break;
    }
}

// Stops at the first problem, so the user sees one message per attempt. The folder and, with a
// project, the date lists are checked on every save; the other pages only when their flag is set.
// Nothing is written here, so a refusal leaves both the databases and the program untouched.
bool TfmSetup::runChecks()
{
    const QString folder = edFolderProject->text();
    if (folder.isEmpty()) {
        reportProblem(GetUIString(sWarnSetting18), pgCommon, -1);
        return false;
    }
    if (!QDir(folder).exists()) {
        reportProblem(GetUIString(sWarnSetting19) + QStringLiteral(", Измените папку для проектов"), pgCommon, -1);
        return false;
    }
    if (hasProject_ && cbDateFormat->currentText().isEmpty()) {
        reportProblem(GetUIString(sWarnSetting11), pgCommon, -1);
        return false;
    }
    if (hasProject_ && cbJulianDate->currentText().isEmpty()) {
        reportProblem(GetUIString(sWarnSetting12), pgCommon, -1);
        return false;
    }
    // Turns a list check's optional problem into a yes or no: an empty result passes, and a filled
    // one is reported on its page and row before false is returned.
    auto list = [this](const std::optional<setup::ListProblem>& p, int page) {
        if (!p)
            return true;
        reportProblem(p->message, page, p->row);
        return false;
    };
    if (hasProject_ && fChangedPerson && !list(setup::checkFactTypes(lists), pgPerson))
        return false;
    if (hasProject_ && fChangedNames && !list(setup::checkTemplates(lists), pgNames))
        return false;
    // This check does not need an open project, because both lists are program settings. The
    // document lists themselves are checked separately below.
    if (fChangedDoc && (cbCreateDoc->currentIndex() < 0 || cbClickDoc->currentIndex() < 0)) {
        reportProblem(GetUIString(sWarnAction), pgDoc, -1);
        return false;
    }
    if (hasProject_ && fChangedDoc && !list(setup::checkDocuments(lists), pgDoc))
        return false;
    if (hasProject_ && fChangedPlace && !list(setup::checkPlaceTypes(lists), pgPlace))
        return false;
    if (hasProject_ && fChangedNotify && !list(setup::checkNotifications(lists), pgNotify))
        return false;
    if (fChangedSystem) {
        if (edPortNo->value() == 0) {
            reportProblem(GetUIString(sWarnSetting14), pgSystem, -1);
            return false;
        }
        // Proxy fields are checked only when the proxy is in use, so incomplete values can stay in
        // them while it is off.
        if (rbProxyYes->isChecked()) {
            // Text made up only of whitespace counts as blank, so a host of three spaces is
            // refused.
            auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
            if (blank(edProxyHost->text())) {
                reportProblem(GetUIString(sWarnSetting15), pgSystem, -1);
                return false;
            }
            if (edProxyPort->value() == 0) {
                reportProblem(GetUIString(sWarnSetting14), pgSystem, -1);
                return false;
            }
            if (cbProxyAuth->isChecked() && blank(edProxyLogin->text())) {
                reportProblem(GetUIString(sWarnSetting16), pgSystem, -1);
                return false;
            }
            if (cbProxyAuth->isChecked() && blank(edProxyPass->text())) {
                reportProblem(GetUIString(sWarnSetting17), pgSystem, -1);
                return false;
            }
        }
    }
    if (hasProject_ && fChangedEvent && !list(setup::checkEventTabs(lists), pgEvent))
        return false;
    return true;
}

// Runs the checks, writes the databases, and only then changes the running program. False means
// that the dialog must stay open: either a check failed or the write threw an exception. In the
// second case the lists are put back and a closed persons grid is reopened.
bool TfmSetup::SaveSetup()
{
    if (!runChecks())
        return false;
    ui::WaitScope wait;
    // The lists as they were: a failed save leaves them exactly so, keys included.
    const setup::Lists kept = lists;
    setup::ColumnChanges columns;
    fRelocatePersID = 0;
    // Tells both the failure path and the success path that the grid was closed during the save
    // and has to be reopened.
    bool personsClosed = false;
    const setup::Changed changed{fChangedCommon, fChangedPerson, fChangedNames, fChangedDoc, fChangedPlace,
                                 fChangedNotify, fChangedSystem, fChangedInterface, fChangedEvent};
    const setup::DateSettings dates{cbDateFormat->currentIndex(), cbJulianDate->currentIndex(),
                                    cbDateStrFormat->currentIndex()};
    const setup::DateSettings atOpen{fDateFormatAtOpen, fJulianDateAtOpen, fDateStrFormatAtOpen};
    try {
        // Declared inside the try block, so on an exception both transactions are destroyed before
        // the handler runs. The grid is therefore reopened only after they have ended.
        std::optional<db::Transaction> project;
        std::optional<db::Transaction> master;
        if (hasProject_)
            project.emplace(dmMain->ADOConnection);
        // The master database is written only when the General page changed. This works without a
        // project too, since the projects folder belongs to the program.
        if (fChangedCommon && dmMain && dmMain->ADOConnectionM.isOpen()) {
            master.emplace(dmMain->ADOConnectionM);
            setup::saveProjectsFolder(dmMain->ADOConnectionM, edFolderProject->text());
        }
        if (hasProject_) {
            // Receives both the chosen dates and those at opening, and fills columns, which
            // decides below whether the grid is reopened and which captions change. The callback
            // records the current person in fRelocatePersID so that the grid can return to it.
            setup::saveProjectPages(dmMain->ADOConnection, lists, changed, dates, atOpen, columns, [&] {
                // PERS changes shape: the persons grid lets go of it first.
                personsClosed = fmMain && fmMain->personsGridOpen();
                if (personsClosed)
                    fRelocatePersID = fmMain->closePersonsGrid();
            });
            project->commit();
        }
        if (master)
            master->commit();
    } catch (const std::exception& e) {
        lists = kept;
        if (personsClosed && fmMain)
            fmMain->reopenPersonsGrid(fRelocatePersID);
        // The wait scope lasts until the method returns, so the wait cursor is lifted while the
        // error is shown and then put back for the scope to end normally.
        ui::WaitCursor::stop();
        ShowTrace(e);
        ui::WaitCursor::start();
        return false;
    }
    applyToProgram();
    // A change of columns calls for a reopen even if the grid was not closed during the save. The
    // lighter refresh of the list is enough when only the Names page changed.
    if (fmMain && (personsClosed || columns.any()))
        fmMain->reopenPersonsGrid(fRelocatePersID);
    else if (fmMain && fmMain->persPage && fChangedNames)
        // Every display name was rebuilt: the list shows them afresh, on the same person.
        fmMain->persPage->refreshPersons(fmMain->persPage->currentId());
    if (fmMain)
        for (const setup::FieldItem& f : columns.retitled)
            fmMain->setFactCaption(f.name, f.caption);
    fChangedPerson = false;
    return true;
}

// Copies each changed page's controls into the live settings and the registry key. Pages whose
// flag is clear are skipped, so their values are not rewritten. Calls that make the main window
// act on a setting come after the setting is assigned.
void TfmSetup::applyToProgram()
{
    Registry reg;
    reg.openKey(kSetupKey, true);
    MainSettings fallback;
    // Without a main window the assignments go to a local object that is dropped at the end, so
    // only the registry writes remain.
    MainSettings& s = fmMain ? fmMain->settings : fallback;
    if (fChangedCommon) {
        s.FatherAgeMin = edMinF->value();
        s.FatherAgeMax = edMaxF->value();
        s.MotherAgeMin = edMinM->value();
        s.MotherAgeMax = edMaxM->value();
        s.AutoSepar = cbAutoSepar->isChecked();
        s.FirstChar = cbFirstChar->isChecked();
        s.ConfirmArch = cbConfirmArch->isChecked();
        s.ConfirmAfterExport = cbConfirmAfterExport->isChecked();
        s.ConfirmAfterSiteExport3 = cbConfirmAfterSiteExport3->isChecked();
        // Without a project these lists stand at -1, which must not reach the main window's date
        // formats.
        if (hasProject_ && fmMain) {
            fmMain->fDateFormat = cbDateFormat->currentIndex();
            fmMain->fJulianDate = cbJulianDate->currentIndex();
            fmMain->fDateStrFormat = cbDateStrFormat->currentIndex();
            // The dates query is reopened after the new formats are set, and only if it was
            // already active.
            if (dmMain && dmMain->qryDates && dmMain->qryDates->isActive())
                dmMain->qryDates->reopen(QStringLiteral("DATE_ID"));
        }
        reg.writeInteger(QStringLiteral("ScaleImage"), cbScale->currentIndex());
    }
    if (fChangedDoc) {
        // A quality of 0 on the slider is stored as 1, both in the settings and in the registry.
        const int quality = tbQuality->value() == 0 ? 1 : tbQuality->value();
        s.LineType = cbLineType->currentIndex();
        s.LineThick = edLineThick->value();
        s.LineColorAuto = cbLineColorAuto->isChecked();
        s.LineColor = cbLineColor->currentData().toInt();
        s.ShowCaption = cbShowCaption->currentIndex();
        s.CreateDocView = cbCreateDoc->currentIndex();
        s.ClickDocView = cbClickDoc->currentIndex() == 0;
        s.JpegQuality = quality;
        reg.writeInteger(QStringLiteral("LineType"), s.LineType);
        reg.writeInteger(QStringLiteral("LineThick"), s.LineThick);
        reg.writeBool(QStringLiteral("LineColorAuto"), s.LineColorAuto);
        reg.writeInteger(QStringLiteral("LineColor"), s.LineColor);
        reg.writeInteger(QStringLiteral("ShowCaption"), s.ShowCaption);
        reg.writeInteger(QStringLiteral("JpegQuality"), quality);
        if (fmMain && fmMain->persPage)
            fmMain->persPage->LoadPersDocTabs();
    }
    if (fChangedPlace) {
        s.TypeMaps = cbTypeMap->currentIndex();
        reg.writeBool(QStringLiteral("SearchGoogle"), cbUseGoogleMaps->isChecked());
        reg.writeInteger(QStringLiteral("CountLetter"), edLetterCount->value());
        if (fmMain)
            fmMain->applyMapProvider();
        // dmMain needs no null check here, because load() sets hasProject_ only when it exists.
        if (hasProject_) {
            dmMain->UpdateNavCounts(dmMain->qryPlace, QStringLiteral("PLACE_ID"));
            dmMain->UpdateNavCounts(dmMain->qryPlaceType, QStringLiteral("PLACE_TYPE_ID"));
        }
    }
    if (fChangedSystem) {
        s.PortNo = edPortNo->value();
        reg.writeBool(QStringLiteral("CheckUpdate"), cbCheckUpdate->isChecked());
        reg.writeBool(QStringLiteral("ProxyYes"), rbProxyYes->isChecked());
        reg.writeString(QStringLiteral("ProxyHost"), edProxyHost->text());
        reg.writeInteger(QStringLiteral("ProxyPort"), edProxyPort->value());
        reg.writeBool(QStringLiteral("ProxyAuth"), cbProxyAuth->isChecked());
        reg.writeString(QStringLiteral("ProxyLogin"), edProxyLogin->text());
        // Stored as typed in the owner-only settings file; never logged.
        reg.writeString(QStringLiteral("ProxyPass"), edProxyPass->text());
    }
    if (fChangedInterface) {
        s.mFontMain_Name = cbFontName->currentFont().family();
        s.mFontMain_Size = cbFontSize->currentIndex() == 0 ? 8 : cbFontSize->currentIndex() == 2 ? 10 : 9;
        s.ShowHeader = cbShowHeader->isChecked();
        s.ShowHeaderTree = cbShowHeaderTree->isChecked();
        s.HeaderImage = cbHeaderImage1->currentIndex();
        s.HeaderImageTree = cbHeaderImage2->currentIndex();
        s.TabStyle = cbTabStyle->currentIndex();
        s.SmallIcons = cbSmallIcons->isChecked();
        s.mCurrentPhotoZoom = tbPhotoZoom->value();
        if (fmMain) {
            fmMain->ApplyMainFont();
            fmMain->applyHeaderAndTabs();
            // With a main window, word wrap is handed over as an argument instead of being
            // assigned here like the other settings. Only without one is the field set directly.
            fmMain->ApplyWordWrap(cbWordWrap->isChecked());
        } else {
            s.WordWrap = cbWordWrap->isChecked();
        }
    }
    if (fChangedEvent && fmMain && fmMain->persPage)
        fmMain->persPage->LoadPersEvenTabs();
    // Comes after the last registry write. The main window's state is synchronised last, when
    // every changed setting is already in place.
    reg.sync();
    if (fmMain)
        fmMain->syncMainState();
}

} // namespace kl
