#include "tools/sql/interruption.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "tools/sql/sql_command.h"

namespace vexa::sql_tool {

void removeContextOnTerminationSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  // Threads started later (the driver's among them) inherit the mask, so only sigwait sees these.
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    int received = 0;
    if (sigwait(&signals, &received) != 0) return;
    removeOwnContext();
    ::signal(received, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, received);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(received);
  }).detach();
}

}  // namespace vexa::sql_tool
