// The command catalogue: the arguments of every command number (name, value type, range check,
// operator) and the lookups by name and id. The table is checked while compiling: row i has number
// i, ids ascend, names are unique lower camel case, string and raw arguments have no range check.
#include "script/catalogue.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace script {

namespace {

// ---- building blocks of the table

constexpr uint8_t INT = VALUE_INT;
// Short aliases keep each table row on one line. A STR row can never carry a range check, because
// firstUnsoundRow refuses a range check on any value type other than VALUE_INT.
constexpr uint8_t STR = VALUE_STRING;
// RAW is one of only two value types that may take an operator; firstUnsoundRow allows
// takesOperator only on INT and RAW rows. LET's target and CG_LAYER's rotation arguments are RAW
// rows with OP.
constexpr uint8_t RAW = VALUE_RAW;         // the handler evaluates the expression itself
// VALUE_NONE is the highest value type firstUnsoundRow accepts (valueType > VALUE_NONE breaks a
// row). So JUMP rows are the last kind a row may have, and they may carry neither a range check
// nor an operator.
constexpr uint8_t JUMP = VALUE_NONE;       // an instruction index the compiler writes; not evaluated
// Passed as the fifth parameter of arg(), after an explicit RANGE_NONE when the row has no range
// check. variableArgumentsAreSound refuses it on any argument listed in VARIABLE_ARGUMENTS.
constexpr bool OP = true;                  // takes =, +=, -=, *=, /=

// rangeCheck and takesOperator default to none and false, so most rows give only id, name and
// type. Being constexpr, it serves both the plain arrays and the consteval builders below.
constexpr CatalogueArg arg(uint8_t id, const char* name, uint8_t valueType, uint8_t rangeCheck = RANGE_NONE,
                           bool takesOperator = false) {
    return CatalogueArg{id, name, valueType, rangeCheck, takesOperator};
}

// std::array rather than a plain array, so consteval builders can return whole argument lists by
// value. command() reads both kinds through std::size and std::data.
template <size_t N> using Args = std::array<CatalogueArg, N>;

// Names "stem1".."stemN" for numbered runs of arguments (parameters of calls and tasks).
template <int COUNT> struct NumberedNames {
    // Each name holds the stem, at most three digits and the terminating null in 16 bytes. The
    // longest name built here, "default121", takes 11 of them.
    char text[COUNT][16];
};

// Builds COUNT names: the stem followed by i + 1 in decimal, without leading zeros. For example, i
// = 8 with stem "int" gives "int9", and i = 120 with stem "default" gives "default121".
template <int COUNT> consteval NumberedNames<COUNT> numberedNames(const char* stem) {
    // Value-initialised, so every byte past each terminator is zero. A consteval result must have
    // no uninitialised bytes.
    NumberedNames<COUNT> names{};
    // The names are numbered from 1, not 0, to match the ids-from-firstId runs that numberedArgs
    // builds on top of them.
    for (int i = 0; i < COUNT; i++) {
        // n is the write position inside the current name. It restarts at 0 for every name,
        // because each row begins with the same stem.
        int n = 0;
        for (const char* s = stem; *s; s++) names.text[i][n++] = *s;
        int number = i + 1;
        // The hundreds digit is written only from 100 on. Three digit positions cover every count
        // used here; the largest is 121.
        if (number >= 100) names.text[i][n++] = static_cast<char>('0' + number / 100);
        // The tens digit is taken modulo 10, so an inner zero survives: 105 gives '1', '0', '5'.
        // It is written from 10 on, so 9 stays one digit.
        if (number >= 10) names.text[i][n++] = static_cast<char>('0' + number / 10 % 10);
        names.text[i][n++] = static_cast<char>('0' + number % 10);
        // The null terminator makes each text[i] a C string that CatalogueArg::name can point at
        // directly.
        names.text[i][n] = '\0';
    }
    // Returned by value. The constexpr variables below give each result static storage, so the
    // name pointers stored in rows stay valid for the whole program.
    return names;
}

// COUNT arguments of one type with consecutive ids from firstId, named by the first COUNT of `names`
// (which must live in static storage: the rows point at them).
template <int COUNT, int SIZE>
consteval Args<COUNT> numberedArgs(int firstId, const NumberedNames<SIZE>& names, uint8_t valueType) {
    // Every row must find a name. numberedArgs<10>(4, INT_NAMES, INT) uses "int1".."int10" of the
    // 16 names, while asking for 17 of them fails the build.
    static_assert(COUNT <= SIZE);
    // Value-initialised, as consteval requires, before every slot is overwritten by the loop.
    Args<COUNT> rows{};
    // The ids run from firstId to firstId + COUNT - 1, each with the name of the same position.
    // SYSTEM_PARAM_SET's numberedArgs<121>(3, ...) gives ids 3..123 named default1..default121.
    for (int i = 0; i < COUNT; i++)
        rows[i] = arg(static_cast<uint8_t>(firstId + i), names.text[i], valueType);
    // The array is copied out by value; only the name pointers refer back to the static
    // NumberedNames.
    return rows;
}

// Concatenates argument lists in the order given; the fold (N + ...) sizes the result. The ids
// must still ascend across the parts, because firstUnsoundRow checks the whole row. In GOSUB the
// label is id 0, ints 1..16, reals 17..32 and strings 33..48, so definedArgCount is 49.
template <size_t... N> consteval Args<(N + ...)> join(const Args<N>&... parts) {
    // Sized to hold every part at once, so no part is truncated.
    Args<(N + ...)> all{};
    // k is the offset where the next part starts. The comma fold copies a part and then advances k
    // by that part's size, left to right, so the parts land in argument order.
    size_t k = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + k), k += N), ...);
    // A single std::array that command() can size with std::size like any plain array.
    return all;
}

// Turns individual arg() rows into a std::array, so fixed rows can be joined with numbered runs;
// sizeof...(A) gives its length. TASK_START uses it for its first four rows and its last three.
template <class... A> consteval Args<sizeof...(A)> rows(const A&... each) { return {each...}; }

// Shared by GOSUB, RETURN and TASK_START. Sixteen names cover the longest run (16 in GOSUB and
// RETURN); TASK_START takes only the first 10.
constexpr auto INT_NAMES = numberedNames<16>("int");
constexpr auto REAL_NAMES = numberedNames<16>("real");
constexpr auto STR_NAMES = numberedNames<16>("str");
// Exactly as many as SYSTEM_PARAM_SET's 121 rows, so numberedArgs<121>'s static_assert holds with
// nothing to spare.
constexpr auto DEFAULT_NAMES = numberedNames<121>("default");
// ARGS_CHECK's value1..value8 on ids 0..7. Every number that carries ARGS_CHECK shares this one
// array.
constexpr auto VALUE_NAMES = numberedNames<8>("value");

// ---- arguments per command, in command number order

// CG_LAYER (1): create a layer or layer set and set its properties.
constexpr CatalogueArg CG_LAYER_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
    arg(2, "visible", INT),
    arg(3, "opacity", INT, RANGE_0_256, OP),
    arg(4, "x", INT, RANGE_NONE, OP),
    arg(5, "y", INT, RANGE_NONE, OP),
    arg(6, "priority", INT, RANGE_NONE, OP),
    arg(7, "saturation", INT, RANGE_0_256, OP),
    arg(8, "tone", INT, RANGE_NONE, OP),
    arg(9, "width", INT),
    arg(10, "height", INT),
    arg(24, "texture", INT),
    arg(25, "gpuLayer", INT),
    arg(26, "gpuTarget", INT),
    arg(27, "renderNow", INT),
    arg(28, "xHundredths", INT, RANGE_NONE, OP),
    arg(29, "yHundredths", INT, RANGE_NONE, OP),
    arg(30, "scaleX", INT, RANGE_NONE, OP),
    arg(31, "scaleY", INT, RANGE_NONE, OP),
    arg(32, "rotation1", RAW, RANGE_NONE, OP),
    arg(33, "rotation2", RAW, RANGE_NONE, OP),
    arg(34, "rotation3", RAW, RANGE_NONE, OP),
    arg(35, "rotationCenterX", INT, RANGE_NONE, OP),
    arg(36, "rotationCenterY", INT, RANGE_NONE, OP),
    arg(37, "userValue3", INT, RANGE_NONE, OP),
    arg(38, "userValue4", INT, RANGE_NONE, OP),
    arg(39, "userValue5", INT, RANGE_NONE, OP),
    arg(40, "gpuSaturation", INT, RANGE_0_256, OP),
    arg(41, "gpuTone", INT, RANGE_NONE, OP),
    arg(42, "storedByte", INT),
    arg(43, "crossFadePartner", STR),
    arg(44, "crossFadeRatio", INT, RANGE_0_256, OP),
    arg(45, "reuseBuffer", INT, RANGE_0_1, OP),
    arg(46, "file", STR),
    arg(47, "shareWith", STR),
    arg(48, "alphaFrom", STR),
    arg(50, "maskProgress", INT, RANGE_0_256, OP),
    arg(51, "mask", STR),
    arg(52, "maskNumber", INT),
    arg(53, "maskSoftness", INT, RANGE_0_256),
    arg(54, "blendMode", INT, RANGE_0_18),
    arg(56, "userValue1", INT, RANGE_NONE, OP),
    arg(57, "userValue2", INT, RANGE_NONE, OP),
};

