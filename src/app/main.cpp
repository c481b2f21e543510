#include "editors/DeleteRecords.h"
#include "exchange/ui/TfmExport.h"
#include "exchange/ui/TfmImportNew.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/Program.h"

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    // The Export command of the main window.
    kl::installExportDialog();
    // The Import command runs the import wizard.
    kl::mainHooks().showImport = [](QWidget* parent) {
        const kl::ImportOutcome o = kl::ShowImportWizard(parent);
        return kl::MainHooks::ImportOutcome{o.projectId, o.open};
    };
    return kl::runProgram(argc, argv);
}
