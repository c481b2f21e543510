#include "editors/DeleteRecords.h"
#include "editors/EditorServices.h"
#include "mainwindow/Program.h"
#include "mainwindow/TfmMain.h"
#include "places_docs/sources/SourRecords.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    // What the editors open of the main window's folder.
    kl::editorServices().showHelp = [](int helpContext) {
        if (kl::fmMain)
            kl::fmMain->ShowHelp(QApplication::activeWindow(), helpContext);
    };
    kl::editorServices().locatePerson = [](int persId) {
        return kl::fmMain && kl::fmMain->locateRecord(kl::TfmMain::pgPers, 0, persId);
    };
    kl::installSourceServices();
    return kl::runProgram(argc, argv);
}
