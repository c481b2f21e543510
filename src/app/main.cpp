#include "charts/window/TfmTree.h"
#include "database/TdmMain.h"
#include "editors/DeleteRecords.h"
#include "editors/EditorServices.h"
#include "editors/events/ShowEvenPers.h"
#include "editors/history/TfmHistory.h"
#include "editors/notes/TfmComment.h"
#include "editors/person/DeletePers.h"
#include "editors/person/ShowPers.h"
#include "editors/ReferenceRecords.h"
#include "editors/family/ShowFam.h"
#include "editors/find/TfmFind.h"
#include "editors/search/ShowSearch.h"
#include "editors/twins/TfmTwins.h"
#include "editors/wizard/TfmFamilyWizard.h"
#include "common/places/MapPages.h"
#include "common/ui/PortraitImage.h"
#include "common/ui/TfmSelectImage.h"
#include "exchange/ui/CopyRunner.h"
#include "exchange/ui/TfmExport.h"
#include "exchange/ui/TfmImportNew.h"
#include "mainwindow/MainHooks.h"
#include "site/ui/SitePublishBox.h"
#include "site/ui/SiteTabWidget.h"
#include "sync/ui/SyncTabWidget.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/Program.h"
#include "mainwindow/TfmMain.h"
#include "places_docs/places/DeletePlace.h"
#include "places_docs/places/PlaceWindows.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmLifePath.h"
#include "places_docs/sources/SourRecords.h"
#include "places_docs/sources/TfmRepo.h"
#include "places_docs/sources/TfmSour.h"
#include "mainwindow/setup/TfmSetup.h"
#include "places_docs/documents/ShowPreviewImages.h"
#include "places_docs/documents/TfmAlbum.h"
#include "places_docs/documents/TfmDoc.h"
#include "places_docs/documents/TfmFileExt.h"
#include "places_docs/sources/TfmSourCitat.h"
#include "editors/TfmPersName.h"
#include "platform/image/ImageFile.h"
#include "platform/web/EngineStart.h"
#include "common/ui/ShowHelp.h"
#include "reports/preview/TfmPreview.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include "platform/ui/ModalRunner.h"

#include <QApplication>

#include <type_traits>