// CG_IMAGE_OP (2): one image operation, chosen by the first selector present (24..70).
constexpr CatalogueArg CG_IMAGE_OP_ARGS[] = {
    arg(0, "source", STR),
    arg(1, "destination", STR),
    arg(2, "destination2", STR),
    arg(3, "destination3", STR),
    arg(4, "sourceNumber", INT),
    arg(5, "destinationNumber", INT),
    arg(6, "destination2Number", INT),
    arg(7, "destination3Number", INT),
    arg(9, "value", RAW),
    arg(10, "value2", RAW),
    arg(11, "text", STR),
    arg(12, "x0", INT),
    arg(13, "y0", INT),
    arg(14, "x1", INT),
    arg(15, "y1", INT),
    arg(16, "width", INT),
    arg(17, "height", INT),
    arg(18, "x0Hundredths", INT),
    arg(19, "y0Hundredths", INT),
    arg(20, "x1Hundredths", INT),
    arg(21, "y1Hundredths", INT),
    arg(22, "widthHundredths", INT),
    arg(23, "heightHundredths", INT),
    arg(24, "scaleNearest", INT),
    arg(25, "scaleBilinear", INT),
    arg(26, "scaleBicubic", INT),
    arg(27, "scaleParallel", INT),
    arg(28, "scaleWeighted", INT),
    arg(29, "rotate", INT),
    arg(30, "rotateSmooth", INT),
    arg(31, "saturation", INT),
    arg(32, "tone", INT),
    arg(33, "sepia", INT),
    arg(34, "merge", INT),
    arg(35, "mergeOpacity", INT),
    arg(36, "mix", INT),
    arg(37, "noop", INT),
    arg(38, "keepDifferent", INT),
    arg(39, "keepEqual", INT),
    arg(40, "trimAlpha", INT),
    arg(41, "resizeCanvas", INT),
    arg(42, "brightness", INT),
    arg(43, "threshold", INT),
    arg(44, "flipVertical", INT),
    arg(45, "mirror", INT),
    arg(46, "mosaic", INT),
    arg(47, "blur", INT),
    arg(48, "blurHorizontal", INT),
    arg(49, "blurVertical", INT),
    arg(50, "boxBlur", INT),
    arg(51, "softShadow", INT),
    arg(52, "boxShadow", INT),
    arg(53, "scatter", INT),
    arg(54, "waveHorizontal", INT),
    arg(55, "waveVertical", INT),
    arg(56, "wave", INT),
    arg(57, "negative", INT),
    arg(58, "fill", INT),
    arg(59, "setAlpha", INT),
    arg(60, "fillAlpha", INT),
    arg(61, "alphaRamp", INT),
    arg(62, "swirl", INT),
    arg(63, "fontSlot", INT),
    arg(64, "drawText", INT),
    arg(65, "copyAll", INT),
    arg(66, "copy", INT),
    arg(67, "exchange", INT),
    arg(68, "exchangeAll", INT),
    arg(69, "gpuUpload", INT),
    arg(70, "gpuRender", INT),
};

// Object name and number, shared by CG_DELETE (3), CG_SEQUENCE_RELEASE (110).
constexpr CatalogueArg OBJECT_NAME_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
};

// CG_INFO (4): one property of a layer into the variable of argument 33.
constexpr CatalogueArg CG_INFO_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
    arg(2, "exists", INT),
    arg(3, "visible", INT),
    arg(4, "opacity", INT),
    arg(5, "x", INT),
    arg(6, "y", INT),
    arg(7, "priority", INT),
    arg(9, "maskProgress", INT),
    arg(10, "mask", INT),
    arg(11, "maskSoftness", INT),
    arg(12, "blendMode", INT),
    arg(13, "width", INT),
    arg(14, "height", INT),
    arg(15, "scaleX", INT),
    arg(16, "scaleY", INT),
    arg(17, "userValue3", INT),
    arg(18, "userValue4", INT),
    arg(19, "userValue5", INT),
    arg(20, "contentKind", INT),
    arg(21, "windowColor", INT),
    arg(22, "windowAlpha", INT),
    arg(23, "windowPixel", INT),
    arg(24, "imageColor", INT),
    arg(25, "alphaBounds", INT),
    arg(26, "userValue1", INT),
    arg(27, "userValue2", INT),
    arg(28, "findChild", INT),
    arg(29, "childCount", INT),
    arg(30, "childName", INT),
    arg(31, "childIsSet", INT),
    arg(32, "position", INT),
    arg(33, "result", INT),
    arg(34, "pointX", INT),
    arg(35, "pointY", INT),
};

// CLIPBOARD_SET (5): put a text on the clipboard.
constexpr CatalogueArg CLIPBOARD_SET_ARGS[] = {
    arg(0, "apply", INT),
    arg(1, "text", STR),
};

// CLIPBOARD_GET (6): the clipboard's text into a string variable.
constexpr CatalogueArg CLIPBOARD_GET_ARGS[] = {
    arg(0, "apply", INT),
    arg(1, "result", INT),
};

// CSV_READ (7): the fields of a comma-separated file into a string array.
constexpr CatalogueArg CSV_READ_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "array", INT),
};

// CSV_COUNT (8): the number of fields of a comma-separated file.
constexpr CatalogueArg CSV_COUNT_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "apply", INT),
    arg(2, "result", INT),
};

// MESSAGE_DIALOG (10): a message box with buttons, or a one-line input dialog.
constexpr CatalogueArg MESSAGE_DIALOG_ARGS[] = {
    arg(0, "caption", STR),
    arg(1, "text", STR),
    arg(9, "inputText", STR),
    arg(10, "inputResult", INT),
    arg(11, "result", INT),
    arg(13, "okCancel", INT),
    arg(14, "yesNo", INT),
    arg(15, "yesNoCancel", INT),
    arg(16, "input", INT),
    arg(17, "inputLimit", INT),
    arg(18, "defaultButton", INT, RANGE_1_3),
    arg(19, "icon", INT, RANGE_0_4),
    arg(20, "skip", INT),
};

// ELSE_IF (11): the next branch of an IF block.
constexpr CatalogueArg ELSE_IF_ARGS[] = {
    arg(0, "condition", RAW),
    arg(1, "nextBranch", JUMP),
};

// EMOTE_SET (12): drive the E-mote player of a layer.
constexpr CatalogueArg EMOTE_SET_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
    arg(2, "value1", INT),
    arg(3, "value2", INT),
    arg(4, "value3", INT),
    arg(5, "reals", INT),
    arg(6, "real1", INT),
    arg(7, "real2", INT),
    arg(8, "real3", INT),
    arg(9, "real4", INT),
    arg(10, "real5", INT),
    arg(11, "trigger", INT),
    arg(12, "label", STR),
    arg(13, "labelMode", INT),
    arg(14, "transitionTime", INT),
    arg(15, "names", INT),
    arg(16, "values", INT),
    arg(17, "pairCount", INT),
};

// EXIT (13): end the program, optionally starting it again.
constexpr CatalogueArg EXIT_ARGS[] = {
    arg(0, "restart", INT),
};

// SYSTEM_PARAM_SET (14): runtime defaults 1..121 from arguments 3..123.
constexpr auto SYSTEM_PARAM_SET_ARGS = numberedArgs<121>(3, DEFAULT_NAMES, INT);

// ARGS_CHECK (15, 66..68, 76, 88, 99, 101): fetch and check the arguments only.
constexpr auto ARGS_CHECK_ARGS = numberedArgs<8>(0, VALUE_NAMES, INT);

// FILE_OPERATION (20): cache preloads, image saving, folders, copies, deletes, shell opens.
constexpr CatalogueArg FILE_OPERATION_ARGS[] = {
    arg(0, "pathA", STR),
    arg(1, "pathB", STR),
    arg(2, "folder", STR),
    arg(3, "createFolder", INT),
    arg(4, "copy", INT),
    arg(5, "delete", INT),
    arg(6, "open", INT),
    arg(7, "openWait", INT),
    arg(8, "parameters", STR),
    arg(9, "quality", INT),
    arg(10, "cg", STR),
    arg(11, "cgNumber", INT),
    arg(12, "bmp", INT),
    arg(13, "png", INT),
    arg(14, "jpeg", INT),
    arg(15, "webp", INT),
    arg(16, "preloadImage", INT),
    arg(17, "preloadSound", INT),
};

// FILE_QUERY (21): existence, size or associated program of a file.
constexpr CatalogueArg FILE_QUERY_ARGS[] = {
    arg(0, "path", STR),
    arg(1, "resource", STR),
    arg(2, "image", STR),
    arg(3, "sound", STR),
    arg(4, "exists", INT),
    arg(5, "size", INT),
    arg(6, "program", INT),
    arg(7, "result", INT),
};

// FLASH_PLAY (22): remember, place and start a Flash movie.
constexpr CatalogueArg FLASH_PLAY_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "play", INT),
    arg(2, "x", INT, RANGE_NONE, OP),
    arg(3, "y", INT, RANGE_NONE, OP),
    arg(4, "width", INT, RANGE_NONE, OP),
    arg(5, "height", INT, RANGE_NONE, OP),
    arg(6, "userValue", INT),
};

// FLASH_INFO (24): one value of the Flash movie into the variable of argument 9.
constexpr CatalogueArg FLASH_INFO_ARGS[] = {
    arg(0, "playing", INT),
    arg(1, "movieValue", INT),
    arg(2, "x", INT),
    arg(3, "y", INT),
    arg(4, "width", INT),
    arg(5, "height", INT),
    arg(6, "frame", INT),
    arg(7, "userValue", INT),
    arg(8, "totalFrames", INT),
    arg(9, "result", INT),
};

