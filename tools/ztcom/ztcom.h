// ztcom, the script compiler: reads a game's source folder (text scripts in the language of
// docs/script-language.md and the project settings file project.ini) and writes the compiled
// runtime files under ztbin/. Also prints compiled files back as text (the disassembler).
// Everything is compiled in memory first; nothing is written when the source has an error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ztcom {

constexpr int FIRST_USER_VARIABLE = 1000;   // user variables are numbered from here
constexpr int MAX_VARIABLE_NUMBER = 65535;  // variable numbers are u16 in the compiled files
constexpr int MAX_SCRIPTS = 65536;          // script numbers are u16 in the label table
constexpr int MAX_TEXT_BYTES = 4095;        // a text literal or text line, game code page bytes
constexpr int MAX_TITLE_BYTES = 128;        // window title, game code page bytes
constexpr int MAX_LABEL_BYTES = 255;        // label name, game code page bytes
constexpr int DEFAULT_CODE_PAGE = 936;      // game code page when project.ini names none (fs::DEFAULT_GAME_CODE_PAGE)
constexpr int MESSAGE_CODE_PAGE = 932;      // the engine's own texts: ztc.zbn's errno texts, zte.zbn
constexpr int MAX_BLOCK_DEPTH = 63;         // open IF blocks, and open loops, per script position
constexpr int MAX_PARAMETERS = 16;          // call parameters / results of each kind
constexpr int MAX_DIMENSIONS = 8;           // array dimensions
constexpr int64_t MAX_ELEMENTS = 3999999;   // elements of one variable
constexpr int MAX_EVAL_DEPTH = 1000;        // value stack slots one expression may use
constexpr int MAX_EVAL_TEXTS = 1000;        // text values one expression may create
constexpr uint32_t PROJECT_FORMAT = 555;    // format number of ztt.zbn
constexpr uint8_t JUMP_TARGET_ARG = 255;    // argId of a descriptor whose length is an instruction index
// The language of zte.zbn, recorded in its header (u32 at offset 12, which older readers skip).
enum MessageLanguage : uint8_t { MESSAGES_JAPANESE = 0, MESSAGES_ENGLISH = 1 };
constexpr int MAX_ERRORS = 50;              // errors reported before the compiler gives up

// Compiled-file constants shared with the engine.
enum ExprType : uint8_t { EXPR_INT = 1, EXPR_REAL = 2, EXPR_TEXT = 3, EXPR_TEXT_REAL = 4 };
enum VarType : uint8_t { VAR_NONE = 0, VAR_INT = 1, VAR_REAL = 2, VAR_STR = 3 };
enum Scope : uint8_t { SCOPE_GLOBAL = 1, SCOPE_SCRIPT = 2, SCOPE_KEEP = 3 };
// Byte 1 of a descriptor (the engine does not read it): what the descriptor holds.
enum DescriptorKind : uint8_t { DESC_EXPRESSION = 0, DESC_JUMP_TARGET = 1, DESC_RAW_TEXT = 2 };
// Reference prefixes of the variable opcodes H, V and v.
constexpr uint8_t PREFIX_VALUE = 0, PREFIX_REFERENCE = '`', PREFIX_REFERENCE2 = '#';

// ---------------------------------------------------------------------------------------------
// The compiled model (what the writers turn into bytes).

struct Descriptor {
    uint8_t argId = 0;                      // argument id, or JUMP_TARGET_ARG
    uint8_t kind = DESC_EXPRESSION;         // DescriptorKind
    uint8_t exprType = 0;                   // ExprType; 0 for jump targets
    uint8_t subKind = 0;                    // assignment operator 0..8
    uint32_t target = 0;                    // DESC_JUMP_TARGET: the instruction index (written as length)
    std::vector<uint8_t> code;              // expression code, or the raw text bytes
};

struct Instruction {
    uint8_t command = 0;
    uint16_t packedCounts = 0;              // GOSUB / RETURN: parameter counts
    uint32_t line = 0;                      // source line
    std::vector<Descriptor> args;
};

struct Script {
    std::string sourceName;                 // path below the source folder, '/' separated (game code page)
    uint32_t listValue = 0;                 // CRC-32 of the source file's bytes
    std::vector<Instruction> instructions;
};

