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

    // a = 7 (integer), b = 3 x 4 integers (b[1][1] = 5), name = "world"; defined through the
    // variable module, so the records have every part a defined variable needs
    const int64_t bDims[2] = {3, 4};
    if (script::declareVariable(1000, script::VAR_INT, 0, nullptr, 7, 0.0, nullptr, 0) < 0 ||
        script::declareVariable(1001, script::VAR_INT, 2, bDims, 0, 0.0, nullptr, 0) < 0 ||
        script::setInt(1001, 1 * 4 + 1, 5) < 0 ||
        script::declareVariable(1002, script::VAR_STRING, 0, nullptr, 0, 0.0, "world", 5) < 0) {
        std::printf("eval: the variables cannot be defined (error %d)\n", e->errors.lastReportNumber);
        return 1;
    }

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
        int64_t expectedInt;                // command 0: the value of a * 2 + 10 or b[a % 3][1]
    } cases[] = {{"arithmetic", 0, 0, 24}, {"indexed element", 1, 0, 5}, {"string concatenation", 2, 1, 0}};
    const int N = 2000000;
    int failures = 0;
    for (const Case& c : cases) {
        e->tasks.currentInstruction = c.instruction;
        double seconds = bench::bestSeconds(5, [&] {
            for (int i = 0; i < N; i++) failures += script::fetchArguments(c.command) != 0;
        });
        std::printf("eval %s: %.1f M arguments/s\n", c.name, N / seconds / 1e6);
        // the figure counts only when the last fetch gave the right value
        const script::EvalState& st = e->eval;
        bool right = c.command == 0 ? st.argInt[1] == c.expectedInt
                                    : st.argStr[1] && std::strcmp(st.argStr[1].get(), "Hello, world!") == 0;
        if (!right) {
            std::printf("eval %s: wrong value (last report %d)\n", c.name, e->errors.lastReportNumber);
            failures++;
        }
    }
    core::destroyEngine(e);
    if (failures) {
        std::printf("eval: %d failed fetches\n", failures);
        return 1;
    }
    return 0;
}
