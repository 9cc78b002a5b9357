// The forms that let a scene read like a story: named parameters and checked calls, dialogue
// lines and menus calling the game's routines, counted loops, list initialisers, constants in
// any order; and what an author's mistakes print (one line each, with the place and the fix).
#include <gtest/gtest.h>

#include "support/testSupport.h"
#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;

// The routines the shorthand calls, and a few names to misspell.
const char* const GAME_ROUTINES =
    "greet(int count, str who):\n  return\n"
    "say(str speaker, str text):\n  return\n"
    "choose(str prompt, str a, str b):\n  return 1\n"
    "title:\n  EXIT\n";

// One author mistake. what names the case in failure output, body is inserted after SYSTEM_START:,
// and message is the expected error line without its newline.
struct Mistake {
    const char* what;
    const char* body;                       // statements after SYSTEM_START: (line 4 on)
    const char* message;                    // the whole error line
};

// Every mistake gives one message, with the file and the line, and the fix where there is one.
TEST(AuthorMistakes, OneMessageWithPlaceAndFix) {
    const Mistake cases[] = {
        {"misspelled label", "goto tittle\n", "main.zs:5: unknown label 'tittle'; did you mean 'title'?"},
        {"wrong argument name", "call greet(cout = 3, who = \"Aoi\")\n",
         "main.zs:5: greet has no parameter 'cout'; did you mean 'count'? It is greet(int count, str who)"},
        {"wrong command argument", "WAIT frame=3\n", "main.zs:5: WAIT has no argument 'frame'; did you mean 'frames'?"},
        {"type mismatch", "call greet(\"3\", \"Aoi\")\n",
         "main.zs:5: parameter 'count' of greet is an int, but a text is given; pass a number (or int(text) to read one)"},
        {"number for a text", "call greet(3, 4)\n",
         "main.zs:5: parameter 'who' of greet is a str, but a number is given; pass a text (str(number) makes one)"},
        {"too many values", "call greet(3, \"Aoi\", 5)\n", "main.zs:5: greet takes 2 values, 3 given: greet(int count, str who)"},
        {"a value missing", "call greet(3)\n", "main.zs:5: greet needs a value for 'who' (str): greet(int count, str who)"},
        {"missing endif", "if n == 1\n  n = 2\n", "main.zs:5: 'if' has no 'endif'"},
        {"another file's var", "n = secret\n",
         "main.zs:5: 'secret' is a var of other.zs:1, seen only in that file; declare it global there to use it here"},
        {"else if", "if n\nelse if n == 2\nendif\n", "main.zs:6: 'else if' is written 'elseif'"},
        {"end if", "if n\nend if\n", "main.zs:6: 'end if' is written 'endif'"},
        {"= in a condition", "if n = 3\nendif\n", "main.zs:5: '=' assigns; a condition compares with '=='"},
        {"command in small letters", "wait frames=1\n",
         "main.zs:5: unknown command 'wait'; did you mean 'WAIT'? Commands are written in capitals"},
        {"keyword in capitals", "if n\nENDIF\n",
         "main.zs:6: unknown command 'ENDIF'; did you mean 'endif'? Keywords are written in small letters"},
        {"misspelled variable", "n = nmae\n", "main.zs:5: unknown name 'nmae'; did you mean 'name'?"},
        {"text too long", "n = 1\n> " /* + 4096 bytes, added below */, ""},
        {"constant index out of range", "n = names[3]\n",
         "main.zs:5: index 3 is outside 'names': its size is 3, so the indexes are 0 to 2"},
        {"negative constant index", "n = names[-1]\n",
         "main.zs:5: index -1 is outside 'names': its size is 3, so the indexes are 0 to 2"},
        {"text into a number", "n = \"7\"\n",
         "main.zs:5: a text is assigned to an int variable; write the number without quotes (int(text) reads a number from a text)"},
        {"LET on a read-only system variable", "LET target=$pi value=3\n", "main.zs:5: '$pi' cannot be assigned"},
        {"endloop closing a for", "for n = 1 to 3\nendloop\n", "main.zs:6: the 'for' of line 5 is closed with 'endfor'"},
        {"for without endfor", "for n = 1 to 3\n", "main.zs:5: 'for' has no 'endfor'"},
        {"step 0", "for n = 1 to 3 step 0\nendfor\n", "main.zs:5: the step of a 'for' is a constant integer other than 0"},
        {"menu without endmenu", "menu\n  \"A\" -> title\n",
         "main.zs:7: the menu of line 5 ends without 'endmenu': each of its lines is a choice, \"text\" -> label"},
        {"a statement in a menu", "menu\n  n = 1\nendmenu\n",
         "main.zs:6: the menu of line 5 ends without 'endmenu': each of its lines is a choice, \"text\" -> label"},
    };
    std::string longText(4096, 'a');
    for (const Mistake& tc : cases) {
        std::string body = tc.body;
        std::string message = tc.message;
        if (std::string(tc.what) == "text too long") {
            body += longText + "\n";
            message = "main.zs:6: the text line is longer than 4095 bytes (4096); split it into two text lines";
        }
        // other.zs declares the var secret, so the cross-file case has a real var to find. The
        // game routines come after EXIT, so they are labels in main.zs.
        Compiled c = compileFiles({{"main.zs", "var int n = 0\nvar str name = \"\"\nvar int names[3] = 0\nSYSTEM_START:\n" + body +
                                                   "  EXIT\n" + GAME_ROUTINES},
                                   {"other.zs", "var int secret = 1\n"}});
        EXPECT_EQ(c.rc, -1) << tc.what;
        // The whole error output must be exactly this one line, so a mistake may not cause
        // follow-on errors.
        EXPECT_EQ(c.errors, message + "\n") << tc.what;
    }
}