// REAL_DECLARE (25), INT_DECLARE (50), STR_DECLARE (92): declare a variable with its dimensions.
constexpr CatalogueArg DECLARE_ARGS[] = {
    arg(0, "variable", RAW),
    arg(1, "value", RAW),
};

// FONT_SET (26): settings of a font slot.
constexpr CatalogueArg FONT_SET_ARGS[] = {
    arg(0, "slot", INT),
    arg(1, "face", INT),
    arg(2, "faceName", STR),
    arg(3, "antialias", INT),
    arg(4, "color", INT, RANGE_NONE, OP),
    arg(5, "gradientColor", INT, RANGE_NONE, OP),
    arg(6, "gradient", INT, RANGE_NONE, OP),
    arg(7, "orientation", INT, RANGE_NONE, OP),
    arg(8, "blendOver", INT, RANGE_NONE, OP),
    arg(9, "size", INT, RANGE_NONE, OP),
    arg(10, "glyphHeight", INT, RANGE_NONE, OP),
    arg(11, "bold", INT, RANGE_NONE, OP),
};

// FONT_INFO (27): one font value into the variable of argument 18.
constexpr CatalogueArg FONT_INFO_ARGS[] = {
    arg(0, "face", INT),
    arg(1, "faceName", INT),
    arg(2, "antialias", INT),
    arg(3, "color", INT),
    arg(4, "gradientColor", INT),
    arg(5, "gradient", INT),
    arg(6, "orientation", INT),
    arg(7, "blendOver", INT),
    arg(8, "size", INT),
    arg(9, "glyphHeight", INT),
    arg(10, "bold", INT),
    arg(11, "fontCount", INT),
    arg(12, "zero", INT),
    arg(13, "notJapanese", INT),
    arg(14, "textWidth", INT),
    arg(15, "textHeight", INT),
    arg(17, "text", STR),
    arg(18, "result", INT),
};

// FRAME_RATE_SET (28): frames per second and frame skipping. A rate below 1 would divide by zero
// in the frame pacing: it is refused (101010) and the rate stays.
constexpr CatalogueArg FRAME_RATE_SET_ARGS[] = {
    arg(0, "fps", INT, RANGE_POSITIVE),
    arg(1, "frameSkip", INT),
};

// GOTO (42): jump to a label (resolved at load time when constant).
constexpr CatalogueArg GOTO_ARGS[] = {
    arg(0, "label", RAW),
};

// GOSUB (43): call a subroutine with up to 16 integer, real and string parameters.
constexpr auto GOSUB_ARGS = join(rows(arg(0, "label", STR)), numberedArgs<16>(1, INT_NAMES, INT),
                                 numberedArgs<16>(17, REAL_NAMES, RAW), numberedArgs<16>(33, STR_NAMES, STR));

// IF (44): open an IF block.
constexpr CatalogueArg IF_ARGS[] = {
    arg(0, "condition", RAW),
    arg(1, "nextBranch", JUMP),
    arg(2, "endIf", JUMP),
};

// IF_EXIT (46), IF_REDO (47), BREAK (56), CONTINUE (57): how many blocks.
constexpr CatalogueArg LEVELS_ARGS[] = {
    arg(0, "levels", INT),
};

// INPUT_SWITCH_SET (49): keyboard, joystick and mouse on or off.
constexpr CatalogueArg INPUT_SWITCH_SET_ARGS[] = {
    arg(0, "keyboard", INT),
    arg(1, "joystick", INT),
    arg(2, "mouse", INT),
};

// LABEL_EXISTS (52): whether a label exists.
constexpr CatalogueArg LABEL_EXISTS_ARGS[] = {
    arg(0, "label", STR),
    arg(1, "result", INT),
    arg(2, "query", INT),
};

// LET (53): assignment; the target's operator is one of =, +=, -=, *=, /=, %=, &=, |=, ^=.
constexpr CatalogueArg LET_ARGS[] = {
    arg(0, "target", RAW, RANGE_NONE, OP),
    arg(1, "value", RAW),
};

// DATA_LOAD (54): one data block from a save file or memory slot into a variable or CG object.
constexpr CatalogueArg DATA_LOAD_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "slot", INT),
    arg(2, "block", INT, RANGE_1_1024),
    arg(3, "variable", INT),
    arg(4, "cg", STR),
    arg(5, "cgNumber", INT),
};

// LOOP (55): open a counted loop (-1 = endless).
constexpr CatalogueArg LOOP_ARGS[] = {
    arg(0, "count", RAW),
    arg(1, "endLoop", JUMP),
};

// MATH (60): a mathematical function of x and y into the variable of argument 0.
constexpr CatalogueArg MATH_ARGS[] = {
    arg(0, "result", INT),
    arg(1, "x", RAW),
    arg(2, "y", RAW),
    arg(3, "text", STR),
    arg(4, "sin", INT),
    arg(5, "asin", INT),
    arg(6, "sinh", INT),
    arg(7, "cos", INT),
    arg(8, "acos", INT),
    arg(9, "cosh", INT),
    arg(10, "tan", INT),
    arg(11, "atan", INT),
    arg(12, "atan2", INT),
    arg(13, "tanh", INT),
    arg(14, "value", INT),
    arg(15, "abs", INT),
    arg(16, "exp", INT),
    arg(17, "log", INT),
    arg(18, "log10", INT),
    arg(19, "pow", INT),
    arg(20, "random", INT),
    arg(21, "crc32", INT),
    arg(22, "calc", INT),
};

// VECTOR_OP (61): a position and scale pair from an integer and a real parameter array.
constexpr CatalogueArg VECTOR_OP_ARGS[] = {
    arg(0, "intParams", INT),
    arg(1, "realParams", INT),
};

// MENU_ITEM_SET (62): create or change a menu item.
constexpr CatalogueArg MENU_ITEM_SET_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "caption", STR),
    arg(2, "order", INT, RANGE_NONE, OP),
    arg(3, "visible", INT),
    arg(4, "enabled", INT),
    arg(5, "ticked", INT),
    arg(6, "commandId", INT),
};

// MENU_POPUP (63): show a menu at the cursor.
constexpr CatalogueArg MENU_POPUP_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "show", INT),
};

// A single name: MENU_ITEM_DELETE (64), SOUND_DELETE (90), TASK_END (96).
constexpr CatalogueArg NAME_ONLY_ARGS[] = {
    arg(0, "name", STR),
};

// MENU_ITEM_INFO (65): one property of a menu item into the variable of argument 0.
constexpr CatalogueArg MENU_ITEM_INFO_ARGS[] = {
    arg(0, "result", INT),
    arg(1, "name", STR),
    arg(2, "caption", INT),
    arg(3, "exists", INT),
    arg(4, "order", INT),
    arg(5, "visible", INT),
    arg(6, "enabled", INT),
    arg(7, "ticked", INT),
    arg(8, "commandId", INT),
};

// MOUSE_CURSOR_SET (69): cursor mode, automatic hiding, position and shape.
constexpr CatalogueArg MOUSE_CURSOR_SET_ARGS[] = {
    arg(0, "mode", INT, RANGE_0_2),
    arg(1, "hideDelay", INT),
    arg(2, "wakeOnMove", INT),
    arg(3, "wakeOnButton", INT),
    arg(4, "wakeOnWheel", INT),
    arg(5, "x", INT),
    arg(6, "y", INT),
    arg(7, "shape", INT),
    arg(8, "hotSpotX", INT),
    arg(9, "hotSpotY", INT),
    arg(10, "image", STR),
};

// MOVIE_PLAY (70): an overlay movie.
constexpr CatalogueArg MOVIE_PLAY_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "play", INT),
    arg(2, "x", INT, RANGE_NONE, OP),
    arg(3, "y", INT, RANGE_NONE, OP),
    arg(4, "width", INT, RANGE_NONE, OP),
    arg(5, "height", INT, RANGE_NONE, OP),
    arg(6, "volume", INT, RANGE_0_256),
};

// MOVIE_INFO (72): one value of the overlay movie into the variable of argument 7.
constexpr CatalogueArg MOVIE_INFO_ARGS[] = {
    arg(0, "playing", INT),
    arg(1, "x", INT),
    arg(2, "y", INT),
    arg(3, "width", INT),
    arg(4, "height", INT),
    arg(5, "volume", INT),
    arg(6, "mpegType", STR),
    arg(7, "result", INT),
};

// LAYER_MOVIE_PLAY (73): a Theora movie played into a layer.
constexpr CatalogueArg LAYER_MOVIE_PLAY_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
    arg(2, "file", STR),
    arg(4, "width", INT, RANGE_NONE, OP),
    arg(5, "height", INT, RANGE_NONE, OP),
};

// LAYER_MOVIE_INFO (75): one value of the layer movie into the variable of argument 5.
constexpr CatalogueArg LAYER_MOVIE_INFO_ARGS[] = {
    arg(0, "playing", INT),
    arg(1, "audioSample", INT),
    arg(2, "height", INT),
    arg(3, "volume", INT),
    arg(4, "mpegType", STR),
    arg(5, "result", INT),
};

