#include <gtest/gtest.h>
#include "src/platform/variant.h"
#include "src/platform/failure.h"
TEST(Variant, placeholder_true_to_int) { EXPECT_EQ(vexa::Variant(true).toInt32(), -1); }
