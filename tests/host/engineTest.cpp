// The engine instance and the current-engine accessor.
#include <gtest/gtest.h>

#include "support/testSupport.h"

TEST(Engine, CreateMakeCurrentDestroy) {
    {
        testsupport::EngineScope scope;
        EXPECT_TRUE(host::hasEngine());
        EXPECT_EQ(&host::engine(), scope.engine);
    }
    EXPECT_FALSE(host::hasEngine());
}
