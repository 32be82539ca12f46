#pragma once
// modMain: the program's start-up.

namespace vexa::modMain {

// Sets the first login argument, obtains a login context and, with one, creates and shows the
// main window without waiting for it. Failures travel to the caller.
void Main();

// Runs Main; a failure that reaches it is shown as the unhandled-failure report (number and
// description) and false is returned, with no window left open.
bool StartProgram();

// True while a main window is open.
bool WindowIsOpen();

}  // namespace vexa::modMain