// REGISTRY_READ (78): a registry value into a variable.
constexpr CatalogueArg REGISTRY_READ_ARGS[] = {
    arg(0, "key", STR),
    arg(1, "value", STR),
    arg(2, "result", INT),
};

// RETURN (79): return from a subroutine with up to 16 integer, real and string results.
constexpr auto RETURN_ARGS =
    join(numberedArgs<16>(0, INT_NAMES, INT), numberedArgs<16>(16, REAL_NAMES, RAW), numberedArgs<16>(32, STR_NAMES, STR));

// TEXT_END (81): end a text block; the handler keeps the descriptor's first bytes as a mark.
constexpr CatalogueArg TEXT_END_ARGS[] = {
    arg(0, "mark", RAW),
};

// DATA_SAVE (86): prepare a data block and write the prepared blocks to a file or memory slot.
constexpr CatalogueArg DATA_SAVE_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "slot", INT),
    arg(2, "block", INT, RANGE_1_1024),
    arg(3, "variable", INT),
    arg(4, "cg", STR),
    arg(5, "cgNumber", INT),
    arg(6, "intScope1", INT),
    arg(7, "intScope2", INT),
    arg(8, "intScope3", INT),
    arg(9, "intScope4", INT),
    arg(10, "realScope1", INT),
    arg(11, "realScope2", INT),
    arg(12, "realScope3", INT),
    arg(13, "realScope4", INT),
    arg(14, "strScope1", INT),
    arg(15, "strScope2", INT),
    arg(16, "strScope3", INT),
    arg(17, "strScope4", INT),
};

// SOUND_SET (89): create, load and control a sound object.
constexpr CatalogueArg SOUND_SET_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "enabled", INT),
    arg(2, "file", STR),
    arg(3, "play", INT),
    arg(4, "pause", INT),
    arg(5, "fade", INT),
    arg(6, "start", INT),
    arg(7, "loopStart", INT),
    arg(8, "loopEnd", INT),
    arg(9, "loopCount", INT),
    arg(10, "volume", INT, RANGE_0_256),
    arg(11, "pan", INT, RANGE_0_512),
    arg(12, "frequency", INT, RANGE_0_512),
    arg(13, "noop", INT),
};

// SOUND_INFO (91): one value of a sound object into the variable of argument 23.
constexpr CatalogueArg SOUND_INFO_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "loaded", INT),
    arg(2, "enabled", INT),
    arg(3, "playing", INT),
    arg(4, "paused", INT),
    arg(5, "volume", INT),
    arg(6, "pan", INT),
    arg(7, "frequency", INT),
    arg(8, "file", INT),
    arg(9, "sourceKind", INT),
    arg(10, "start", INT),
    arg(11, "loopStart", INT),
    arg(12, "loopEnd", INT),
    arg(13, "loopLimit", INT),
    arg(14, "passes", INT),
    arg(15, "position", INT),
    arg(16, "duration", INT),
    arg(17, "channels", INT),
    arg(18, "bits", INT),
    arg(19, "sampleRate", INT),
    arg(20, "level1", INT),
    arg(21, "level2", INT),
    arg(22, "dataForm", INT),
    arg(23, "result", INT),
};

// DISPLAY_STATE_SET (93): screen saver permission, background running, content size, game timers.
constexpr CatalogueArg DISPLAY_STATE_SET_ARGS[] = {
    arg(0, "screenSaver", INT),
    arg(1, "background", INT),
    arg(2, "width", INT),
    arg(3, "height", INT),
    arg(4, "timer1", INT),
    arg(5, "timer2", INT),
    arg(6, "timer3", INT),
    arg(7, "timer4", INT),
};

// SCRIPT_INFO (94): script list information into the variable of argument 5.
constexpr CatalogueArg SCRIPT_INFO_ARGS[] = {
    arg(0, "sourceName", INT),
    arg(1, "scriptCount", INT),
    arg(2, "listValue", INT),
    arg(3, "playerSupport", INT),
    arg(4, "index", INT),
    arg(5, "result", INT),
};

// TASK_START (95): start or change a task; real parameters take integer values.
constexpr auto TASK_START_ARGS = join(
    rows(arg(0, "name", STR), arg(1, "enabled", INT), arg(2, "running", INT), arg(3, "order", INT, RANGE_NONE, OP)),
    numberedArgs<10>(4, INT_NAMES, INT), numberedArgs<10>(14, REAL_NAMES, INT),
    rows(arg(34, "label", STR), arg(35, "state", STR), arg(37, "runNow", INT)));

// TASK_INFO (97): one value of a task into the variable of argument 1.
constexpr CatalogueArg TASK_INFO_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "result", INT),
    arg(2, "exists", INT),
    arg(3, "enabled", INT),
    arg(4, "running", INT),
    arg(5, "order", INT),
    arg(6, "sourceName", INT),
    arg(7, "script", INT),
    arg(8, "line", INT),
    arg(9, "baseSourceName", INT),
    arg(10, "baseScript", INT),
    arg(11, "baseLine", INT),
    arg(12, "textMark", INT),
    arg(13, "textMarkLength", INT),
    arg(16, "ifDepth", INT),
    arg(17, "callDepth", INT),
    arg(18, "loopDepth", INT),
    arg(19, "state", INT),
};

// TEXT_LINES_READ (98): the lines of a text file into a string array.
constexpr CatalogueArg TEXT_LINES_READ_ARGS[] = {
    arg(0, "file", STR),
    arg(1, "array", INT),
    arg(2, "resetText", INT),
};

// TRAY_ICON (100): the notification-area icon and its menu.
constexpr CatalogueArg TRAY_ICON_ARGS[] = {
    arg(0, "show", INT),
    arg(1, "tip", STR),
    arg(2, "icon", STR),
    arg(3, "menu", STR),
};

// VAR_OPERATE (102): text parts, case and width conversions, array resizing, resets, conversions.
constexpr CatalogueArg VAR_OPERATE_ARGS[] = {
    arg(0, "source", INT),
    arg(1, "destination", INT),
    arg(2, "cut", INT),
    arg(3, "part", INT),
    arg(4, "start", INT),
    arg(5, "count", INT),
    arg(6, "upper", INT),
    arg(7, "upperMultibyte", INT),
    arg(8, "lower", INT),
    arg(9, "lowerMultibyte", INT),
    arg(10, "fullWidth", INT),
    arg(11, "halfWidth", INT),
    arg(13, "resize", INT, RANGE_NONE, OP),
    arg(14, "insert", INT),
    arg(15, "remove", INT),
    arg(16, "reset", INT),
    arg(17, "intClass1", INT),
    arg(18, "intClass2", INT),
    arg(19, "intClass3", INT),
    arg(20, "intClass4", INT),
    arg(21, "realClass1", INT),
    arg(22, "realClass2", INT),
    arg(23, "realClass3", INT),
    arg(24, "realClass4", INT),
    arg(25, "strClass1", INT),
    arg(26, "strClass2", INT),
    arg(27, "strClass3", INT),
    arg(28, "strClass4", INT),
};

// VAR_INFO (103): type, dimensions, text length or a search result into the variable of argument 1.
constexpr CatalogueArg VAR_INFO_ARGS[] = {
    arg(0, "variable", INT),
    arg(1, "result", INT),
    arg(2, "type", INT),
    arg(3, "charWidth", INT),
    arg(4, "dimCount", INT),
    arg(5, "dim1", INT),
    arg(6, "dim2", INT),
    arg(7, "dim3", INT),
    arg(8, "dim4", INT),
    arg(9, "dim5", INT),
    arg(10, "dim6", INT),
    arg(11, "dim7", INT),
    arg(12, "length", INT),
    arg(14, "find", INT),
    arg(17, "findInt", INT),
    arg(18, "findReal", RAW),
    arg(19, "findText", STR),
    arg(20, "findFrom", INT),
};

// WAIT (104): wait frames or milliseconds.
constexpr CatalogueArg WAIT_ARGS[] = {
    arg(0, "frames", INT),
    arg(1, "ms", INT),
};

// WINDOW_SET (105): create, move, size, show and configure a window.
constexpr CatalogueArg WINDOW_SET_ARGS[] = {
    arg(0, "window", INT, RANGE_0_3),
    arg(1, "title", STR),
    arg(2, "alpha", INT),
    arg(3, "show", INT),
    arg(4, "x", INT),
    arg(5, "y", INT),
    arg(6, "zOrder", INT, RANGE_0_3),
    arg(7, "width", INT),
    arg(8, "height", INT),
    arg(9, "fitWidth", INT),
    arg(10, "fitHeight", INT),
    arg(11, "foreground", INT),
    arg(12, "noMaximizeBox", INT),
    arg(13, "displaySetting", INT),
    arg(14, "minimize", INT, RANGE_0_2),
    arg(15, "toggleMaximize", INT),
    arg(16, "maximizable", INT),
    arg(17, "minimizable", INT),
    arg(18, "closeMode", INT),
    arg(19, "flashCount", INT),
    arg(20, "flashInterval", INT),
    arg(21, "layerSet", STR),
    arg(22, "menu", STR),
    arg(23, "shape", STR),
    arg(24, "dragMap", STR),
    arg(25, "resizable", INT),
};

// WINDOW_HIDE (106): hide a window other than window 0.
constexpr CatalogueArg WINDOW_HIDE_ARGS[] = {
    arg(0, "window", INT, RANGE_0_3),
};

