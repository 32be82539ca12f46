#include "components/store/share_props.h"

#include <gtest/gtest.h>

#include "src/platform/object.h"
#include "src/platform/process.h"
#include "tests/components/store/store_test_support.h"

namespace vexa {
namespace {

using testing::failureOf;

TEST(ShareProps, instancesShareOneTableThroughLateBoundCalls) {
  testing::TemporaryFolder runtime;
  testing::ScopedEnvironment variable("XDG_RUNTIME_DIR", runtime.path().c_str());
  ObjectRef writer = createShareProps();
  ObjectRef reader = createShareProps();
  EXPECT_EQ(writer->className(), "PropsMgr.ShareProps");
  Variant pid = currentProcessId();
  call(writer, "addproperty", {Argument::byReference(pid), Argument::byValue("AcctID"), Argument::byValue(12)});
  EXPECT_EQ(call(reader, "GetProperty", {Argument::byReference(pid), Argument::byValue("AcctID")}), Variant(12));
  EXPECT_EQ(pid, Variant(currentProcessId()));
  EXPECT_EQ(failureOf([&] { call(reader, "GetProperty", {Argument::byReference(pid), Argument::byValue("UUID")}); }),
            "failure 30101: No property 'UUID' is stored for process " + std::to_string(currentProcessId()));
  EXPECT_EQ(failureOf([&] { call(reader, "GetProperty", {Argument::byReference(pid)}); }).substr(0, 12),
            "failure 450:");
  call(writer, "addproperty", {Argument::byReference(pid), Argument::byValue("AcctID"), Argument::byValue("text")});
  EXPECT_EQ(call(reader, "getproperty", {Argument::byReference(pid), Argument::byValue("AcctID")}), Variant("text"));
}

}  // namespace
}  // namespace vexa
