#include "database/TdmMain.h"
#include "editors/DeleteRecords.h"
#include "editors/search/ShowSearch.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/Program.h"
#include "places_docs/documents/TfmFileExt.h"
#include "places_docs/sources/TfmSourCitat.h"

namespace {

// The editors the main window opens through its host entries.
void installEditorHost()
{
    kl::EditorHost& host = kl::mainHooks().editors;
    host.ShowSearch = [](int kind, int currentId, const QString& role, int id1, int id2,
                         QMap<int, QString>& chosen, bool multi) {
        kl::TPersParam param;
        param.Role = role;
        param.ID1 = id1;
        param.ID2 = id2;
        return kl::ShowSearch(kind, currentId, param, chosen, multi);
    };
    host.TfmSourCitat = [](const QString& caption, kl::CitationValues& values) {
        kl::TfmSourCitat dialog;
        dialog.setWindowTitle(caption);
        dialog.setSource(values.sourId, values.sourName);
        dialog.setPage(values.page);
        dialog.setSourText(values.sourText);
        dialog.setQuay(values.quay);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        values.sourId = dialog.sourId();
        values.sourName = dialog.sourName();
        values.page = dialog.page();
        values.sourText = dialog.sourText();
        values.quay = dialog.quay();
        return true;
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
}

} // namespace

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    installEditorHost();
    return kl::runProgram(argc, argv);
}