// The lines just inside the limits compile: the last index, a text of 4095 bytes, a named call.
TEST(AuthorMistakes, JustInsideTheLimitsCompiles) {
    // The last and the first valid index, named arguments in any order, a positional argument
    // followed by a named one, and int() reading a number from a text.
    const char* const bodies[] = {
        "n = names[2]\n",
        "n = names[0]\n",
        "call greet(who = \"Aoi\", count = 3)\n",
        "call greet(3, who = \"Aoi\")\n",
        "n = int(\"7\")\n",
    };
    for (const char* body : bodies) {
        // The prelude here has no name variable and there is no other.zs, since these bodies do
        // not use them.
        Compiled c = compileFiles({{"main.zs", std::string("var int n = 0\nvar int names[3] = 0\nSYSTEM_START:\n") + body + "  EXIT\n" + GAME_ROUTINES}});
        EXPECT_EQ(c.rc, 0) << body << c.errors;
    }
    // 4095 bytes is the longest text line accepted.
    Compiled c = compile("SYSTEM_START:\n> " + std::string(4095, 'a') + "\n  EXIT\n");
    EXPECT_EQ(c.rc, 0) << c.errors;
}

// The errors come from different passes and files, yet the output is sorted by file and then by
// line; b.zs comes after both a.zs errors.
TEST(AuthorMistakes, ErrorsAreListedInLineOrder) {
    // the declaration (line 5) is read in an earlier pass than the statement of line 2
    Compiled c = compileFiles({{"a.zs", "SYSTEM_START:\n  n = nope\n  EXIT\nglobal int n = 0\nglobal int n = 1\n"},
                               {"b.zs", "global int m = \"x\"\n"}});
    EXPECT_EQ(c.rc, -1);
    EXPECT_EQ(c.errors,
              "a.zs:2: unknown name 'nope'\n"
              "a.zs:5: 'n' is already declared as a global variable at a.zs:4\n"
              "b.zs:1: the text \"x\" is not a number\n");
}

