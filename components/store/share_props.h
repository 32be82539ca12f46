#pragma once
// The component "PropsMgr.ShareProps": the shared property store called late-bound.
//
//   GetProperty(pid by reference, name)         the Variant stored under (pid, name)
//   addproperty(pid by reference, name, value)  stores value under (pid, name)

#include "src/platform/variant.h"

namespace vexa {

// A new store instance on the current user's store.
ObjectRef createShareProps();

}  // namespace vexa
