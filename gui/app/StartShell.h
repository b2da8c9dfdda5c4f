#pragma once
// The program's run around the application object: whether windows can be
// shown at all, and the life of the kernel and the GUI with the event loop.
class App;

// True when Qt can reach a window system or was told which platform to use:
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set, or a "-platform" argument.
// Without one, Qt would abort while creating the application object.
bool displayAvailable(int argc, char **argv);

// A later start while several instances are off: hands "ACTIVATE" (and
// "\r" and the file to open, when there is one) to the running instance and
// returns true; the start then ends with 0 without kernel or GUI. False when
// this start runs a program of its own.
bool handOverToRunningInstance(App &app);

// Builds the kernel, then the GUI, runs the event loop, then tears the GUI
// and the kernel down in reverse order; returns the event loop's result.
int runProgram(App &app);
