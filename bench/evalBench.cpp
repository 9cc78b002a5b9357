// Argument evaluation through the argument fetch, as a handler runs it: evaluated arguments per
// second for a typical arithmetic argument (a * 2 + 10), an indexed array element (b[a % 3][1])
// and a string concatenation ("Hello, " + name + "!").
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchSupport.h"
#include "core/engine.h"
#include "script/eval.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace {

std::string op(char opcode, const std::string& operand = "") {
    std::string o(1, opcode);
    o.push_back(static_cast<char>(operand.size() & 0xFF));
    o.push_back(static_cast<char>(operand.size() >> 8));
    return o + operand;
}
std::string byteConst(int8_t v) { return op('B', std::string(1, static_cast<char>(v))); }
std::string variable(char opcode, uint16_t number) {
    return op(opcode, std::string{' ', static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)});
}
std::string literal(const std::string& text) { return op('M', "\"" + text + "\""); }

}  // namespace

int main() {
    core::Engine* e = core::createEngine();
    core::makeCurrent(e);
    if (script::allocateVariableTable(2000) < 0) return 1;

    // a = 7 (integer), b = 3 x 4 integers, name = "world"
    script::VariableRecord& a = e->variables.records[1000];
    a.varType = script::VAR_INT;
    a.elementCount = 1;
    a.intElements.reset(new int64_t[1]{7});
    script::VariableRecord& b = e->variables.records[1001];
    b.varType = script::VAR_INT;
    b.dimCount = 2;
    b.dims[0] = 3;
    b.dims[1] = 4;
    b.elementCount = 12;
    b.intElements.reset(new int64_t[12]());
    script::VariableRecord& name = e->variables.records[1002];
    name.varType = script::VAR_STRING;
    name.elementCount = 1;
    name.strElements.reset(new std::unique_ptr<char[]>[1]);
    name.strElements[0].reset(new char[6]);
    std::memcpy(name.strElements[0].get(), "world", 6);

    // command 0: one integer argument; command 1: one string argument
    e->commands.arguments = {{"value", script::VALUE_INT, 0}, {"text", script::VALUE_STRING, 0}};
    e->commands.commands = {{"INT_ARG", 0, 1}, {"TEXT_ARG", 1, 1}};

    const std::string codes[3] = {
        variable('H', 1000) + byteConst(2) + op('*') + byteConst(10) + op('+'),
        variable('V', 1001) + variable('H', 1000) + byteConst(3) + op('%') + byteConst(1) + op(')'),
        literal("Hello, ") + variable('H', 1002) + op('+') + literal("!") + op('+'),
    };
    std::string data;
    std::vector<uint8_t> descriptors(3 * 12);
    for (int i = 0; i < 3; i++) {
        uint8_t* d = &descriptors[static_cast<size_t>(i) * 12];
        d[0] = 0;                           // argId
        d[2] = i == 2 ? 3 : 1;              // exprType
        uint32_t length = static_cast<uint32_t>(codes[i].size()), offset = static_cast<uint32_t>(data.size());
        std::memcpy(d + 4, &length, 4);
        std::memcpy(d + 8, &offset, 4);
        data += codes[i];
    }
    uint8_t argCounts[3] = {1, 1, 1};
    uint8_t* descriptorPointers[3] = {&descriptors[0], &descriptors[12], &descriptors[24]};
    int32_t lines[3] = {1, 2, 3};
    script::TaskRecord task;
    task.argCounts = argCounts;
    task.descriptors = descriptorPointers;
    task.argumentData = reinterpret_cast<const uint8_t*>(data.data());
    task.argumentDataSize = static_cast<uint32_t>(data.size());
    task.lineNumbers = lines;
    task.instructionCount = 3;
    task.scriptNumber = 0;
    e->tasks.currentTask = &task;

    struct Case {
        const char* name;
        int instruction;
        int command;
    } cases[] = {{"arithmetic", 0, 0}, {"indexed element", 1, 0}, {"string concatenation", 2, 1}};
    const int N = 2000000;
    int failures = 0;
    for (const Case& c : cases) {
        e->tasks.currentInstruction = c.instruction;
        double seconds = bench::bestSeconds(5, [&] {
            for (int i = 0; i < N; i++) failures += script::fetchArguments(c.command) != 0;
        });
        std::printf("eval %s: %.1f M arguments/s\n", c.name, N / seconds / 1e6);
    }
    const script::EvalState& st = e->eval;
    bool right = st.argStr[1] && std::strcmp(st.argStr[1].get(), "Hello, world!") == 0;
    core::destroyEngine(e);
    if (failures || !right) {
        std::printf("eval: %d failed fetches\n", failures);
        return 1;
    }
    return 0;
}
