#pragma once

namespace kl {

// The main block: creates the application and the data module, connects the
// master database and runs the main window until the program ends.
int runProgram(int argc, char** argv);

} // namespace kl
