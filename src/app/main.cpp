#include "editors/DeleteRecords.h"
#include "exchange/ui/TfmExport.h"
#include "mainwindow/Program.h"

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    // The Export command of the main window.
    kl::installExportDialog();
    return kl::runProgram(argc, argv);
}