// WINDOW_INFO (107): one value of a window into the variable of argument 1.
constexpr CatalogueArg WINDOW_INFO_ARGS[] = {
    arg(0, "window", INT, RANGE_0_3),
    arg(1, "result", INT),
    arg(2, "exists", INT),
    arg(3, "alpha", INT),
    arg(4, "shown", INT),
    arg(5, "state", INT),
    arg(6, "title", INT),
    arg(7, "x", INT),
    arg(8, "y", INT),
    arg(10, "width", INT),
    arg(11, "height", INT),
    arg(12, "clientWidth", INT),
    arg(13, "clientHeight", INT),
    arg(14, "windowCount", INT),
    arg(15, "displayFlag1", INT),
    arg(16, "displayFlag2", INT),
    arg(17, "minimized", INT),
};

// TEXT (108): a literal text line of a script, appended to the text record.
constexpr CatalogueArg TEXT_ARGS[] = {
    arg(0, "text", RAW),
};

// CG_SEQUENCE_SET (109): load an image sequence into a layer and show a frame.
constexpr CatalogueArg CG_SEQUENCE_SET_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
    arg(2, "file", STR),
    arg(3, "frame", INT),
};

// CG_SEQUENCE_INFO (111): frame count or a header value into the variable of argument 2.
constexpr CatalogueArg CG_SEQUENCE_INFO_ARGS[] = {
    arg(0, "name", STR),
    arg(1, "number", INT),
    arg(2, "result", INT),
    arg(3, "frameCount", INT),
    arg(4, "valueA", INT),
    arg(5, "valueB", INT),
    arg(6, "valueC", INT),
};

// TEXT_PRINT (112): append a value to the text record (evaluated by its expression type).
constexpr CatalogueArg TEXT_PRINT_ARGS[] = {
    arg(0, "value", RAW),
};

// SYSTEM_CALL (116): numbered development and system functions.
constexpr CatalogueArg SYSTEM_CALL_ARGS[] = {
    arg(0, "function", INT),
    arg(1, "result", INT),
    arg(2, "p2", INT),
    arg(3, "p3", INT),
    arg(4, "p4", INT),
    arg(5, "reference", INT),
    arg(6, "s1", STR),
    arg(7, "s2", STR),
    arg(8, "s3", STR),
};

// ---- rows

// `what` says what the command does and `example` shows it in the script language (declaration lines
// may come first); the reference page docs/commands.md prints both, and a test compiles every example.
template <class T>
consteval CatalogueCommand command(uint8_t number, const char* name, const T& args, const char* what, const char* example) {
    // std::size works for plain arrays and for the std::array results of join and numberedArgs
    // alike. It gives the number of rows, not the highest id.
    size_t count = std::size(args);
    // definedArgCount is taken as the last row's id + 1, which is the highest id only because rows
    // are sorted by id, as firstUnsoundRow checks. CG_LAYER has 43 rows but a last id of 57, so
    // its definedArgCount is 58; SYSTEM_PARAM_SET ends at id 123, giving 124.
    return CatalogueCommand{number, name, std::data(args), static_cast<uint8_t>(count),
                            static_cast<uint8_t>(std::data(args)[count - 1].id + 1), what, example};
}

// An empty tag type stands for "no arguments", because a plain array of zero length cannot be
// declared for argument-less commands.
struct NoArgs {};
// One shared constant is passed by every row without arguments, to select the overload below.
constexpr NoArgs NO_ARGS;

// With NO_ARGS, both this and the template match exactly. Overload resolution then prefers the
// non-template, so NoArgs never reaches the template's std::size and std::data.
consteval CatalogueCommand command(uint8_t number, const char* name, NoArgs, const char* what, const char* example) {
    // args is null and both counts are 0. firstUnsoundRow requires definedArgCount 0 whenever
    // argCount is 0, and the lookups below never read args when argCount is 0.
    return CatalogueCommand{number, name, nullptr, 0, 0, what, example};
}

// A number without a command: the default handler reports 900050 when it runs.
consteval CatalogueCommand unassigned(uint8_t number) { return command(number, "", NO_ARGS, "", ""); }

}  // namespace

