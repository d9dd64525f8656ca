#include <gtest/gtest.h>

#include "Tarvelo.h"

TEST(Smoke, Constructs) { Tarvelo plug({}); EXPECT_EQ(plug.NParams(), 31); }