// Warnings go into errors while rc stays 0. The two declarations and SYSTEM_START put the tested
// line at 4. Only a literal zero divisor warns: dividing by n does not.
TEST(AuthorMistakes, ADivisionByTheConstantZeroIsAWarning) {
    const struct {
        const char* line;
        const char* warning;                // empty: none
    } cases[] = {
        {"n = n / 0", "main.zs:4: warning: '/' by the constant 0: integers divided by zero give 0\n"},
        {"n = n % 0", "main.zs:4: warning: '%' by the constant 0: integers divided by zero give 0\n"},
        {"r = r / 0.0", "main.zs:4: warning: '/' by the constant 0: a real division by zero\n"},
        {"n = n / 1", ""},
        {"n = n / n", ""},
    };
    for (const auto& tc : cases) {
        Compiled c = compile(std::string("var int n = 0\nvar real r = 0\nSYSTEM_START:\n") + tc.line + "\n  EXIT\n");
        EXPECT_EQ(c.rc, 0) << tc.line;
        EXPECT_EQ(c.errors, tc.warning) << tc.line;
    }
}

// Without routines named say and choose, a dialogue line and a menu each fail with one message
// that names the setting to change.
TEST(StoryForms, TheShorthandNeedsTheGamesRoutines) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"Aoi: \"Hello\"",
         "main.zs:2: a dialogue line calls the game's routine 'say', but the game has no label 'say': write that routine, or name yours with sayRoutine in project.ini\n"},
        {"menu\n  \"A\" -> SYSTEM_START\nendmenu",
         "main.zs:2: a menu calls the game's routine 'choose', but the game has no label 'choose': write that routine, or name yours with chooseRoutine in project.ini\n"},
    };
    for (const auto& tc : cases) {
        Compiled c = compile(std::string("SYSTEM_START:\n") + tc.line + "\n  EXIT\n");
        EXPECT_EQ(c.rc, -1);
        EXPECT_EQ(c.errors, tc.message);
    }
    // the routines named in project.ini
    ztcom::Settings settings;
    ztcom::Settings parsed;
    std::string errors;
    // sayRoutine and chooseRoutine in project.ini rename the routines, and the parsed settings are
    // passed to compileFiles.
    ASSERT_EQ(ztcom::parseSettings("sayRoutine = speak\nchooseRoutine = pick\n", "project.ini", parsed, errors), 0) << errors;
    Compiled c = compileFiles({{"main.zs", "SYSTEM_START:\n  Aoi: \"Hi\"\n  menu\n    \"A\" -> SYSTEM_START\n  endmenu\n  EXIT\n"
                                           "speak:\n  return\npick:\n  return 1\n"}},
                              parsed);
    ASSERT_EQ(c.rc, 0) << c.errors;
    // The first argument of each generated call is the label of the renamed routine.
    EXPECT_EQ(c.project.scripts[0].instructions[0].args[0].code, M("speak"));
    EXPECT_EQ(c.project.scripts[0].instructions[1].args[0].code, M("pick"));
}