namespace {

// The citation dialog over the values of either caller: the main window's
// pages and the record editors hold them in structs of their own.
template <class Values>
bool runCitationDialog(QWidget* parent, const QString& caption, Values& values)
{
    kl::TfmSourCitat dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setSource(values.sourId, values.sourName);
    dialog.setPage(values.page);
    dialog.setSourText(values.sourText);
    dialog.setQuay(values.quay);
    if (values.ownerKind >= 0 && values.ownerId > 0)
        dialog.setDraftOwner({{QStringLiteral("ownerKind"), values.ownerKind},
                              {QStringLiteral("ownerId"), values.ownerId},
                              {QStringLiteral("citationId"), values.citationId}});
    if (kl::ui::execModal(dialog) != QDialog::Accepted)
        return false;
    values.sourId = dialog.sourId();
    values.sourName = dialog.sourName();
    values.page = dialog.page();
    values.sourText = dialog.sourText();
    values.quay = dialog.quay();
    return true;
}

// The editors the main window opens through its host entries.
void installEditorHost()
{
    kl::EditorHost& host = kl::mainHooks().editors;
    // Every report and print command opens the report preview.
    host.ShowPreview = [](const QString& reportCode, int recordId, const QString& sex) {
        kl::ShowPreview(reportCode, recordId, sex);
    };
    kl::editorServices().showPreview = [](const QString& reportCode, int recordId) {
        kl::mainHooks().editors.ShowPreview(reportCode, recordId, QString());
    };
    host.ShowPers = [](int mode, const QString& kind, int rel, int second, int& persId, bool& changed) {
        return kl::ShowPers(mode, kind, rel, second, persId, changed);
    };
    host.ShowTree = [](int persId, int kind) { return kl::charts::ShowTree(persId, kind); };
    host.DeletePers = [](int persId, bool ownTransaction) { return kl::DeletePers(persId, ownTransaction); };
    host.ShowFam = [](int mode, int& famId) { return kl::ShowFam(mode, famId); };
    host.ShowTwins = [](int persId) { return kl::ShowTwins(persId); };
    host.ShowFind = [] { kl::ShowFind(); };
    host.ShowFamilyWizard = [](int& fatherId, int& motherId) { return kl::ShowFamilyWizard(fatherId, motherId); };
    host.ShowDynasty = [](int mode, int& id) { return kl::ShowDynasty(mode == 1, id); };
    host.TfmSelectImage = [](QWidget* parent, const QString& path, bool fit) -> std::optional<QByteArray> {
        const std::optional<QImage> portrait = kl::cropPortraitFromFile(parent, path, fit);
        if (!portrait)
            return std::nullopt;
        return kl::portraitJpeg(*portrait);
    };
    host.ShowSearch = [](int kind, int currentId, const QString& role, int id1, int id2,
                         QMap<int, QString>& chosen, bool multi) {
        kl::TPersParam param;
        param.Role = role;
        param.ID1 = id1;
        param.ID2 = id2;
        return kl::ShowSearch(kind, currentId, param, chosen, multi);
    };
    host.TfmPersName = [](const QString& caption, kl::PersNameValues& values) {
        kl::TfmPersName dialog;
        dialog.setWindowTitle(caption);
        dialog.openTypes();
        if (values.typeId > 0)
            dialog.setTypeId(values.typeId);
        const std::pair<QLineEdit*, QString*> fields[] = {
            {dialog.edLastName, &values.lastName},   {dialog.edFirstName, &values.firstName},
            {dialog.edMiddleName, &values.middleName}, {dialog.edPrefName, &values.prefName},
            {dialog.edSufName, &values.sufName},     {dialog.edPrefFName, &values.prefFName},
            {dialog.edNick, &values.nick},           {dialog.edAltName, &values.altName}};
        for (const auto& [edit, text] : fields)
            edit->setText(*text);
        dialog.edNotes->setPlainText(values.notes);
        if (kl::ui::execModal(dialog) != QDialog::Accepted)
            return false;
        values.typeId = qMax(0, dialog.typeId());
        for (const auto& [edit, text] : fields)
            *text = edit->text();
        values.notes = dialog.edNotes->toPlainText();
        return true;
    };
    host.TfmSourCitat = [](const QString& caption, kl::HostCitation& values) {
        return runCitationDialog(nullptr, caption, values);
    };
    host.TfmFileExt = [](QString& ext, int& docTypeId) {
        if (!kl::dmMain)
            return false;
        const auto choice = kl::askFileType(kl::dmMain->ADOConnection);
        if (!choice)
            return false;
        ext = choice->ext;
        docTypeId = choice->docTypeId;
        return true;
    };
    host.ShowEvenPers = [](int mode, int eventType, int mainPerson, int& eventId, int dictValueId, int dictKind) {
        return kl::ShowEvenPers(mode, eventType, mainPerson, dictKind, dictValueId, eventId);
    };
    host.ShowHistory = [](const QString& historyTable, int recordId) { kl::ShowHistory(historyTable, recordId); };

    // Reference records.
    host.ShowEventType = [](int mode, int categoryId, int& id) { return kl::ShowEventType(mode == 1, categoryId, id); };
    host.DeleteEventType = [](int id) { return kl::DeleteEventType(id); };
    host.ShowReward = [](int mode, int& id) { return kl::ShowReward(mode == 1, id); };
    host.DeleteReward = [](int id) { return kl::DeleteReward(id); };
    host.ShowBattle = [](int mode, int parentId, int& id) { return kl::ShowBattle(mode == 1, parentId, id); };
    host.DeleteBattle = [](int id) { return kl::DeleteBattle(id); };
    host.ShowChurch = [](int mode, int& id) { return kl::ShowChurch(mode == 1, id); };
    host.DeleteChurch = [](int id) { return kl::DeleteChurch(id); };
    host.ShowCemetery = [](int mode, int& id) { return kl::ShowCemetery(mode == 1, id); };
    host.DeleteCemetery = [](int id) { return kl::DeleteCemetery(id); };
    host.DeleteDynasty = [](int id) { return kl::DeleteDynasty(id); };
    host.ShowTask = [](int mode, int persId, int& id) { return kl::ShowTask(mode == 1, persId, id); };
    host.DeleteTask = [](int id) { return kl::DeleteTask(id); };

    // Places.
    host.ShowPlace = [](int mode, int parentId, int& placeId) { return kl::ShowPlace(mode == 1, parentId, placeId); };
    // The places page deletes the row together with its references.
    host.DeletePlace = [](int id) { return kl::DeletePlaceAndRow(id); };
    host.TfmPlaceName = [](const QString& caption, kl::PlaceNameValues& v) {
        kl::PlaceNameDialogValues d{v.placeName, v.dateStart, v.dateEnd, v.shortName, v.longName, v.notes};
        if (!kl::runPlaceNameDialog(QApplication::activeWindow(), caption, d))
            return false;
        v = {v.placeName, d.dateStart, d.dateEnd, d.shortName, d.longName, d.notes};
        return true;
    };
    host.TfmPlaceGoogleFind = [](kl::MestoRow& result, std::vector<kl::MestoDetailRow>& details) {
        return kl::runPlaceGoogleFind(QApplication::activeWindow(), result, details);
    };

    // Documents.
    host.ShowDoc = [](int mode, const QString& fileName, int albumId, int persId, int& docId) {
        return kl::ShowDoc(mode, fileName, albumId, persId, docId);
    };
    kl::editorServices().showDoc = [](int docId) { return kl::ShowDoc(1, QString(), 1, -1, docId); };
    host.ShowPreviewImages = [](const QList<int>& docIds, int currentDocId, bool slideShow) {
        return kl::ShowPreviewImages(docIds, currentDocId, slideShow);
    };
    host.ShowPreviewImagesQuery = [](kl::db::Query& documents, bool slideShow) {
        return kl::dmMain && kl::ShowPreviewImagesQuery(kl::dmMain->ADOConnection, documents, slideShow);
    };
    kl::editorServices().showPreviewImages = [](const std::vector<int>& docIds, int current) {
        kl::ShowPreviewImages(QList<int>(docIds.begin(), docIds.end()), current, false);
    };
    host.TfmAlbum = [](int mode, QString& name, QString& notes, int& imageIndex) {
        return kl::askAlbum(mode, name, notes, imageIndex);
    };

    // Sources and repositories.
    host.DeleteSour = [](int id) { return kl::DeleteSour(id); };
    host.ShowSour = [](int mode, int& id) { return kl::ShowSour(mode, id); };
    host.ShowRepo = [](int mode, int& id) { return kl::ShowRepo(mode, id); };
    host.DeleteRepo = [](int id) { return kl::DeleteRepo(id); };

    // Events and tasks.
    host.DeleteEvenPers = [](int id, bool ownTransaction) { return kl::DeleteEvenPers(id, ownTransaction); };
    host.EditNotes = [](int kind, int id, QString& text) { return kl::EditNotes(kind, id, text); };
    host.ShowLifePath = [](std::vector<kl::LifePathRow> rows) { kl::ShowLifePath(std::move(rows)); };
    host.DeleteFam = [](int id, bool ownTransaction) { return kl::DeleteFam(id, ownTransaction); };
}

} // namespace

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    // The Export command of the main window.
    kl::installExportDialog();
    // The backstage's Copy and Merge buttons.
    kl::installCopyMergeDialogs();
    // The backstage's synchronisation tab and its server.
    kl::sync::installSyncTab();
    // The backstage's site tab.
    kl::site::installSiteTab();
    // Its publishing: FTP over TLS, a folder copy, an archive with a mail.
    kl::site::installSitePublisher();
    // The Import command runs the import wizard.
    kl::mainHooks().showImport = [](QWidget* parent) {
        const kl::ImportOutcome o = kl::ShowImportWizard(parent);
        return kl::MainHooks::ImportOutcome{o.projectId, o.open};
    };
    // What the editors open of the main window's folder.
    kl::editorServices().showHelp = [](int helpContext) { kl::ShowHelp(QApplication::activeWindow(), helpContext); };
    kl::editorServices().extendGridHeaderMenu = [](QMenu* menu, QAbstractItemView* view) { kl::ExtendGridHeaderMenu(menu, view); };
    kl::editorServices().applyWordWrap = [](bool wrap) {
        if (kl::fmMain)
            kl::fmMain->ApplyWordWrap(wrap);
    };
    kl::editorServices().locatePerson = [](int persId) {
        return kl::fmMain && kl::fmMain->locateRecord(kl::TfmMain::pgPers, 0, persId);
    };
    kl::installSourceServices();
    // The person editor's fact and display-name settings buttons.
    kl::editorServices().showSetup = [](int page) { return kl::ShowSetup(page); };
    kl::editorServices().editCitation = [](QWidget* parent, const QString& caption, kl::CitationValues& values) {
        return runCitationDialog(parent, caption, values);
    };
    // The place finder of the place fields and the place editor's web search.
    kl::installPlaceWindows();
    // The embedded browser of the map windows shares its graphics context and
    // starts as the superuser too.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    kl::web::prepareEngineStart(kl::mapProviderHosts());
    installEditorHost();
    // Large scans decode; a header claiming a gigantic picture is still refused.
    kl::image::raiseAllocationLimit();
    return kl::runProgram(argc, argv);
}
