// The engine instance and the current-engine accessor.
#include <gtest/gtest.h>

#include "support/testSupport.h"

TEST(Engine, CreateMakeCurrentDestroy) {
    {
        testsupport::EngineScope scope;
        EXPECT_TRUE(core::hasEngine());
        EXPECT_EQ(&core::engine(), scope.engine);
    }
    EXPECT_FALSE(core::hasEngine());
}
