#pragma once

#include <QString>

namespace kl {

// The main block: creates the application and the data module, connects the
// master database and runs the main window until the program ends.
int runProgram(int argc, char** argv);

// The master database "KL.kldb" of the data folder, copied from the pristine
// one beside the program when missing; empty when neither exists.
QString ensureMasterDatabase();

} // namespace kl
