// The integer expression reader of MATH 22: an operator-precedence walk over the text with two
// heap stacks, so parentheses nest as deep as the text goes without touching the call stack.
#include <cstdint>
#include <vector>

#include "script/runtime.h"

namespace script {

namespace {

constexpr char UNARY_PLUS = 'p';
constexpr char UNARY_MINUS = 'n';

int precedence(char op) {
    switch (op) {
    case UNARY_PLUS:
    case UNARY_MINUS: return 3;
    case '*':
    case '/':
    case '%': return 2;
    case '+':
    case '-': return 1;
    default: return 0;                      // '('
    }
}

// Wrapping 64-bit arithmetic; x / 0 and x % 0 are 0, x / -1 negates, x % -1 is 0.
int64_t applyBinary(char op, int64_t a, int64_t b) {
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (op) {
    case '+': return static_cast<int64_t>(ua + ub);
    case '-': return static_cast<int64_t>(ua - ub);
    case '*': return static_cast<int64_t>(ua * ub);
    case '/':
        if (b == 0) return 0;
        return b == -1 ? static_cast<int64_t>(0 - ua) : a / b;
    default:                                // '%'
        if (b == 0 || b == -1) return 0;
        return a % b;
    }
}

// Applies the operator on top of `ops` to the values; false when the values are missing.
bool reduce(std::vector<char>& ops, std::vector<int64_t>& values) {
    char op = ops.back();
    ops.pop_back();
    if (op == UNARY_PLUS || op == UNARY_MINUS) {
        if (values.empty()) return false;
        if (op == UNARY_MINUS) values.back() = static_cast<int64_t>(0 - static_cast<uint64_t>(values.back()));
        return true;
    }
    if (values.size() < 2) return false;
    int64_t b = values.back();
    values.pop_back();
    values.back() = applyBinary(op, values.back(), b);
    return true;
}

bool isBinary(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '%'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool evaluateIntegerExpression(const char* text, size_t length, int64_t& value) {
    value = 0;
    std::vector<char> ops;
    std::vector<int64_t> values;
    bool expectOperand = true;
    for (size_t i = 0; i < length;) {
        char c = text[i];
        if (isSpace(c)) {
            i++;
        } else if (expectOperand) {
            if (c >= '0' && c <= '9') {
                uint64_t n = 0;
                while (i < length && text[i] >= '0' && text[i] <= '9')
                    n = n * 10u + static_cast<uint64_t>(text[i++] - '0');
                values.push_back(static_cast<int64_t>(n));
                expectOperand = false;
            } else if (c == '+' || c == '-') {
                ops.push_back(c == '+' ? UNARY_PLUS : UNARY_MINUS);
                i++;
            } else if (c == '(') {
                ops.push_back('(');
                i++;
            } else {
                return false;
            }
        } else if (c == ')') {
            while (!ops.empty() && ops.back() != '(')
                if (!reduce(ops, values)) return false;
            if (ops.empty()) return false;  // no matching '('
            ops.pop_back();
            i++;
        } else if (isBinary(c)) {
            // Left-associative: everything of the same or higher precedence is applied first.
            while (!ops.empty() && ops.back() != '(' && precedence(ops.back()) >= precedence(c))
                if (!reduce(ops, values)) return false;
            ops.push_back(c);
            expectOperand = true;
            i++;
        } else {
            return false;
        }
    }
    if (expectOperand) return false;        // empty, or ends with an operator
    while (!ops.empty()) {
        if (ops.back() == '(') return false;   // unclosed
        if (!reduce(ops, values)) return false;
    }
    if (values.size() != 1) return false;
    value = values.back();
    return true;
}

}  // namespace script