// The catalogue is constexpr so the static_asserts below can read it while building; it is
// declared extern in the header, so other files share this one definition. The row at index n
// describes command number n, which firstUnsoundRow checks row by row; unassigned numbers keep
// their place with an empty name.
constexpr CatalogueCommand COMMAND_CATALOGUE[COMMAND_COUNT] = {
    command(0, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(1, "CG_LAYER", CG_LAYER_ARGS,
            "Creates the layer (or layer set) `name` when it does not exist and sets the properties given: "
            "image `file`, position, opacity, priority, saturation and tone, scale, rotation, mask and blend "
            "mode. Properties not given keep their values; `x+=10` moves by an amount.",
            "CG_LAYER name=\"bg\" file=\"bg/sky\" visible=1 x=0 y=0 priority=10"),
    command(2, "CG_IMAGE_OP", CG_IMAGE_OP_ARGS,
            "Runs one operation on layer images: the first selector given (`scaleNearest` .. `gpuRender`) "
            "chooses it, and `source`, `destination`, the rectangle and `value` feed it. "
            "docs/image-operations.md describes each operation.",
            "CG_IMAGE_OP source=\"bg\" destination=\"bg\" value=-64 brightness"),
    command(3, "CG_DELETE", OBJECT_NAME_ARGS,
            "Deletes the layer `name` together with the layers below it in the layer tree.",
            "CG_DELETE name=\"bg\""),
    command(4, "CG_INFO", CG_INFO_ARGS,
            "Reads one property of the layer `name` (the first selector given) into the variable of `result`;"
            " a missing layer reads 0 (`exists` tells).",
            "var int w = 0\nCG_INFO name=\"bg\" width result=w"),
    command(5, "CLIPBOARD_SET", CLIPBOARD_SET_ARGS,
            "Puts `text` on the clipboard when `apply` is given.",
            "CLIPBOARD_SET text=\"copied\" apply"),
    command(6, "CLIPBOARD_GET", CLIPBOARD_GET_ARGS,
            "Copies the clipboard's text into the string variable of `result` when `apply` is given.",
            "var str pasted = \"\"\nCLIPBOARD_GET apply result=pasted"),
    command(7, "CSV_READ", CSV_READ_ARGS,
            "Reads the comma-separated fields of `file` into the string array of `array`, in file order.",
            "var str fields[64] = \"\"\nCSV_READ file=\"data/names.csv\" array=fields[]"),
    command(8, "CSV_COUNT", CSV_COUNT_ARGS,
            "Counts the fields of the comma-separated `file` into the variable of `result` when `apply` is "
            "given (size the array for `CSV_READ` with it).",
            "var int count = 0\nCSV_COUNT file=\"data/names.csv\" apply result=count"),
    command(9, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(10, "MESSAGE_DIALOG", MESSAGE_DIALOG_ARGS,
            "Shows a message box with `caption` and `text` and OK, OK/Cancel (`okCancel`), Yes/No (`yesNo`) "
            "or Yes/No/Cancel (`yesNoCancel`) buttons, or a one-line input dialog (`input`); the button "
            "pressed goes into `result`, the typed text into `inputResult`.",
            "var int answer = 0\nMESSAGE_DIALOG caption=\"Quit\" text=\"End the game?\" yesNo result=answer"),
    command(11, "ELSE_IF", ELSE_IF_ARGS,
            "The next branch of an `if` block, taken when the branches before it were not and its condition "
            "holds. Written `elseif condition`, never as a command.",
            "var int hp = 5\nif hp <= 0\n    hp = 100\nelseif hp < 10\n    hp += 10\nendif"),
    command(12, "EMOTE_SET", EMOTE_SET_ARGS,
            "Drives the motion-character player of the layer `name`: values, a timeline `label`, transition "
            "time and name/value parameter pairs.",
            "EMOTE_SET name=\"aoi\" label=\"smile\" labelMode=1 transitionTime=300"),
    command(13, "EXIT", EXIT_ARGS,
            "Ends the program after the current frame; `restart` starts it again.",
            "EXIT restart=0"),
    command(14, "SYSTEM_PARAM_SET", SYSTEM_PARAM_SET_ARGS,
            "Sets runtime defaults 1..121 (`default1` .. `default121`; the low byte of each value is kept).",
            "SYSTEM_PARAM_SET default5=1"),
    command(15, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    unassigned(16),
    unassigned(17),
    unassigned(18),
    unassigned(19),
    command(20, "FILE_OPERATION", FILE_OPERATION_ARGS,
            "File chores, chosen by a selector: preload an image or a sound into the cache, save layer `cg` "
            "as BMP, PNG, JPEG or WebP, create a folder, copy or delete a file, or open a file with its "
            "program.",
            "FILE_OPERATION folder=\"shots\" createFolder"),
    command(21, "FILE_QUERY", FILE_QUERY_ARGS,
            "Whether a file exists (`exists`), its size (`size`) or the program that opens it (`program`), "
            "into the variable of `result`. `path` names a file on disk; `resource`, `image` and `sound` name"
            " game files, searched like the engine's own.",
            "var int found = 0\nFILE_QUERY resource=\"bg/sky.png\" exists result=found"),
    command(22, "FLASH_PLAY", FLASH_PLAY_ARGS,
            "Remembers, places and starts a Flash movie in the main window.",
            "FLASH_PLAY file=\"intro.swf\" play x=0 y=0"),
    command(23, "FLASH_STOP", NO_ARGS,
            "Stops the Flash movie.",
            "FLASH_STOP"),
    command(24, "FLASH_INFO", FLASH_INFO_ARGS,
            "One value of the Flash movie (the first selector given) into the variable of `result`.",
            "var int state = 0\nFLASH_INFO playing result=state"),
    command(25, "REAL_DECLARE", DECLARE_ARGS,
            "Declares a real variable again at run time with new array sizes (written in place of indexes); "
            "every element becomes `value`.",
            "var real speeds[4] = 0.0\nREAL_DECLARE variable=speeds[8] value=1.5"),
    command(26, "FONT_SET", FONT_SET_ARGS,
            "Changes the font `slot`: face, colour and gradient, orientation, size, glyph height, bold and "
            "antialiasing. Colour and size are clamped (a size above 256 is kept as 256).",
            "FONT_SET slot=0 size=24 color=0xFFFFFF bold=1"),
    command(27, "FONT_INFO", FONT_INFO_ARGS,
            "One font value (the first selector given) into the variable of `result`; `textWidth` and "
            "`textHeight` measure `text`.",
            "var int w = 0\nFONT_INFO textWidth text=\"Hello\" result=w"),
    command(28, "FRAME_RATE_SET", FRAME_RATE_SET_ARGS,
            "Sets the frames per second (at least 1: a smaller `fps` is refused with error 101010 and the "
            "rate stays) and frame skipping.",
            "FRAME_RATE_SET fps=60 frameSkip=0"),
    unassigned(29),
    unassigned(30),
    unassigned(31),
    unassigned(32),
    unassigned(33),
    unassigned(34),
    unassigned(35),
    unassigned(36),
    unassigned(37),
    unassigned(38),
    unassigned(39),
    unassigned(40),
    unassigned(41),
    command(42, "GOTO", GOTO_ARGS,
            "Goes on at a label. Written `goto LABEL`, or `goto (text)` for a label name computed at run "
            "time; a written label must exist.",
            "goto ENDING\nENDING:"),
    command(43, "GOSUB", GOSUB_ARGS,
            "Calls a subroutine with up to 16 integer, real and text parameters; `return` comes back. Written"
            " `call LABEL(values…)`, never as a command.",
            "call greet(3, \"Aoi\")\ngreet:\n    return"),
    command(44, "IF", IF_ARGS,
            "Opens an `if` block: the body runs when the condition is nonzero. Written `if condition` … "
            "`endif`, never as a command.",
            "var int hp = 0\nif hp <= 0\n    hp = 100\nendif"),
    command(45, "ELSE", NO_ARGS,
            "Ends a branch of an `if` block (goes on after `endif`); the branch after it runs when no branch "
            "before it did. Written `else`.",
            "var int hp = 0\nif hp > 0\n    hp -= 1\nelse\n    hp = 100\nendif"),
    command(46, "IF_EXIT", LEVELS_ARGS,
            "Leaves `levels` enclosing `if` blocks at once (default 1) and goes on after the `endif` of the "
            "outermost one; more levels than are open stop the script with error 101300.",
            "var int hp = 0\nif hp == 0\n    IF_EXIT levels=1\n    hp = 1\nendif"),
    command(47, "IF_REDO", LEVELS_ARGS,
            "Goes back to the `if` of the `levels`-th enclosing block (default 1), which tests its condition "
            "again: a loop made of an `if` block.",
            "var int n = 0\nif n < 3\n    n += 1\n    IF_REDO levels=1\nendif"),
    command(48, "END_IF", NO_ARGS,
            "Closes an `if` block. Written `endif`.",
            "var int hp = 0\nif hp == 0\n    hp = 1\nendif"),
    command(49, "INPUT_SWITCH_SET", INPUT_SWITCH_SET_ARGS,
            "Turns keyboard, joystick and mouse input on (1) or off (0); what is not given stays.",
            "INPUT_SWITCH_SET keyboard=1 joystick=0 mouse=1"),
    command(50, "INT_DECLARE", DECLARE_ARGS,
            "Declares an integer variable again at run time with new array sizes (written in place of "
            "indexes); every element becomes `value`.",
            "var int scores[10] = 0\nINT_DECLARE variable=scores[20] value=0"),
    command(51, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(52, "LABEL_EXISTS", LABEL_EXISTS_ARGS,
            "With `query` given, stores 1 into the variable of `result` when a label named `label` exists in "
            "the project, else 0.",
            "var int has = 0\nLABEL_EXISTS label=\"CHAPTER_2\" query result=has"),
    command(53, "LET", LET_ARGS,
            "Assignment: `variable = value`, also `+=`, `-=`, `*=`, `/=`, `%=`, `&=`, `|=`, `^=`. Usually "
            "written as an assignment rather than as the command.",
            "var int score = 0\nscore += 10"),
    command(54, "DATA_LOAD", DATA_LOAD_ARGS,
            "Loads one data block of a save file (`file`) or memory `slot` into a variable or the layer `cg`;"
            " docs/saves.md describes the files.",
            "var int flags[64] = 0\nDATA_LOAD file=\"save/slot1.dat\" block=1 variable=flags[]"),
    command(55, "LOOP", LOOP_ARGS,
            "Opens a loop that runs its body `count` times (computed once when the loop starts; 0 skips the "
            "body, -1 or no count repeats until `break`). Written `loop count` … `endloop`.",
            "loop 3\n    WAIT frames=1\nendloop"),
    command(56, "BREAK", LEVELS_ARGS,
            "Leaves `levels` loops (default 1). Written `break` or `break 2`.",
            "loop\n    break 1\nendloop"),
    command(57, "CONTINUE", LEVELS_ARGS,
            "Starts the next pass of the `levels`-th enclosing loop (default 1). Written `continue`.",
            "var int i = 0\nloop 5\n    i += 1\n    if i == 2\n        continue 1\n    endif\nendloop"),
    command(58, "END_LOOP", NO_ARGS,
            "Closes a loop: back to its start while passes remain. Written `endloop`.",
            "loop 2\n    WAIT frames=1\nendloop"),
    unassigned(59),
    command(60, "MATH", MATH_ARGS,
            "A function of `x` and `y` (or of `text`) into the variable of `result`; the first operation "
            "given decides (see \"MATH operations\" below). `random` draws from `x` to `y` with both bounds "
            "included.",
            "var int roll = 0\nMATH random x=1 y=6 result=roll"),
    command(61, "VECTOR_OP", VECTOR_OP_ARGS,
            "Computes a position and a scale pair from the integer parameter array `intParams` and the real "
            "parameter array `realParams`; the results (x, y and the two scales) go to elements 31..34 of the real array.",
            "var int ip[40] = 0\nvar real rp[16] = 0.0\nVECTOR_OP intParams=ip[] realParams=rp[]"),
    command(62, "MENU_ITEM_SET", MENU_ITEM_SET_ARGS,
            "Creates or changes a window-menu item: caption, order, visible, enabled, ticked, and the "
            "`commandId` that choosing it puts into `$menuCommand`.",
            "MENU_ITEM_SET name=\"file/save\" caption=\"Save\" commandId=10"),
    command(63, "MENU_POPUP", MENU_POPUP_ARGS,
            "With `show` given, shows the menu `name` as a pop-up at the cursor.",
            "MENU_POPUP name=\"context\" show"),
    command(64, "MENU_ITEM_DELETE", NAME_ONLY_ARGS,
            "Deletes the menu item `name` and the items below it.",
            "MENU_ITEM_DELETE name=\"file/save\""),
    command(65, "MENU_ITEM_INFO", MENU_ITEM_INFO_ARGS,
            "One property of the menu item `name` (the first selector given) into the variable of `result`.",
            "var int on = 0\nMENU_ITEM_INFO name=\"file/save\" enabled result=on"),
    command(66, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(67, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(68, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(69, "MOUSE_CURSOR_SET", MOUSE_CURSOR_SET_ARGS,
            "Cursor `mode` (0..2), hiding after `hideDelay` milliseconds without use and what wakes it, its "
            "position, and its `shape` or `image`.",
            "MOUSE_CURSOR_SET mode=1 hideDelay=3000"),
    command(70, "MOVIE_PLAY", MOVIE_PLAY_ARGS,
            "Plays an overlay movie over the window at a position and size, with a `volume` of 0..256.",
            "MOVIE_PLAY file=\"movie/op.mpg\" play volume=200"),
    command(71, "MOVIE_STOP", NO_ARGS,
            "Stops the overlay movie.",
            "MOVIE_STOP"),
    command(72, "MOVIE_INFO", MOVIE_INFO_ARGS,
            "One value of the overlay movie (the first selector given) into the variable of `result`.",
            "var int state = 0\nMOVIE_INFO playing result=state"),
    command(73, "LAYER_MOVIE_PLAY", LAYER_MOVIE_PLAY_ARGS,
            "Plays a movie `file` into the layer `name`, scaled to `width` × `height`.",
            "LAYER_MOVIE_PLAY name=\"screen\" file=\"movie/rain.ogv\""),
    command(74, "LAYER_MOVIE_STOP", NO_ARGS,
            "Stops the layer movie.",
            "LAYER_MOVIE_STOP"),
    command(75, "LAYER_MOVIE_INFO", LAYER_MOVIE_INFO_ARGS,
            "One value of the layer movie (the first selector given) into the variable of `result`.",
            "var int state = 0\nLAYER_MOVIE_INFO playing result=state"),
    command(76, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(77, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(78, "REGISTRY_READ", REGISTRY_READ_ARGS,
            "Reads the setting `value` of `key` from the system's settings store into the variable of "
            "`result`.",
            "var str path = \"\"\nREGISTRY_READ key=\"Software/Game\" value=\"Path\" result=path"),
    command(79, "RETURN", RETURN_ARGS,
            "Returns from a subroutine with up to 16 integer, real and text results (`$resultInt[k]` … for "
            "the caller); with no call open it ends the task. Written `return values…`.",
            "call twice(4)\ntwice:\n    return $paramInt[1] * 2"),
    command(80, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(81, "TEXT_END", TEXT_END_ARGS,
            "Ends a text block of the text record (the game's message window shows the finished block) and "
            "ends the task's turn; the first bytes of `mark` become the task's text mark (`TASK_INFO "
            "textMark`).",
            "> Good morning.\nTEXT_END mark=\"morning\""),
    command(82, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(83, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    command(84, "NOP", NO_ARGS,
            "Does nothing (several numbers carry it).",
            "NOP"),
    unassigned(85),
    command(86, "DATA_SAVE", DATA_SAVE_ARGS,
            "Prepares a data block (a `variable`, the layer `cg`, or the variables of the scopes and classes "
            "chosen by `intScope1` .. `strScope4`) and writes the prepared blocks to a save `file` or memory "
            "`slot`; docs/saves.md describes the files.",
            "var int flags[64] = 0\nDATA_SAVE file=\"save/slot1.dat\" block=1 variable=flags[]"),
    command(87, "DATA_BLOCKS_CLEAR", NO_ARGS,
            "Drops the data blocks prepared by `DATA_SAVE` and not yet written.",
            "DATA_BLOCKS_CLEAR"),
    command(88, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(89, "SOUND_SET", SOUND_SET_ARGS,
            "Creates the sound object `name` and loads, plays, pauses, fades, loops and mixes it (`volume` "
            "0..256, `pan` and `frequency` 0..512).",
            "SOUND_SET name=\"bgm\" file=\"bgm/theme\" play loopCount=-1 volume=200"),
    command(90, "SOUND_DELETE", NAME_ONLY_ARGS,
            "Stops and deletes the sound object `name`.",
            "SOUND_DELETE name=\"bgm\""),
    command(91, "SOUND_INFO", SOUND_INFO_ARGS,
            "One value of the sound object `name` (the first selector given) into the variable of `result`.",
            "var int on = 0\nSOUND_INFO name=\"bgm\" playing result=on"),
    command(92, "STR_DECLARE", DECLARE_ARGS,
            "Declares a text variable again at run time with new array sizes (written in place of indexes); "
            "every element becomes `value`.",
            "var str names[3] = \"\"\nSTR_DECLARE variable=names[5] value=\"?\""),
    command(93, "DISPLAY_STATE_SET", DISPLAY_STATE_SET_ARGS,
            "Allows the screen saver, keeps running in the background, sets the content size and starts or "
            "stops game timers 1..4.",
            "DISPLAY_STATE_SET background=1"),
    command(94, "SCRIPT_INFO", SCRIPT_INFO_ARGS,
            "Script list information into the variable of `result`: the number of scripts, or the source "
            "name, list value (CRC-32 of the source) of the script `index`.",
            "var int count = 0\nSCRIPT_INFO scriptCount result=count"),
    command(95, "TASK_START", TASK_START_ARGS,
            "Starts the task `name` at `label` with up to 10 integer, real and text parameters (`$taskInt[k]`"
            " …), or changes an existing task's `enabled`, `running` and `order`; `state` restores a state "
            "text saved by `TASK_INFO state`; `runNow` runs it in this pass.",
            "TASK_START name=\"clock\" label=\"CLOCK\" int1=3 runNow\nCLOCK:\n    WAIT frames=60"),
    command(96, "TASK_END", NAME_ONLY_ARGS,
            "Ends the task `name` and the tasks below it.",
            "TASK_END name=\"clock\""),
    command(97, "TASK_INFO", TASK_INFO_ARGS,
            "One value of the task `name` (the current task when no name is given) into the variable of "
            "`result`: the selectors are in \"TASK_INFO selectors\" below.",
            "var int line = 0\nTASK_INFO name=\"clock\" line result=line"),
    command(98, "TEXT_LINES_READ", TEXT_LINES_READ_ARGS,
            "Reads the lines of the text `file` into the string array of `array`.",
            "var str lines[100] = \"\"\nTEXT_LINES_READ file=\"data/story.txt\" array=lines[]"),
    command(99, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(100, "TRAY_ICON", TRAY_ICON_ARGS,
            "Shows or hides the notification-area icon with its tip, icon image and menu.",
            "TRAY_ICON show=1 tip=\"Game\""),
    command(101, "ARGS_CHECK", ARGS_CHECK_ARGS,
            "Evaluates and range-checks its arguments and does nothing else: the numbers that carry it have "
            "no effect of their own.",
            "ARGS_CHECK value1=1"),
    command(102, "VAR_OPERATE", VAR_OPERATE_ARGS,
            "Works on the variable of `source` and writes to `destination` (else back to the source): parts "
            "of a text, case and width conversions, array resizing, inserting and removing, resets to the "
            "declared values, and conversion between text and numbers (see \"VAR_OPERATE operations\" below).",
            "var str name = \"aoi\"\nVAR_OPERATE source=name upper"),
    command(103, "VAR_INFO", VAR_INFO_ARGS,
            "Type, dimensions, text length or the index of a found element of the variable of `variable`, "
            "into the variable of `result`.",
            "var str name = \"Aoi\"\nvar int n = 0\nVAR_INFO variable=name length result=n"),
    command(104, "WAIT", WAIT_ARGS,
            "Waits `frames` frames or `ms` milliseconds before this task goes on; other tasks run meanwhile. "
            "A loop that never waits keeps the frame from ending.",
            "WAIT frames=30"),
    command(105, "WINDOW_SET", WINDOW_SET_ARGS,
            "Creates, moves, sizes, shows and configures window 0..3: title, alpha, z-order, maximise and "
            "minimise, close behaviour, menu, shape and drag map.",
            "WINDOW_SET window=0 title=\"My game\" show=1"),
    command(106, "WINDOW_HIDE", WINDOW_HIDE_ARGS,
            "Hides window 1..3 (window 0 stays).",
            "WINDOW_HIDE window=1"),
    command(107, "WINDOW_INFO", WINDOW_INFO_ARGS,
            "One value of a window (the first selector given) into the variable of `result`.",
            "var int w = 0\nWINDOW_INFO window=0 clientWidth result=w"),
    command(108, "TEXT", TEXT_ARGS,
            "Appends a literal text to the text record exactly as written, without a line break. Written as a"
            " text line: `> text`.",
            "> It was raining."),
    command(109, "CG_SEQUENCE_SET", CG_SEQUENCE_SET_ARGS,
            "Loads an image sequence `file` into the layer `name` and shows `frame`.",
            "CG_SEQUENCE_SET name=\"anim\" file=\"anim/run\" frame=0"),
    command(110, "CG_SEQUENCE_RELEASE", OBJECT_NAME_ARGS,
            "Releases the image sequence of the layer `name`.",
            "CG_SEQUENCE_RELEASE name=\"anim\""),
    command(111, "CG_SEQUENCE_INFO", CG_SEQUENCE_INFO_ARGS,
            "The frame count or a header value of the layer's image sequence into the variable of `result`.",
            "var int frames = 0\nCG_SEQUENCE_INFO name=\"anim\" frameCount result=frames"),
    command(112, "TEXT_PRINT", TEXT_PRINT_ARGS,
            "Appends `value` to the text record: a number in decimal (a real with six decimals), a text as it"
            " is.",
            "var int score = 3\nTEXT_PRINT value=score"),
    unassigned(113),
    unassigned(114),
    unassigned(115),
    command(116, "SYSTEM_CALL", SYSTEM_CALL_ARGS,
            "Runs the numbered function `function` with the integer parameters `p2` .. `p4`, the `reference` "
            "and the texts `s1` .. `s3`; a result goes into the variable of `result` (see \"SYSTEM_CALL "
            "functions\" below). Numbers without a function do nothing.",
            "SYSTEM_CALL function=52 s1=\"reached the title\""),
    unassigned(117),
    unassigned(118),
    unassigned(119),
    unassigned(120),
};

namespace {

// Arguments that name a variable read or written through its reference, by command and id.
struct VariableArgument {
    // Command number 0..120, used as an index into COMMAND_CATALOGUE by variableArgumentsAreSound.
    uint8_t command;
    // Argument id within that command, matched against CatalogueArg::id, not against the row's
    // position in args.
    uint8_t id;
};

// Thirty-three (command, id) pairs, grouped by command number, are scanned linearly by
// isVariableArgument. Each must name a VALUE_INT row without an operator, as checked below. For
// example, {4, 33} is CG_INFO's result and {61, 0} and {61, 1} are VECTOR_OP's two parameter
// arrays.
constexpr VariableArgument VARIABLE_ARGUMENTS[] = {
    {4, 33},   {6, 1},    {7, 1},    {8, 2},    {10, 10},  {10, 11},  {12, 15},  {12, 16},
    {21, 7},   {24, 9},   {27, 18},  {52, 1},   {54, 3},   {60, 0},   {61, 0},   {61, 1},
    {65, 0},   {72, 7},   {75, 5},   {78, 2},   {86, 3},   {91, 23},  {94, 5},   {97, 1},
    {98, 1},   {102, 0},  {102, 1},  {103, 0},  {103, 1},  {107, 1},  {111, 2},  {116, 1},
    {116, 5},
};

// ---- checks of the table while compiling

constexpr const char* RANGE_CHECK_TEXTS[RANGE_CHECK_COUNT] = {
    "",          ">= 0",      ">= 1",      "0..1",         "0..2",        "0..3",
    "1..3",      "0..4",      "0..8",      "1..8",         "0..15",       "0..18",
    "0..256",    "1..256",    "0..512",    "0..1024",      "1..1024",     "128..1024",
    "0..2048",   "1..2048",   "0..8192",   "1..8192",      "16..8192",    "128..8192",
    "-1..0xFFFFFF", "0..0xFFFFFF", "0..window width - 1", "0..window height - 1", "0..3 (64-bit)",
};

// Compares two C strings for equality while building the program, since std::string_view
// comparison is not used in these checks.
consteval bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    // The loop stops at the first difference or at the end of a. The texts are equal exactly when
    // both stop on their terminators: "ab" against "abc" stops at '\0' and 'c', giving false.
    return *a == *b;
}

// True for names such as "x0Hundredths" or "gpuLayer". It is false for "gpu_layer", "2x" or
// "Name".
consteval bool isLowerCamel(const char* s) {
    // Also refuses the empty string, since its first character is the terminator, so every
    // argument must have a visible name.
    if (!(*s >= 'a' && *s <= 'z')) return false;
    // The loop starts again at the first character, which already passed. Letters of either case
    // and digits are allowed from there on.
    for (; *s; s++)
        if (!((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9'))) return false;
    // Reached only when every character passed, so the whole name is lower camel case.
    return true;
}

// Accepts command names such as "CG_LAYER" or "LAYER_MOVIE_PLAY". A lowercase letter anywhere, or
// a leading digit or underscore, fails.
consteval bool isUpperSnake(const char* s) {
    // The empty name of an unassigned row would fail here. firstUnsoundRow therefore skips
    // unassigned rows before calling this.
    if (!(*s >= 'A' && *s <= 'Z')) return false;
    // Only uppercase letters, digits and underscores after the first character.
    for (; *s; s++)
        if (!((*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9') || *s == '_')) return false;
    // Reached only when every character passed.
    return true;
}

// -1 when every row is sound, else the number of the first row that is not.
consteval int firstUnsoundRow() {
    // Walks every row in order and reports the first broken one. Evaluating firstUnsoundRow() in a
    // constant context names the row that the static_assert message does not.
    for (int i = 0; i < COMMAND_COUNT; i++) {
        // A reference into the constexpr table; reading it here is what makes the table's
        // constexpr needed.
        const CatalogueCommand& c = COMMAND_CATALOGUE[i];
        // Row i must carry number i, so COMMAND_CATALOGUE can be indexed by command number
        // directly, as variableArgumentsAreSound does.
        if (c.number != i) return i;
        // An empty name marks an unassigned number. Such a row may have no arguments and a
        // definedArgCount of 0, and none of the name checks below apply.
        if (c.name[0] == '\0') {
            // This holds only for rows built with unassigned() or the NO_ARGS overload with an
            // empty name.
            if (c.argCount != 0 || c.definedArgCount != 0) return i;
            continue;
        }
        // A named command must be UPPER_SNAKE; the two NOP and ARGS_CHECK names pass this like any
        // other.
        if (!isUpperSnake(c.name)) return i;
        // A command without argument rows must not claim defined ids.
        if (c.argCount == 0 && c.definedArgCount != 0) return i;
        // Each argument row is checked against the rules below, and against the rows before it for
        // order and names.
        for (int j = 0; j < c.argCount; j++) {
            const CatalogueArg& a = c.args[j];
            // Ids strictly ascend, which rules out duplicate ids and makes the last row's id the
            // highest. command() relies on that for definedArgCount.
            if (j > 0 && a.id <= c.args[j - 1].id) return i;
            // Keeps valueType within the four ValueType values and rangeCheck within 0..28, so
            // rangeCheckText and RANGE_CHECK_TEXTS always have an entry for a catalogue row.
            if (a.valueType > VALUE_NONE || a.rangeCheck >= RANGE_CHECK_COUNT) return i;
            // A range check belongs only to VALUE_INT rows. A STR, RAW or JUMP row with one breaks
            // the row.
            if (a.valueType != VALUE_INT && a.rangeCheck != RANGE_NONE) return i;
            // An operator is allowed only on INT and RAW rows. STR and JUMP arguments never take
            // =, +=, -=, *= or /=.
            if (a.takesOperator && a.valueType != VALUE_INT && a.valueType != VALUE_RAW) return i;
            // Every argument name must be lower camel case, including the generated ones such as
            // "default121" and "str16".
            if (!isLowerCamel(a.name)) return i;
            // Each name is compared with every earlier row's name. Names must be unique within a
            // command, since findArgumentByName returns only the first match.
            for (int k = 0; k < j; k++)
                if (sameText(a.name, c.args[k].name)) return i;
        }
        // definedArgCount must be the highest id + 1. MESSAGE_DIALOG ends at id 20, so it must be
        // 21; a hand-built row with another count would fail here.
        if (c.argCount > 0 && c.definedArgCount != c.args[c.argCount - 1].id + 1) return i;
    }
    // Every row passed.
    return -1;
}
// Any row breaking a rule fails the build, so the lookups below may assume sorted ids, unique
// names and valid kinds.
static_assert(firstUnsoundRow() < 0, "a command row breaks the catalogue's rules");

// Checks that every pair of VARIABLE_ARGUMENTS names an existing VALUE_INT argument without an
// operator.
consteval bool variableArgumentsAreSound() {
    // Each pair is checked on its own; the order of the pairs does not matter here.
    for (const VariableArgument& v : VARIABLE_ARGUMENTS) {
        // v.command indexes the catalogue directly. A number past 120 would read outside the
        // array, which a constant evaluation does not accept, so the build fails.
        const CatalogueCommand& c = COMMAND_CATALOGUE[v.command];
        // Reset for each pair, so one pair's match never satisfies another.
        bool found = false;
        for (int j = 0; j < c.argCount; j++)
            found = found || (c.args[j].id == v.id && c.args[j].valueType == VALUE_INT && !c.args[j].takesOperator);
        // One pair without a matching row is enough to fail the check.
        if (!found) return false;
    }
    // Every pair names a plain integer argument.
    return true;
}
// A listed pair that lost its row, or whose row became a string or operator argument, fails the
// build.
static_assert(variableArgumentsAreSound(), "a variable argument is missing or not an integer argument");

}  // namespace

// ---- lookups

const CatalogueCommand* findCommandByName(std::string_view name) {
    // Without this check, the empty name would match the first unassigned row, number 16.
    if (name.empty()) return nullptr;       // unassigned numbers have no name to find
    // A linear search over all 121 rows that returns the first match. For a name that several
    // numbers carry, this is the lowest number: "NOP" finds row 0 and "ARGS_CHECK" finds row 15.
    for (const CatalogueCommand& c : COMMAND_CATALOGUE)
        if (name == c.name) return &c;
    // Also reached for names in another case, since the comparison is exact: "goto" does not find
    // GOTO.
    return nullptr;
}

// Names are unique within a row, so at most one argument matches. Null is returned for an unknown
// name and for commands without arguments, whose args pointer is null and is never read.
const CatalogueArg* findArgumentByName(const CatalogueCommand& command, std::string_view name) {
    // Bounded by argCount, the number of rows, not by definedArgCount.
    for (int j = 0; j < command.argCount; j++)
        if (name == command.args[j].name) return &command.args[j];
    // The name is not among this command's arguments; the comparison is exact and case-sensitive.
    return nullptr;
}

// Searches the rows, not an array indexed by id. Ids in a gap, such as CG_LAYER's 11..23, return
// null although definedArgCount counts them.
const CatalogueArg* findArgumentById(const CatalogueCommand& command, int id) {
    // Linear, although the ids ascend. The rows are short, and the first equal id is the only one,
    // since ids never repeat.
    for (int j = 0; j < command.argCount; j++)
        if (command.args[j].id == id) return &command.args[j];
    // Also reached for ids past the highest one and for negative ids, since no row id can equal
    // them.
    return nullptr;
}

// Matches on command.number and arg.id, not on the row's address. SYSTEM_CALL (116) with id 5
// gives true for reference, while id 2 (p2) gives false.
bool isVariableArgument(const CatalogueCommand& command, const CatalogueArg& arg) {
    // The pairs are not sorted for searching; the whole list is scanned until a match.
    for (const VariableArgument& v : VARIABLE_ARGUMENTS)
        if (v.command == command.number && v.id == arg.id) return true;
    // The argument reads or writes no variable through its reference, at least as far as this list
    // says.
    return false;
}

// Any kind outside 0..28 gives "" instead of reading past the table. Kind 12 gives "0..256", while
// 29 or -1 gives "".
const char* rangeCheckText(int kind) {
    // Kind 0 (RANGE_NONE) also gives "", the table's first entry, so an empty text means no check
    // either way.
    return kind >= 0 && kind < RANGE_CHECK_COUNT ? RANGE_CHECK_TEXTS[kind] : "";
}

}  // namespace script
