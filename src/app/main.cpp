#include "editors/DeleteRecords.h"
#include "mainwindow/Program.h"

int main(int argc, char** argv)
{
    // The relationship operations of the data module ask through the family editors.
    kl::installFamilyEditors();
    return kl::runProgram(argc, argv);
}
