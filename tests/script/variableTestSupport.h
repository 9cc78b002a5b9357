// Helpers for the variable tests: a compiled script of hand-built instructions whose commands carry
// their catalogue definitions, run instruction by instruction through the engine's handler table.
#pragma once

#include <string>
#include <vector>

#include "script/catalogue.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"

namespace vtest {

using namespace rtest;
using testsupport::CommandSpec;
using testsupport::DescSpec;
using testsupport::InstrSpec;

constexpr int REAL_DECLARE = 25, INT_DECLARE = 50, LET = 53, STR_DECLARE = 92, VAR_OPERATE = 102, VAR_INFO = 103;

// The definition of a command as the compiler writes it from the catalogue (gaps as unnamed rows).
inline CommandSpec catalogueSpec(int number) {
    const script::CatalogueCommand& c = script::COMMAND_CATALOGUE[number];
    CommandSpec spec{c.name, {}};
    spec.args.assign(c.definedArgCount, testsupport::ArgSpec{"", script::VALUE_NONE, 0});
    for (int j = 0; j < c.argCount; j++)
        spec.args[c.args[j].id] = {c.args[j].name, c.args[j].valueType, c.args[j].rangeCheck};
    return spec;
}

inline std::vector<CommandSpec> variableCommandDefinitions() {
    std::vector<std::pair<int, CommandSpec>> set;
    for (int n : {REAL_DECLARE, INT_DECLARE, LET, STR_DECLARE, VAR_OPERATE, VAR_INFO}) set.push_back({n, catalogueSpec(n)});
    return commandsWith(script::COMMAND_COUNT, set);
}

// Expression types of descriptors.
constexpr uint8_t INT_EXPR = 1, REAL_EXPR = 2, TEXT_EXPR = 3;

// LET target op= value.
inline InstrSpec let(const std::string& target, uint8_t op, const std::string& value, uint8_t valueType = INT_EXPR) {
    return {LET, {{0, INT_EXPR, op, target}, {1, valueType, 0, value}}};
}
// An element reference V(n) i... ) with constant indexes.
inline std::string at(uint16_t number, std::vector<int> indexes) {
    std::string code = V(number);
    for (size_t i = 0; i < indexes.size(); i++) code += (i ? op(',') : "") + I(indexes[i]);
    return code + E();
}

struct Program {
    ScriptScope s;
    std::vector<InstrSpec> code;

    int load(std::vector<InstrSpec> instructions) {
        code = std::move(instructions);
        return s.load(variableCommandDefinitions(), code);
    }
    // Runs instruction i's handler; the handler's result.
    int run(int i) {
        s.at(i);
        return s.scope->commands.handlers[code.at(static_cast<size_t>(i)).command]();
    }
    int reported() const { return s.reported(); }
    const script::VariableRecord& var(int number) const { return s.scope->variables.records.at(static_cast<size_t>(number)); }
    int64_t intAt(int number, size_t e) const { return var(number).intElements[e]; }
    double realAt(int number, size_t e) const { return var(number).realElements[e]; }
    std::string textAt(int number, size_t e) const { return script::getString(number, static_cast<int64_t>(e)); }
};

}  // namespace vtest
