// vexa-props: lists, shows and removes entries of the shared property store, and starts a
// program with a published login context.

#include <iostream>
#include <string>
#include <vector>

#include "components/login/cls_login.h"
#include "components/store/share_props.h"
#include "src/platform/class_registry.h"
#include "tools/props/props_command.h"

int main(int argc, char** argv) {
  vexa::ClassRegistry::instance().add("PropsMgr.ShareProps", vexa::createShareProps);
  vexa::ClassRegistry::instance().add("OrloLogin.clsLogin", vexa::createLogin, vexa::restoreLogin);
  return vexa::runPropsCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