// Dialogue: the speaker in text parameter 1, the words in 2. Menu: the prompt in text parameter
// 1, the choices in 2.., then one IF / GOTO / END_IF per choice on the first integer result.
TEST(StoryForms, DialogueAndMenusCallTheRoutines) {
    // In the shape, the two 43s are the calls to say and choose, and each choice adds one 44 42 48
    // group. The three 13s are the EXITs of SYSTEM_START, school and home, and the two 79s end say
    // and choose.
    Compiled c = compile(
        "SYSTEM_START:\n"
        "  Aoi: \"Good morning.\"\n"
        "  menu \"Where?\"\n"
        "    \"School\" -> school\n"
        "    \"Home\" -> home\n"
        "  endmenu\n"
        "  EXIT\n"
        "school:\n  EXIT\nhome:\n  EXIT\n"
        "say:\n  return\nchoose:\n  return 1\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& in = c.project.scripts[0].instructions;
    EXPECT_EQ(shape(c.project.scripts[0]), "43 43 44[0,4] 42 48 44[0,7] 42 48 13 13 13 79 79");
    ASSERT_EQ(in[0].args.size(), 3u);
    // Argument 0 is the label. Text parameters are numbered from 33, so the speaker is 33 and the
    // words 34.
    EXPECT_EQ(in[0].args[1].argId, 33);
    EXPECT_EQ(in[0].args[1].code, M("Aoi"));
    EXPECT_EQ(in[0].args[2].argId, 34);
    EXPECT_EQ(in[0].args[2].code, M("Good morning."));
    ASSERT_EQ(in[1].args.size(), 4u);
    EXPECT_EQ(in[1].args[1].code, M("Where?"));
    EXPECT_EQ(in[1].args[3].code, M("Home"));
    EXPECT_EQ(in[1].args[3].argId, 35);
    // Three text values (the prompt and two choices), counted from bit 9 of packedCounts.
    EXPECT_EQ(in[1].packedCounts, 3 << 9);
    // the last choice compares with 2 and goes to its label
    EXPECT_EQ(in[5].args[0].code, cat({V(62 - 2), B(1), op(')'), B(2), op('=')}));
    // The GOTO after the second comparison jumps to home.
    EXPECT_EQ(in[6].args[0].code, M("home"));
}

// A positional call and a named call must give the same arguments, ordered by parameter slot
// rather than by the order written.
TEST(StoryForms, NamedParametersReadTheirSlots) {
    Compiled c = compile(
        "SYSTEM_START:\n"
        "  call move(2, 1.5, \"x\", 7)\n"
        "  call move(name = \"y\", speed = 2, steps = 1, last = 3)\n"
        "  EXIT\n"
        "move(int steps, real speed, str name, int last):\n"
        "  steps += last\n"
        "  return\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& in = c.project.scripts[0].instructions;
    for (int k : {0, 1}) {
        ASSERT_EQ(in[k].args.size(), 5u);
        EXPECT_EQ(in[k].args[1].argId, 1);    // steps: integer parameter 1
        EXPECT_EQ(in[k].args[2].argId, 2);    // last: integer parameter 2
        EXPECT_EQ(in[k].args[3].argId, 17);   // speed: real parameter 1
        EXPECT_EQ(in[k].args[4].argId, 33);   // name: text parameter 1
        // Counts are packed by kind: 2 integers from bit 3, 1 text from bit 9, and 1 real from bit
        // 14.
        EXPECT_EQ(in[k].packedCounts, (2 << 3) | (1 << 9) | (1 << 14));
    }
    EXPECT_EQ(in[1].args[3].exprType, ztcom::EXPR_REAL);   // the integer 2 is passed as a real
    // steps += last: $paramInt[1] += $paramInt[2]
    EXPECT_EQ(in[3].args[0].code, cat({V(53), B(1), op(')')}));
    EXPECT_EQ(in[3].args[1].code, cat({V(53), B(2), op(')')}));
    // the names end at the next label
    Compiled after = compile("SYSTEM_START:\n  EXIT\nf(int a):\n  a = 1\nnext:\n  a = 2\n  EXIT\n");
    EXPECT_EQ(after.errors, "main.zs:6: unknown name 'a'\n");
    // Text parameters are read-only, and the message suggests copying the value into a variable.
    Compiled readOnly = compile("SYSTEM_START:\n  EXIT\nf(str a):\n  a = \"x\"\n  return\n");
    EXPECT_EQ(readOnly.errors, "main.zs:4: 'a' is a text parameter and cannot be assigned; copy it into a variable\n");
}

// A for becomes a counted loop. The count is worked out from the bounds, and the variable is
// stepped at every pass after the first.
TEST(StoryForms, ForCountsWithTheStep) {
    Compiled c = compile("var int i = 0\nvar int s = 0\nSYSTEM_START:\n  for i = 1 to 9 step 2\n    s += i\n  endfor\n  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& in = c.project.scripts[0].instructions;
    // In the shape, 53 sets i = 1, 55 is the loop that takes the count, 53 steps i, 53 is s += i,
    // 58 closes the loop, and 13 is EXIT.
    EXPECT_EQ(shape(c.project.scripts[0]), "53 55[4] 53 53 58 13");
    // count ((9 - i) / 2 + 1) * (9 >= i)
    EXPECT_EQ(in[1].args[0].code, cat({B(9), H(1000), op('-'), B(2), op('/'), B(1), op('+'), B(9), H(1000), op('Z'), op('*')}));
    // i += 2 * ($loopPass > 1)
    EXPECT_EQ(in[2].args[1].code, cat({B(2), H(48), B(1), op('>'), op('*')}));
    // counting down: ((i - 1) / 3 + 1) * (1 <= i), and i -= 3 * ($loopPass > 1)
    Compiled down = compile("var int i = 0\nSYSTEM_START:\n  for i = 9 to 1 step -3\n  endfor\n  EXIT\n");
    ASSERT_EQ(down.rc, 0) << down.errors;
    const auto& d = down.project.scripts[0].instructions;
    // For 9 to 1 step -3: (9 - 1) / 3 + 1 = 3 passes, with i at 9, 6 and 3.
    EXPECT_EQ(d[1].args[0].code, cat({H(1000), B(1), op('-'), B(3), op('/'), B(1), op('+'), B(1), H(1000), op('S'), op('*')}));
    // A negative step becomes a subtraction of its size, shown by subKind 2 and the positive 3 in
    // the value.
    EXPECT_EQ(d[2].args[0].subKind, 2);
    EXPECT_EQ(d[2].args[1].code, cat({B(3), H(48), B(1), op('>'), op('*')}));
}

// Each listed element becomes one assignment at the start of SYSTEM_START; elements the list does
// not reach get no assignment.
TEST(StoryForms, ListInitialisersSetTheElementsAtTheStart) {
    Compiled c = compile("var str names[3] = {\"Aoi\", \"Bea\"}\nglobal int grid[2, 2] = {1, 2, 3}\nSYSTEM_START:\n  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& in = c.project.scripts[0].instructions;
    // Five assignments (3 for grid, 2 for names), then EXIT.
    ASSERT_EQ(shape(c.project.scripts[0]), "53 53 53 53 53 13");
    // the global first (it has the lower number), then the var: grid[1, 0] = 3, names[0] = "Aoi", names[1] = "Bea"
    EXPECT_EQ(in[2].args[0].code, cat({V(1000), B(1), op(','), B(0), op(')')}));
    EXPECT_EQ(in[2].args[1].code, B(3));
    EXPECT_EQ(in[3].args[0].code, cat({V(1001), B(0), op(')')}));
    EXPECT_EQ(in[3].args[1].code, M("Aoi"));
    EXPECT_EQ(in[4].args[0].code, cat({V(1001), B(1), op(')')}));
    EXPECT_EQ(in[4].args[1].code, M("Bea"));
    // A list that exactly fills the size compiles. One element too many, a text in an int list, or
    // an unclosed list each give one error.
    const struct {
        const char* declaration;
        const char* error;                  // empty: compiles
    } cases[] = {
        {"var int a[3] = {1, 2, 3}", ""},
        {"var int a[3] = {1, 2, 3, 4}", "main.zs:1: the list has more than the 3 elements of 'a'\n"},
        {"var int a[3] = {1, \"x\"}", "main.zs:1: a text in the list of the int variable 'a'\n"},
        {"var int a[3] = {1, 2", "main.zs:1: expected ',' or '}' in the list\n"},
    };
    for (const auto& tc : cases) {
        Compiled d = compile(std::string(tc.declaration) + "\nSYSTEM_START:\n  EXIT\n");
        EXPECT_EQ(d.errors, tc.error) << tc.declaration;
    }
    // The assignments go at SYSTEM_START, so a var with a list in a file other than the one
    // holding SYSTEM_START cannot be set; the error says to declare it global.
    Compiled elsewhere = compileFiles({{"a.zs", "SYSTEM_START:\n  EXIT\n"}, {"b.zs", "var int a[2] = {1, 2}\n"}});
    EXPECT_EQ(elsewhere.errors,
              "b.zs:1: the list of 'a' is set when the game starts, at SYSTEM_START, which is in another file: a var can only be seen in its own file, so declare it global\n");
}

// A constant may use constants declared later or in another file: C = 20, A = C + 1 = 21, B = A *
// 2 = 42.
TEST(StoryForms, ConstantsAreSeenWhateverTheFileOrder) {
    Compiled c = compileFiles({{"a.zs", "const B = A * 2\nSYSTEM_START:\n  n = B\n  EXIT\n"},
                               {"b.zs", "const A = C + 1\nconst C = 20\nglobal int n = 0\n"}});
    ASSERT_EQ(c.rc, 0) << c.errors;
    // n = B compiles to the plain constant 42.
    EXPECT_EQ(c.project.scripts[0].instructions[0].args[1].code, B(42));
}

}  // namespace

namespace {

// The compiler writes ztbin/ztnames.txt; the disassembler shows the names from it.
TEST(VariableNames, TheListingShowsTheNamesOfTheSideFile) {
    // The global gets number 1000 and the var 1001, and the side file lists them in that order
    // after its comment line.
    testsupport::TempDir src, out;
    src.write("main.zs", "global int score = 0\nvar str names[2] = {\"Aoi\", \"Bea\"}\nSYSTEM_START:\n  score += 1\n  EXIT\n");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(src.path, out.path, {}, errors), 0) << errors;
    EXPECT_EQ(testsupport::readFile(out.file("ztbin/ztnames.txt")),
              "# variable numbers and their names, for ztcom --disassemble and the engine's error reports\n"
              "1000 score\n1001 names\n");
    std::string listing;
    ASSERT_EQ(ztcom::disassemble(out.path, {}, listing, errors), 0) << errors;
    // The listing shows the side file's names in place of variable numbers, with the index kept.
    EXPECT_NE(listing.find("LET target=names[0] value=\"Aoi\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("LET target+=score value=1"), std::string::npos) << listing;
    // The variable table in the listing also carries the name.
    EXPECT_NE(listing.find("v1000  global int class 1 score"), std::string::npos) << listing;
}

// Each line is parsed on its own. A name is kept only for a number from 1000 to 65535 followed by
// exactly one word; a trailing carriage return is dropped, and a comment line is skipped.
TEST(VariableNames, LinesThatAreNotWholeAreSkipped) {
    const struct {
        const char* line;
        const char* name;                   // of number 1000 or 65535; empty: skipped
    } cases[] = {
        {"1000 score", "score"},
        {"65535 last", "last"},
        {"1000 crlf\r", "crlf"},
        {"999 system", ""},
        {"65536 beyond", ""},
        {"1000", ""},
        {"1000 ", ""},
        {"x1000 bad", ""},
        {"1000 two words", ""},
        {"# 1000 comment", ""},
        {"1000 unterminated", "unterminated"},   // the last line may end without '\n'
    };
    for (const auto& tc : cases) {
        std::string text = tc.line;
        std::vector<uint8_t> bytes(text.begin(), text.end());
        std::map<uint32_t, std::string> names;
        ztcom::parseNamesFile(bytes, names);
        // A single line gives at most one entry, so the first entry is the only one.
        std::string got = names.empty() ? "" : names.begin()->second;
        EXPECT_EQ(got, tc.name) << tc.line;
        EXPECT_LE(names.size(), 1u) << tc.line;
    }
}

}  // namespace

namespace {

// for, endfor, menu and endmenu start statements only where they stand as such: older scripts
// keep their variables of those names.
TEST(StoryForms, TheBlockWordsStayUsableAsNames) {
    // menu is an array, and for and endmenu are plain variables. Each line that uses them must
    // compile as an assignment, giving three 53s and then the EXIT.
    Compiled c = compile("var int menu[2] = 0\nvar int for = 0\nvar int endmenu = 0\nSYSTEM_START:\n"
                         "  menu[1] = for + endmenu\n  for = 1\n  for += menu[0]\n  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    EXPECT_EQ(shape(c.project.scripts[0]), "53 53 53 13");
}

}  // namespace
