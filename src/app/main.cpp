#include "database/TdmMain.h"
#include "editors/DeleteRecords.h"
#include "editors/search/ShowSearch.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/Program.h"
#include "places_docs/documents/TfmFileExt.h"

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    // The settings dialog picks event types and adds file types through these.
    kl::mainHooks().showSearch = [](int kind, QMap<int, QString>& result) {
        return kl::ShowSearch(kind, -1, kl::TPersParam{}, result, false);
    };
    kl::mainHooks().askFileType = [](QString& ext, int& docTypeId) {
        if (!kl::dmMain)
            return false;
        const auto choice = kl::askFileType(kl::dmMain->ADOConnection);
        if (!choice)
            return false;
        ext = choice->ext;
        docTypeId = choice->docTypeId;
        return true;
    };
    return kl::runProgram(argc, argv);
}
