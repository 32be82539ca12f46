#pragma once
// vexa-sql ended by a signal (Ctrl-C while a server does not answer, a closed terminal, kill)
// removes the context published for its process before it dies, as a normal end does, so a
// password does not wait in the store for a later store opening to drop it.

namespace vexa::sql_tool {

// Call first in main, before any thread starts: SIGINT, SIGTERM and SIGHUP are blocked in every
// thread and taken by one thread of their own, which removes this process's context and then
// ends the process by the same signal (the shell sees it as killed by that signal).
void removeContextOnTerminationSignal();

}  // namespace vexa::sql_tool
