// Helpers for the script runtime tests: expression code assembled by hand, user variables set up
// directly in the variable table, and a small compiled game loaded into a test engine.
#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "script/catalogue.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "support/gameFiles.h"
#include "support/testSupport.h"

namespace rtest {

using testsupport::Bytes;

// The command definitions as the compiler writes them from the catalogue (gaps as unnamed rows).
inline std::vector<testsupport::CommandSpec> catalogueCommands() {
    std::vector<testsupport::CommandSpec> out;
    for (const script::CatalogueCommand& c : script::COMMAND_CATALOGUE) {
        testsupport::CommandSpec shape{c.name, {}};
        shape.args.resize(c.definedArgCount, testsupport::ArgSpec{"", script::VALUE_NONE, 0});
        for (int i = 0; i < c.argCount; i++)
            shape.args[c.args[i].id] = {c.args[i].name, c.args[i].valueType, c.args[i].rangeCheck};
        out.push_back(shape);
    }
    return out;
}

// ---- expression code: u8 opcode, u16 operand length, operand
inline std::string op(char opcode, const std::string& operand = "") {
    return Bytes().u8(static_cast<uint8_t>(opcode)).u16(static_cast<uint32_t>(operand.size())).raw(operand).b;
}
inline std::string B(int8_t v) { return op('B', Bytes().u8(static_cast<uint8_t>(v)).b); }
inline std::string W(int16_t v) { return op('W', Bytes().u16(static_cast<uint16_t>(v)).b); }
inline std::string I(int32_t v) { return op('I', Bytes().u32(static_cast<uint32_t>(v)).b); }
inline std::string L(int64_t v) { return op('L', Bytes().u64(static_cast<uint64_t>(v)).b); }
inline std::string F(double v) { return op('F', Bytes().u64(std::bit_cast<uint64_t>(v)).b); }
// A literal: quote byte then the text as written (escapes are the caller's).
inline std::string M(const std::string& text, char quote = '"') { return op('M', std::string(1, quote) + text + quote); }
inline std::string varOperand(uint16_t number, char prefix) {
    return Bytes().u8(static_cast<uint8_t>(prefix)).u16(number).b;
}
inline std::string H(uint16_t number, char prefix = ' ') { return op('H', varOperand(number, prefix)); }
inline std::string V(uint16_t number, char prefix = ' ') { return op('V', varOperand(number, prefix)); }
inline std::string E() { return op(')'); }
inline std::string whole(uint16_t number, char prefix = ' ') { return op('v', varOperand(number, prefix)); }

inline const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// ---- user variables written straight into the table (the variable commands build on this later)
inline script::VariableRecord& freshRecord(int number, uint8_t type, std::vector<uint32_t> dims) {
    script::VariableRecord& r = core::engine().variables.records.at(static_cast<size_t>(number));
    r = script::VariableRecord{};
    r.varType = type;
    r.dimCount = static_cast<uint8_t>(dims.size());
    r.elementCount = 1;
    for (size_t j = 0; j < dims.size(); j++) {
        r.dims[j] = dims[j];
        r.elementCount *= dims[j];
    }
    return r;
}
inline void defineInts(int number, std::vector<uint32_t> dims, const std::vector<int64_t>& values = {}) {
    script::VariableRecord& r = freshRecord(number, script::VAR_INT, std::move(dims));
    r.intElements.reset(new int64_t[r.elementCount]());
    for (size_t i = 0; i < values.size() && i < r.elementCount; i++) r.intElements[i] = values[i];
}
inline void defineReals(int number, std::vector<uint32_t> dims, const std::vector<double>& values = {}) {
    script::VariableRecord& r = freshRecord(number, script::VAR_REAL, std::move(dims));
    r.realElements.reset(new double[r.elementCount]());
    for (size_t i = 0; i < values.size() && i < r.elementCount; i++) r.realElements[i] = values[i];
}
inline void defineTexts(int number, std::vector<uint32_t> dims, const std::vector<std::string>& values = {}) {
    script::VariableRecord& r = freshRecord(number, script::VAR_STRING, std::move(dims));
    r.strElements.reset(new std::unique_ptr<char[]>[r.elementCount]);
    r.strCapacity.reset(new uint16_t[r.elementCount]());
    for (size_t i = 0; i < values.size() && i < r.elementCount; i++) {
        r.strElements[i].reset(new char[values[i].size() + 1]);
        std::memcpy(r.strElements[i].get(), values[i].c_str(), values[i].size() + 1);
        r.strCapacity[i] = static_cast<uint16_t>(values[i].size() + 1);
    }
}

// Loads the command definitions, a project header, the script list and the labels written into
// the engine's game folder. Returns the first failing loader's result.
inline int loadProject(testsupport::EngineScope& scope, const std::vector<testsupport::CommandSpec>& commands,
                       const std::vector<testsupport::ListEntry>& scripts,
                       const std::vector<testsupport::LabelSpec>& labels, uint32_t variableCount = 2000) {
    scope.dir.write("ztbin/ztc.zbn", testsupport::commandDefinitionFile(commands));
    scope.dir.write("ztbin/ztt.zbn", testsupport::projectHeaderFile(variableCount));
    scope.dir.write("ztbin/ztt_list.zbn", testsupport::scriptListFile(scripts));
    scope.dir.write("ztbin/ztl.zbn", testsupport::labelFile(labels));
    int rc = script::loadCommandDefinitions();
    if (rc == 0) rc = script::loadProjectHeader();
    if (rc == 0) rc = script::loadScriptList();
    if (rc == 0) rc = script::loadLabels();
    return rc;
}

// Serves `bytes` as the file `name` (an engine name such as "ztbin\\ztl.zbn") from memory through the
// compiler-file source, so loops over thousands of variants do not touch the disk. A loose file of
// the same name would win.
inline void serve(const std::string& name, const std::string& bytes) {
    std::vector<fs::CompilerFile>& files = core::engine().fs.compilerFiles;
    for (fs::CompilerFile& f : files) {
        if (f.name == name) {
            f.data.assign(bytes.begin(), bytes.end());
            return;
        }
    }
    files.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

inline std::string scriptName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "ztbin/ztt%05d.zbn", n);
    return name;
}

