#include "components/store/share_props.h"

#include "components/store/shared_property_store.h"
#include "src/platform/object.h"

namespace vexa {
namespace {

class ShareProps final : public Object {
 public:
  ShareProps() : store_(SharedPropertyStore::open()) {
    addMember("GetProperty", [this](Arguments& a) {
      a.require("GetProperty", 2);
      return store_.get(a.at(0).toInt32(), a.at(1).toText());
    });
    addMember("addproperty", [this](Arguments& a) {
      a.require("addproperty", 3);
      store_.add(a.at(0).toInt32(), a.at(1).toText(), a.at(2));
      return Variant();
    });
  }

  std::string_view className() const override { return "PropsMgr.ShareProps"; }

 private:
  SharedPropertyStore store_;
};

}  // namespace

ObjectRef createShareProps() { return std::make_shared<ShareProps>(); }

}  // namespace vexa
