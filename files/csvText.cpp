// Reading text files into scripts: CSV_READ (7) stores the fields of a comma-separated file into a
// string array, CSV_COUNT (8) counts them, TEXT_LINES_READ (98) stores the lines of a text file.
// Files come through the file sources, so they may lie in packs.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "files/files.h"
#include "files/filesLocal.h"
#include "fs/fs.h"
#include "script/commands.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace files {

namespace {

// The byte count of the character at pos: 2 for a lead byte with a following trail byte (0x40 or
// above, so no quote, comma, space or line end is ever taken as one), else 1.
size_t characterLength(std::string_view text, size_t pos) {
    const uint8_t c = static_cast<uint8_t>(text[pos]);
    if (fs::isLeadByte(c) && pos + 1 < text.size() && static_cast<uint8_t>(text[pos + 1]) >= 0x40) return 2;
    return 1;
}

// Walks the fields of comma-separated bytes with one line end added after them; emit(field,
// blankLine) is called for every field, blankLine when the field is all of a blank line.
template <class Emit> void walkCsv(std::string_view bytes, Emit emit) {
    std::string field;
    bool inDouble = false, inSingle = false, atFieldStart = true, lineHasComma = false, lineHasContent = false;
    const size_t total = bytes.size() + 1;   // the added line end
    size_t i = 0;
    while (i < total) {
        const char c = i < bytes.size() ? bytes[i] : '\n';
        if (c == '\r' || c == '\n') {
            const bool blank = !lineHasComma && !lineHasContent;
            emit(field, blank);
            field.clear();
            inDouble = inSingle = lineHasComma = lineHasContent = false;
            atFieldStart = true;
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c == ',' && !inDouble && !inSingle) {
            emit(field, false);
            field.clear();
            atFieldStart = true;
            lineHasComma = true;
            i++;
            continue;
        }
        if (atFieldStart && (c == ' ' || c == '\t')) {
            i++;
            continue;
        }
        atFieldStart = false;
        lineHasContent = true;
        if (c == '"') inDouble = !inDouble;
        else if (c == '\'') inSingle = !inSingle;
        const size_t length = characterLength(bytes, i);
        if (field.size() + length <= MAX_CSV_FIELD) field.append(bytes.substr(i, length));   // a cut stays on a character
        i += length;
    }
}

constexpr int CSV_READ = 7, CSV_COUNT = 8, TEXT_LINES_READ = 98;
enum : int { A_FILE = 0, A_ARRAY = 1, A_COUNT_GIVEN = 1, A_COUNT_RESULT = 2, A_RESET_TEXT = 2 };

// Loads the file named by argument 0 through the file sources; 0 or -1 (reported by the loader).
int loadFileArg(std::string& bytes) {
    fs::ResourceLookup lookup;
    if (fs::loadResource(lookup, pathArg(A_FILE)) < 0) return -1;
    bytes.assign(reinterpret_cast<const char*>(lookup.data.get()), static_cast<size_t>(lookup.size));
    return 0;
}

// The string array that argument A_ARRAY names; null after 101140 when it is no text variable.
script::VariableRecord* targetArray(int& varNo) {
    varNo = script::resultTarget(script::argSlot(A_ARRAY)).varNo;
    script::VariableRecord* r = script::userVariableForWrite(varNo);
    if (!r || r->varType != script::VAR_STRING) {
        core::reportScriptError(101140, 1);
        return nullptr;
    }
    return r;
}

// CSV_READ (7): every field of the file into elements 0, 1, ... of the string array
int cmdCsvRead() {
    if (script::fetchArguments(CSV_READ) < 0) return -1;
    std::string bytes;
    if (loadFileArg(bytes) < 0) return -1;
    if (!script::givenArg(A_ARRAY)) return 0;
    int varNo = -1;
    if (!targetArray(varNo)) return -1;
    int64_t element = 0;
    for (const std::string& field : csvFields(bytes))   // elements past the array are ignored
        if (script::setString(varNo, element++, field.data(), field.size()) < 0) return -1;
    return 0;
}

// CSV_COUNT (8): the file's field count into the target (only when argument 1 is given)
int cmdCsvCount() {
    if (script::fetchArguments(CSV_COUNT) < 0) return -1;
    if (!script::givenArg(A_COUNT_GIVEN)) return 0;
    std::string bytes;
    if (loadFileArg(bytes) < 0) return -1;
    const script::ResultTarget target = script::resultTarget(script::argSlot(A_COUNT_RESULT));
    return script::storeIntResult(target.varNo, target.element, csvFieldCount(bytes));
}

// TEXT_LINES_READ (98): the file's lines (each ending in CR) into the string array while its first
// dimension has room, then two empty elements; argument 2 = 1 resets the text display
int cmdTextLinesRead() {
    if (script::fetchArguments(TEXT_LINES_READ) < 0) return -1;
    std::string bytes;
    if (loadFileArg(bytes) < 0) return -1;
    if (script::givenArg(A_ARRAY)) {
        int varNo = -1;
        const script::VariableRecord* r = targetArray(varNo);
        if (!r) return -1;
        const uint64_t room = r->dimCount == 0 ? 1 : r->dims[0];
        const std::vector<std::string> lines = textLines(bytes, room);
        int64_t element = 0;
        for (const std::string& line : lines)
            if (script::setString(varNo, element++, line.data(), line.size()) < 0) return -1;
        for (int k = 0; k < 2; k++)         // elements past the variable are ignored
            if (script::setString(varNo, element + k, "", 0) < 0) return -1;
    }
    if (script::givenArg(A_RESET_TEXT) && script::intArg(A_RESET_TEXT) == 1) {
        // the text being collected is dropped, as after a finished block
        core::engine().runtime.text.pendingReset = 1;
        script::resetTextRecord();
    }
    return 0;
}

}  // namespace

std::vector<std::string> csvFields(std::string_view bytes) {
    std::vector<std::string> out;
    walkCsv(bytes, [&](const std::string& field, bool) { out.push_back(field); });
    return out;
}

int64_t csvFieldCount(std::string_view bytes) {
    int64_t count = 0;
    walkCsv(bytes, [&](const std::string&, bool blankLine) {
        if (!blankLine) count++;
    });
    return count;
}

std::vector<std::string> textLines(std::string_view bytes, uint64_t maxLines) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < bytes.size() && out.size() < maxLines) {
        std::string line;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            const size_t length = characterLength(bytes, i);
            if (line.size() + length <= MAX_TEXT_LINE) line.append(bytes.substr(i, length));
            i += length;
        }
        line.push_back('\r');
        out.push_back(std::move(line));
        if (i < bytes.size()) i += (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    }
    return out;
}

void registerFileCommands(std::array<int (*)(), 121>& handlers) {
    handlers[CSV_READ] = cmdCsvRead;
    handlers[CSV_COUNT] = cmdCsvCount;
    handlers[TEXT_LINES_READ] = cmdTextLinesRead;
    registerFileOperationCommands(handlers);
}

}  // namespace files