// One compiled script "main.zs" (number 0) loaded into a test engine, with a task running it.
struct ScriptScope {
    static constexpr uint32_t KEY = 0x5A17C0DE;   // script key of the test games
    testsupport::EngineScope scope;
    script::TaskRecord task;

    // Writes and loads the project and script 0; makes `task` the current task. 0 or the failure.
    int load(const std::vector<testsupport::CommandSpec>& commands, const std::vector<testsupport::InstrSpec>& code,
             const std::vector<testsupport::LabelSpec>& labels = {}) {
        scope->host.scriptKey = KEY;
        int rc = loadProject(scope, commands, {{0, "main.zs", 5}}, labels);
        if (rc != 0) return rc;
        scope.dir.write(scriptName(0), testsupport::scriptFile(code, KEY));
        if (script::useScript(task, 0) < 0) return -1;
        scope->tasks.currentTask = &task;
        scope->tasks.currentInstruction = 0;
        return 0;
    }
    void at(int32_t instruction) {
        scope->tasks.currentInstruction = instruction;
        scope->host.stopRequested = 0;
        scope->errors.lastReportNumber = 0;
    }
    int reported() const { return scope->errors.lastReportNumber; }
};

// Command definitions with `count` unnamed commands, then the given ones placed at their numbers.
inline std::vector<testsupport::CommandSpec> commandsWith(int count, const std::vector<std::pair<int, testsupport::CommandSpec>>& set) {
    std::vector<testsupport::CommandSpec> out(static_cast<size_t>(count));
    for (const auto& [number, fields] : set) out.at(static_cast<size_t>(number)) = fields;
    return out;
}

}  // namespace rtest
