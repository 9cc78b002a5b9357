// The fixture of the SYSTEM_CALL tests: a loaded script of SYSTEM_CALL instructions, each run
// through the command's handler as the scheduler would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/devtools.h"
#include "script/catalogue.h"
#include "script/commandSets.h"
#include "script/runtimeTestSupport.h"

namespace rtest {

inline testsupport::DescSpec arg(uint8_t id, const std::string& code, uint8_t exprType = 1) { return testsupport::DescSpec{id, exprType, 0, code}; }

struct SystemCallTest : ::testing::Test {
    ScriptScope s;
    int load(const std::vector<testsupport::InstrSpec>& code) {
        int rc = s.load(catalogueCommands(), code);
        if (rc == 0) script::registerScriptCommands(s.scope->commands.handlers);
        return rc;
    }
    // Loads `code` and keeps the variables defined so far (a load makes a fresh variable table).
    int reload(const std::vector<testsupport::InstrSpec>& code) {
        std::vector<script::VariableRecord> kept = std::move(s.scope->variables.records);
        int rc = load(code);
        if (!kept.empty()) s.scope->variables.records = std::move(kept);
        return rc;
    }
    void SetUp() override { ASSERT_EQ(load({{116, {arg(0, B(0))}}}), 0); }   // the variable table
    int run(int32_t i) {
        s.at(i);
        return s.task.handlerTables[1][i]();
    }
    std::string log() { return testsupport::readFile(s.scope->host.gameFolder + devtools::DEBUG_LOG_NAME); }
};

}  // namespace rtest
