#include "mainwindow/Program.h"

int main(int argc, char** argv)
{
    return kl::runProgram(argc, argv);
}
