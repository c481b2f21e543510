// The main-window test environment, shared with the main window's tests, for
// the drives that move a real main window.
#include "../mainwindow/MainWindowEnv.cpp"
