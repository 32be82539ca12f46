// vexa-sql: one statement through the application connection; see sql_command.h.
#include <iostream>
#include <string_view>
#include <vector>

#include "components/registration/component_registration.h"
#include "platform/user_interface.h"
#include "tools/sql/interruption.h"
#include "tools/sql/sql_command.h"

int main(int argc, char** argv) {
  vexa::sql_tool::removeContextOnTerminationSignal();
  // Messages go to standard error; with several accounts nobody is asked to choose one, so
  // VEXA_ACCOUNT names it.
  vexa::installUserInterface(vexa::makeStandardErrorInterface());
  vexa::registerComponents();
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return vexa::sql_tool::run(arguments, std::cout, std::cerr);
}