struct Label {
    std::string name;                       // game code page
    uint32_t hash = 0;                      // MurmurHash2, seed 0, of the name
    uint32_t targetInstruction = 0;
    uint16_t targetScript = 0;
    uint8_t ifDepth = 0, loopDepth = 0;     // open blocks at the label
};

struct Variable {
    std::string name;                       // as written in the source (UTF-8); not written out
    uint16_t number = 0;
    uint8_t scope = SCOPE_SCRIPT;           // Scope
    uint8_t storageClass = 1;               // 1..4
    uint16_t script = 0;                    // SCOPE_SCRIPT: the script that defines it
    uint8_t varType = VAR_INT;
    std::vector<uint32_t> dims;             // empty: one element
    int64_t intValue = 0;                   // initial value by type
    double realValue = 0;
    std::string textValue;                  // game code page
};

// The project settings file (project.ini).
struct Settings {
    std::string title;                      // window title, UTF-8
    int32_t width = 800, height = 600;      // 0 x 0: the screen size
    uint8_t showAtStart = 1;
    uint8_t imageExtensionOrder[7] = {1, 2, 3, 4, 5, 6, 0};   // 1 png 2 bmp 3 jpg 4 gif 5 psb 6 webp
    uint8_t soundExtensionOrder[2] = {1, 2};                  // 1 ogg 2 wav
    uint8_t threadedFrameLoop = 0;
    uint8_t developmentMode = 0;
    uint8_t sound = 1;
    uint8_t resizable = 0;
    uint8_t borderless = 0;
    uint8_t looseOverrideUnpacked = 0;
    uint8_t looseOverridePackaged = 0;
    uint32_t projectValue = 0;              // read by scripts as $projectValue
    std::string gameId;                     // identifier behind the script key; empty: the default
    int codePage = DEFAULT_CODE_PAGE;       // game code page of every game text: 936 or 932
    uint8_t messageLanguage = MESSAGES_JAPANESE;   // of the engine's error texts in zte.zbn
    std::string sayRoutine = "say";         // the game's routine behind dialogue lines
    std::string chooseRoutine = "choose";   // the game's routine behind menus
};

struct Project {
    Settings settings;
    std::vector<Script> scripts;            // by script number
    std::vector<Label> labels;              // sorted by hash, then name
    std::vector<Variable> variables;        // by number
    uint32_t variableCount = 999;           // highest variable number (at least 999)
};

// One source script handed to the compiler.
struct SourceText {
    std::string name;                       // path below the source folder, '/' separated (UTF-8)
    std::string path;                       // how errors name the file
    std::string text;                       // UTF-8
};

struct Options {
    std::string gameId;                     // overrides the project settings when not empty
    bool writeGameSettings = true;          // write gameId into OUT/zethra.ini
};

// ---------------------------------------------------------------------------------------------
// Compiling. Errors are appended to `errors` as "file:line: message\n" lines.

// The default game identifier, shared with the engine's build setting.
const char* defaultGameId();
// Reads project settings text; 0, or -1 with errors.
int parseSettings(const std::string& text, const std::string& fileName, Settings& out, std::string& errors);
// Compiles the scripts in the given order (script number = position); 0, or -1 with errors.
int compileSources(const std::vector<SourceText>& sources, const Settings& settings, Project& out,
                   std::string& errors);
// Reads SRC/project.ini and SRC/**/*.zs (sorted by path; ztbin/ and hidden folders skipped).
int readSourceFolder(const std::string& srcDir, Settings& settings, std::vector<SourceText>& sources,
                     std::string& errors);
// Writes OUT/ztbin/*.zbn (and OUT/zethra.ini's gameId when asked); 0, or -1 with errors.
int writeProject(const Project& project, const std::string& outDir, const Options& options,
                 std::string& errors);
// The compiled files of a project by their names in ztbin/ (what writeProject writes) and the game
// identifier their scripts are scrambled with. 0, or -1 with errors.
using CompiledFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
int buildProjectFiles(const Project& project, const Options& options, CompiledFiles& files, std::string& gameId,
                      std::string& errors);
