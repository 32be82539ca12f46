#pragma once
// The one list of component classes the programs can create by name.

namespace vexa {

// Registers the real ERP client components: "PropsMgr.ShareProps", "OrloLogin.clsLogin",
// "PropertyDictionary" and "VexaConnection.AppConnection".
void registerComponents();

}  // namespace vexa
