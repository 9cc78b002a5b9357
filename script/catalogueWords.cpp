// The tables that explain the selectors and numbered functions of four commands: MATH's operations,
// VAR_OPERATE's operations, TASK_INFO's selectors and SYSTEM_CALL's functions. They are written by
// hand here (the commands' handlers hold the behaviour as code, not as data); the reference page
// docs/commands.md prints them under their commands, and the catalogue test checks that every
// argument row names an argument of its command with that id.
#include "script/catalogue.h"

#include <iterator>

namespace script {

namespace {

// Each row is an argument id, the name a script writes as a bare argument, and the description
// printed for it. Ids run from 4 to 22 with no gaps and the rows stay in ascending id order. The
// MATH topic text says that when several operations are given, the one with the lowest id decides,
// so the printed order matches that rule.
constexpr CatalogueTopicRow MATH_OPERATIONS[] = {
    {4, "sin", "sine of `x` (radians)"},
    {5, "asin", "arc sine of `x`"},
    {6, "sinh", "hyperbolic sine of `x`"},
    {7, "cos", "cosine of `x` (radians)"},
    {8, "acos", "arc cosine of `x`"},
    {9, "cosh", "hyperbolic cosine of `x`"},
    {10, "tan", "tangent of `x` (radians)"},
    {11, "atan", "arc tangent of `x`"},
    {12, "atan2", "atan2(`x`, `y`): the angle of the point whose horizontal coordinate is `y` and vertical `x`"},
    {13, "tanh", "hyperbolic tangent of `x`"},
    {14, "value", "`x` itself, computed as a real (an integer `result` gets it truncated)"},
    {15, "abs", "the absolute value of `x`; an integer `x` stays an exact integer"},
    {16, "exp", "e to the power `x`"},
    {17, "log", "natural logarithm of `x`"},
    {18, "log10", "base-10 logarithm of `x`"},
    {19, "pow", "`x` to the power `y`"},
    {20, "random", "a random integer from `x` to `y`, **both included** (`x=1 y=6` gives 1..6); reversed bounds are "
                   "swapped, a real bound is truncated"},
    {21, "crc32", "the CRC-32 of the bytes of `text`"},
    {22, "calc", "`text` read as an integer expression (`+ - * / %`, parentheses, unary signs); division by zero "
                 "gives 0, a malformed text gives 0"},
};

// Ids 1, 4, 5 and 12 have no row, so they print nothing. The rows are in id order, with `cut` (2)
// before `part` (3). That is not the order in which the topic text says the handler tries
// operations (`part` first), so keep the topic text and the rows in agreement whenever either one
// changes.
constexpr CatalogueTopicRow VAR_OPERATE_OPERATIONS[] = {
    {2, "cut", "the source text without `count` characters from character `start` (counted from 1; a two-byte "
               "character counts as one); errors 120110 and 120120 when the part lies outside"},
    {3, "part", "`count` characters of the source text from character `start`; errors 120010 and 120020 when the "
                "part lies outside"},
    {6, "upper", "the text with ASCII letters in upper case"},
    {7, "upperMultibyte", "the text in upper case by the rules of the multibyte code page"},
    {8, "lower", "the text with ASCII letters in lower case (as paths are compared)"},
    {9, "lowerMultibyte", "the text in lower case by the rules of the multibyte code page"},
    {10, "fullWidth", "every character that has a full-width form becomes that form"},
    {11, "halfWidth", "every full-width character that has a half-width form becomes that form"},
    {13, "resize", "a one-dimensional array gets a new size: `resize=20` sets it, `resize+=5` adds to it (also "
                   "`-=`, `*=`, `/=`); a size of 0 or less is refused"},
    {14, "insert", "element `insert` of a one-dimensional array becomes 0 (or 0.0, or \"\") and the elements after "
                   "it move up by one; the last one is lost"},
    {15, "remove", "element `remove` of a one-dimensional array is dropped and the elements after it move down; the "
                   "last one becomes 0 (or 0.0, or \"\")"},
    {16, "reset", "every `global` variable of the chosen types and storage classes gets its declared value again "
                  "(`keep` variables are not touched); choose with `intClass1` .. `intClass4`, `realClass1` .. "
                  "`realClass4`, `strClass1` .. `strClass4`"},
};

// Ids 14 and 15 have no row. The `exists` row also states the rule for a missing task, which holds
// for every selector in the table, so that rule is not repeated in the other rows.
constexpr CatalogueTopicRow TASK_INFO_SELECTORS[] = {
    {2, "exists", "1 when the task exists; a missing task gives 0 (or \"\") for every selector"},
    {3, "enabled", "1 when the task is enabled"},
    {4, "running", "1 when the task is running"},
    {5, "order", "the task's order value"},
    {6, "sourceName", "the source file of the script the task is in (a text)"},
    {7, "script", "the number of that script"},
    {8, "line", "the source line the task is at"},
    {9, "baseSourceName", "the source file at the task's outermost call level (a text)"},
    {10, "baseScript", "the script number at the outermost call level"},
    {11, "baseLine", "the source line at the outermost call level"},
    {12, "textMark", "the text mark word of the task"},
    {13, "textMarkLength", "the length of the text mark"},
    {16, "ifDepth", "open `if` blocks"},
    {17, "callDepth", "open calls"},
    {18, "loopDepth", "open loops"},
    {19, "state", "the task's saved state text (a text variable only); `TASK_START state=` restores it"},
};

// Every name is empty because SYSTEM_CALL picks a function by the number in `function`, not by a
// bare argument. The id is that function number. A row often stands for a small family of
// neighbouring numbers (25/26, 27/28, 80/81, 10102..10105 with 20005/20006), and its text names
// the extra numbers. Numbers mentioned only inside another row's text have no row of their own.
constexpr CatalogueTopicRow SYSTEM_CALL_FUNCTIONS[] = {
    {1, "", "the engine version (502) into `result`"},
    {2, "", "a message box showing `s1`"},
    {10, "", "withdrawn: a message box says so (also 30 and 31)"},
    {12, "", "copies the game file `s1` (searched like any resource) to the disk file `s2`"},
    {15, "", "writes `s2` and a line break into the new file `s1`"},
    {21, "", "lists folder `s1` filtered by the pattern `s2` into the file list (`$fileList[i]`, "
             "`$fileListCount`); at most 8,192 entries"},
    {22, "", "cuts the script text `s1` into tokens (texts through `p2`, classes through `p3`, comment state "
             "through `p4`); `result` = the number of tokens"},
    {23, "", "the byte lengths of consecutive text elements into consecutive integer elements, up to the first "
             "empty text"},
    {25, "", "a save-file dialog for a BMP (25) or PNG (26) file; the chosen path into `result`"},
    {27, "", "keeps composing the windows while an overlay movie plays (28 stops it)"},
    {32, "", "changes the current folder to `s1`"},
    {33, "", "deletes a user setting (`s1` key, `s2` value) of the settings store; also 36 and 37"},
    {34, "", "the free disk space of the drive of `s1`"},
    {38, "", "1 when the program runs with administrator rights"},
    {51, "", "deletes the debug log"},
    {52, "", "appends `s1` to the debug log (see \"The debug log\" above)"},
    {80, "", "switches the GPU capture on (81 off)"},
    {100, "", "hides the main window (110 shows it)"},
    {120, "", "opens `s1` in the web browser"},
    {10102, "", "a one-line text field in the main window with the text `s1` (10103 closes it, 10104 sets its text, "
                "10105 reads it into `result`; 20005 and 20006 give and take the keyboard focus)"},
    {10201, "", "a modal text dialog filled with `s1`; `result` 1 for OK, 0 for Cancel (10205 reads the text)"},
    {20011, "", "lets window events end the background pause early (20012 stops it)"},
    {20013, "", "pauses all running game timers (20014 resumes them)"},
    {20021, "", "the current screen filter setting into `result`"},
    {21000, "", "a folder dialog titled `s1`; the chosen path into `result`"},
    {21031, "", "the system folder into `result`"},
};

}  // namespace

// Each entry joins a command name, a section title, an introduction paragraph, and the row table
// with its length. The length comes from std::size of the same array, so adding or removing a row
// needs no count edit. The `static_cast<int>` turns the size_t from std::size into the int the
// topic struct holds.
const CatalogueTopic COMMAND_TOPICS[] = {
    {"MATH", "MATH operations",
     "Give one operation as a bare argument (`MATH sin x=0.5 result=r`); the first one given, in id order, decides. "
     "Operations 4..19 compute in reals and store into `result` as its type (an integer variable gets the value "
     "truncated toward zero).",
     MATH_OPERATIONS, static_cast<int>(std::size(MATH_OPERATIONS))},
    {"VAR_OPERATE", "VAR_OPERATE operations",
     "`source` names the variable worked on and `destination` where the result goes (the source when not given). "
     "The first operation given in this order decides: `part`, `cut`, the text conversions, `resize`, `insert`, "
     "`remove`, `reset`. With none of them the value is converted between a text and a number variable (a number "
     "becomes decimal text, a text is read as a number; errors 108200 and 108210). Text operations need text "
     "variables (error 108220).",
     VAR_OPERATE_OPERATIONS, static_cast<int>(std::size(VAR_OPERATE_OPERATIONS))},
    {"TASK_INFO", "TASK_INFO selectors",
     "`name` names the task (the current task when not given); give one selector as a bare argument and the value "
     "goes into the variable of `result`.",
     TASK_INFO_SELECTORS, static_cast<int>(std::size(TASK_INFO_SELECTORS))},
    {"SYSTEM_CALL", "SYSTEM_CALL functions",
     "`function` selects the function; `p2` .. `p4` are integer parameters, `reference` a variable reference, `s1` "
     "to `s3` texts, and `result` receives what the function returns. Numbers not listed do nothing. Functions "
     "that belong to another desktop (settings store, drives, browser, administrator rights) and what each "
     "does on Linux are described in docs/game-folder.md.",
     SYSTEM_CALL_FUNCTIONS, static_cast<int>(std::size(SYSTEM_CALL_FUNCTIONS))},
};
// Derived from the array with std::size in the same way as the row counts, so it follows the
// number of topics above (four at present) without a hand-kept constant.
const int COMMAND_TOPIC_COUNT = static_cast<int>(std::size(COMMAND_TOPICS));

}  // namespace script