// The whole compiler: read SRC, compile, write OUT. 0, or -1 with errors.
int compileProject(const std::string& srcDir, const std::string& outDir, const Options& options,
                   std::string& errors);

// ---------------------------------------------------------------------------------------------
// The compiled files as bytes (what writeProject writes).

uint32_t scriptKey(const std::string& gameId);            // CRC-32 of the identifier
// XORs each byte i of a section with byte i mod 4 of the key, most significant byte first.
void scrambleSection(uint8_t* bytes, size_t size, uint32_t key);
std::vector<uint8_t> buildCommandFile(std::string& errors);   // ztc.zbn from the catalogue; empty on error
// zte.zbn from the catalogue, in the language asked for; empty on error
std::vector<uint8_t> buildMessageFile(uint8_t language, std::string& errors);
std::vector<uint8_t> buildProjectHeader(const Project& project, uint32_t key);   // ztt.zbn, with the key's check
std::vector<uint8_t> buildScriptList(const Project& project);      // ztt_list.zbn
std::vector<uint8_t> buildLabelFile(const Project& project);       // ztl.zbn
std::vector<uint8_t> buildConfigFile(const Settings& settings);    // ztcfg.zbn (title converted here)
std::vector<uint8_t> buildVariableFile(const Project& project);    // ztv.zbn
// ztnames.txt: "NUMBER NAME" per user variable, for the disassembler and the engine's error reports.
constexpr const char* NAMES_FILE = "ztnames.txt";
std::vector<uint8_t> buildNamesFile(const Project& project);
// Reads ztnames.txt: variable numbers 1000..65535 and their names; lines that are not whole are skipped.
void parseNamesFile(const std::vector<uint8_t>& bytes, std::map<uint32_t, std::string>& out);
std::vector<uint8_t> buildScriptFile(const Script& script, uint32_t number, uint32_t key);  // ztt%05d.zbn
// zethra.ini with its gameId lines set to gameId (or one appended); other lines kept as they are.
std::string updateGameSettings(const std::string& oldText, const std::string& gameId);

// ---------------------------------------------------------------------------------------------
// Disassembler: compiled files back to text. Every reader checks lengths; bad bytes give a
// message in the listing, never a crash.

struct DisassemblyOptions {
    std::string gameId;                     // empty: from the game folder's zethra.ini, else the default
    bool postfix = false;                   // expressions as postfix operations instead of infix
    int codePage = 0;                       // of the game's texts; 0: from ztcfg.zbn when at hand, else 936
    std::map<uint32_t, std::string> variableNames;   // shown instead of v1000; disassemble() reads ztnames.txt
};
// path: a game folder, its ztbin folder, or one .zbn file. 0, or -1 with errors.
int disassemble(const std::string& path, const DisassemblyOptions& options, std::string& out,
                std::string& errors);
// One file's bytes by its name (ztc.zbn, ztt00003.zbn, ...). Returns 0, or -1 for an unknown name.
int disassembleFile(const std::string& fileName, const std::vector<uint8_t>& bytes,
                    const DisassemblyOptions& options, std::string& out);
// Appends the code of a text literal: "M" with a quote byte the text does not use as a single
// byte, backslashes doubled, double-byte characters as they are. False when every quote byte is used.
bool emitTextLiteral(const std::string& text, std::vector<uint8_t>& code);
// One expression's code as text (infix, or postfix when asked); malformed code is shown as bytes.
std::string expressionText(const uint8_t* code, size_t size, bool postfix, int codePage = DEFAULT_CODE_PAGE);

// ---------------------------------------------------------------------------------------------
// The command line: ztcom SRC [-o OUT] [--game-id ID] | ztcom --disassemble PATH [--postfix].
// Returns the exit status; out and err receive what belongs on stdout and stderr.
int runCommandLine(const std::vector<std::string>& args, std::string& out, std::string& err);
// "ztcom zt": the compiler link of development mode, started by the engine (docs/development.md).
// Compiles the folder the engine names and hands the files over in memory. Returns the exit status.
int runCompilerLink(std::string& err);

}  // namespace ztcom
