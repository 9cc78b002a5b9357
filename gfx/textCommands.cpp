// The font commands and the literal text line: FONT_SET (26) changes one slot (slot 0 mirrored
// into the text record), FONT_INFO (27) reads a font value into a variable, TEXT (108) appends a
// script's text line to the text record.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/errors.h"
#include "gfx/text.h"
#include "gfx/textLocal.h"
#include "script/commands.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace gfx {

namespace {

// Command numbers double as indexes into the 121-entry handler table that registerTextCommands
// fills.
constexpr int FONT_SET = 26, FONT_INFO = 27, TEXT = 108;

// FONT_SET argument ids
enum FontSetArg : int {
    // Argument ids of FONT_SET; slotOf turns each into the evaluator slot holding its value, 0
    // when the script did not give it.
    S_SLOT = 0, S_FACE = 1, S_FACE_NAME = 2, S_ANTI_ALIAS = 3, S_COLOUR = 4, S_GRADIENT_COLOUR = 5,
    S_GRADIENT = 6, S_ORIENTATION = 7, S_BLEND_OVER = 8, S_SIZE = 9, S_GLYPH_HEIGHT = 10, S_BOLD = 11,
};

// FONT_INFO argument ids that are not read from the record
enum FontInfoArg : int {
    // Ids 2..10 of FONT_INFO are not listed here because cmdFontInfo reads them from the text
    // record in that order, anti-aliasing first and bold last.
    I_FACE = 0, I_FACE_NAME = 1, I_FONT_COUNT = 11, I_ZERO = 12, I_NOT_JAPANESE = 13, I_TEXT_WIDTH = 14,
    I_TEXT_HEIGHT = 15, I_TEXT = 17, I_RESULT = 18,
};

script::EvalState& ev() { return core::engine().eval; }
int slotOf(int argId) { return script::argSlot(argId); }
int64_t argInt(int slot) { return ev().argInt[slot]; }
int argOp(int slot) { return ev().argSubKind[slot]; }
// The view spans the evaluator's stored length rather than stopping at a NUL, and it points into
// the evaluator's buffer, so it is only valid until the next argument fetch.
std::string_view argText(int slot) {
    const script::EvalState& st = ev();
    return std::string_view(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
}

// A 1-based font index k checked against the font list: 0, or -1 after 101010 / 101240.
int checkFaceIndex(int command, int argId, int64_t k) {
    // k is 1-based: k < 1 reports 101010 with the value and the minimum 1; k above the list size
    // reports 101240. With three fonts, k = 3 passes and later maps to entry 2, while k = 4 fails.
    if (k < 1) return core::reportScriptError(101010, 1, script::commandName(command), script::argumentName(command, argId), k, 1);
    if (k > fontCount()) return core::reportScriptError(101240, 1, script::commandName(command), script::argumentName(command, argId), k);
    return 0;
}

// The operator of argument `id` applied to `field` and clamped to lo..hi; false when not given.
template <class T> bool applyClamped(int id, T& field, int64_t lo, int64_t hi) {
    // The argument's operator combines the current field with the given value inside lo..hi; the
    // second clamp keeps the cast to a narrow field such as uint8_t from wrapping. With the size
    // at 20 and a result of 300, the size becomes 256.
    const int slot = slotOf(id);
    if (!slot) return false;
    const int64_t v = script::applyOperatorClamped(argOp(slot), static_cast<int64_t>(field), argInt(slot), lo, hi);
    field = static_cast<T>(std::clamp(v, lo, hi));
    return true;
}

// FONT_SET (26)
int cmdFontSet() {
    if (script::fetchArguments(FONT_SET) < 0) return -1;
    // The list must be read before fontCount, fontSlot or the face-name search below, or they
    // would see an empty list.
    ensureFontList();
    selectFontSlot(0);   // the slot argument counts for this command only
    int64_t slotNumber = 0;
    // A slot number outside 0..7 stops the command with 101000 and its range before any slot field
    // changes; without the argument, slot 0 is changed.
    if (const int slot = slotOf(S_SLOT)) {
        slotNumber = argInt(slot);
        if (slotNumber < 0 || slotNumber >= FONT_SLOT_COUNT)
            return core::reportScriptError(101000, 1, script::commandName(FONT_SET), script::argumentName(FONT_SET, S_SLOT),
                                           slotNumber, 0, FONT_SLOT_COUNT - 1);
    }
    FontSlot& s = fontSlot(static_cast<int>(slotNumber));
    // Only slot 0's changes are copied into the script's text record, which is what FONT_INFO ids
    // 2..10 and the text measurement read back.
    const bool mirror = slotNumber == 0;
    script::TextRecord& record = core::engine().runtime.text;

    // The index is checked before it is stored, so a bad face leaves the slot as it was; it is
    // stored 0-based.
    if (const int slot = slotOf(S_FACE)) {
        if (checkFaceIndex(FONT_SET, S_FACE, argInt(slot)) < 0) return -1;
        s.faceIndex = static_cast<int32_t>(argInt(slot) - 1);
    }
    // The name is compared byte for byte with each list entry and the first match wins; an unknown
    // name changes nothing and reports nothing. Given together with a face index, the name is
    // applied last and takes precedence.
    if (const int slot = slotOf(S_FACE_NAME)) {
        const std::string_view name = argText(slot);
        const std::vector<FontEntry>& fonts = core::engine().gfx.text.fonts;
        for (size_t i = 0; i < fonts.size(); i++)
            if (fonts[i].name == name) {
                s.faceIndex = static_cast<int32_t>(i);
                break;
            }
    }
    if (const int slot = slotOf(S_ANTI_ALIAS)) {
        // Stored without clamping: only the value 1 selects the anti-aliased drawer, any other
        // value the one-bit drawer.
        s.antiAliasing = static_cast<uint8_t>(argInt(slot));
        if (mirror) record.antiAliasing = s.antiAliasing;
    }
    if (applyClamped(S_COLOUR, s.colour, 0, FONT_COLOUR_MAX) && mirror) record.colour = s.colour;
    if (const int slot = slotOf(S_GRADIENT_COLOUR)) {
        // -1 given as it is means "the start colour"; any other result is clamped like a colour
        if (argOp(slot) == 0 && argInt(slot) == -1)
            s.gradientEndColour = -1;
        else
            applyClamped(S_GRADIENT_COLOUR, s.gradientEndColour, 0, FONT_COLOUR_MAX);
        if (mirror) record.gradientEndColour = s.gradientEndColour;
    }
    // Each setting is written to slot 0's record copy only when its argument was given, so absent
    // arguments keep both the slot and the record unchanged.
    if (applyClamped(S_GRADIENT, s.gradientDirection, 0, FONT_SETTING_MAX) && mirror) record.gradientDirection = s.gradientDirection;
    if (applyClamped(S_ORIENTATION, s.orientation, 0, FONT_SETTING_MAX) && mirror) record.orientation = s.orientation;
    if (applyClamped(S_BLEND_OVER, s.blendOver, 0, 1) && mirror) record.blendOver = s.blendOver;
    if (applyClamped(S_SIZE, s.size, 0, FONT_SIZE_MAX) && mirror) record.size = s.size;
    if (applyClamped(S_GLYPH_HEIGHT, s.glyphHeight, 0, FONT_SIZE_MAX) && mirror) record.glyphHeight = s.glyphHeight;
    if (applyClamped(S_BOLD, s.bold, 0, 1) && mirror) record.bold = s.bold;
    return 0;
}

// The width (14) or height (15) of the first character of `text` measured with slot 0's face and
// the record's size, glyph height, bold and anti-aliasing; 0 for an empty text.
int64_t measureText(std::string_view text, bool wantHeight) {
    // An empty text returns 0 before slot 0 or the current slot is touched.
    if (text.empty()) return 0;
    const script::TextRecord& record = core::engine().runtime.text;
    FontSlot& s = fontSlot(0);
    // Slot 0 briefly takes the record's size, glyph height, bold and anti-aliasing; only those
    // four fields are put back, so the prepared font and last measure that rasterizeGlyph leaves
    // in the slot stay.
    const FontSlot saved = s;
    s.size = record.size;
    s.glyphHeight = record.glyphHeight;
    s.bold = record.bold;
    s.antiAliasing = record.antiAliasing;
    // The slot chosen by an earlier selector is restored afterwards, so a following glyph draw
    // still uses it.
    const int previous = currentFontSlot();
    selectFontSlot(0);
    // At most two bytes are passed so that a two-byte character is measured whole; rasterizeGlyph
    // decides whether the second byte belongs to it, so for "AB" only "A" is measured.
    const std::string character(text.substr(0, 2));
    int32_t width = 0, height = 0;
    rasterizeGlyph(character.c_str(), width, height);
    selectFontSlot(previous);
    s.size = saved.size;
    s.glyphHeight = saved.glyphHeight;
    s.bold = saved.bold;
    s.antiAliasing = saved.antiAliasing;
    return wantHeight ? height : width;
}

// FONT_INFO (27)
int cmdFontInfo() {
    if (script::fetchArguments(FONT_INFO) < 0) return -1;
    ensureFontList();
    // Without a result argument, the number helper stores nothing and returns 0, so the selectors
    // still run but have no effect.
    const int resultSlot = slotOf(I_RESULT);
    const script::ResultTarget target = script::resultTarget(resultSlot);
    const int32_t varNo = target.varNo;
    const int64_t element = target.element;
    auto number = [&](int64_t v) { return resultSlot ? script::storeIntResult(varNo, element, v) : 0; };
    const script::TextRecord& record = core::engine().runtime.text;

    const int64_t fromRecord[] = {record.antiAliasing, record.colour, record.gradientEndColour, record.gradientDirection,
                                  record.orientation, record.blendOver, record.size, record.glyphHeight, record.bold};
    // The first given id among 2..10 decides, and its value comes from the matching position of
    // the array above.
    for (int id = 2; id <= 10; id++)
        if (slotOf(id)) return number(fromRecord[id - 2]);
    // The font count is answered only when its argument is 1; any other value falls through to the
    // next selectors.
    if (const int slot = slotOf(I_FONT_COUNT); slot && argInt(slot) == 1) return number(fontCount());
    if (slotOf(I_ZERO)) return number(0);
    // When both the width and the height selectors are given, the width is measured; a missing
    // text argument measures an empty text and gives 0.
    if (slotOf(I_TEXT_WIDTH) || slotOf(I_TEXT_HEIGHT)) {
        const int textSlot = slotOf(I_TEXT);
        return number(measureText(textSlot ? argText(textSlot) : std::string_view(), !slotOf(I_TEXT_WIDTH)));
    }
    const int nameSlot = slotOf(I_FACE_NAME), japaneseSlot = slotOf(I_NOT_JAPANESE);
    const bool wantName = nameSlot && argInt(nameSlot) == 1, wantJapanese = japaneseSlot && argInt(japaneseSlot) == 1;
    // The face name and the Japanese flag are likewise answered only for an argument value of 1;
    // otherwise 0 is stored.
    if (!wantName && !wantJapanese) return number(0);
    const int faceSlot = slotOf(I_FACE);
    // Without a face argument, the current slot's 0-based face index is turned into the 1-based
    // number the check expects.
    const int64_t k = faceSlot ? argInt(faceSlot) : fontSlot(currentFontSlot()).faceIndex + 1;
    // The check must come before the list is indexed: it guarantees 1 <= k <= the list size.
    if (checkFaceIndex(FONT_INFO, I_FACE, k) < 0) return -1;
    const FontEntry& entry = core::engine().gfx.text.fonts[static_cast<size_t>(k - 1)];
    if (wantName) return resultSlot ? script::storeTextResult(varNo, element, entry.name.data(), entry.name.size()) : 0;
    return number(entry.notJapanese);
}

// TEXT (108): the instruction's literal text appended to the text record.
int cmdText() {
    if (script::fetchArguments(TEXT) < 0) return -1;
    const script::EvalState& st = ev();
    const int slot = slotOf(0);
    // Without a literal (no argument or no raw bytes) nothing is appended and the command
    // succeeds.
    if (!slot || !st.argRaw[slot]) return 0;
    // The raw bytes are passed with their stored length, so the text need not end in a NUL.
    return script::appendLiteralText(reinterpret_cast<const char*>(st.argRaw[slot]), st.argLength[slot]);
}

}  // namespace

// Each handler is stored at its command number: 26, 27 and 108.
void registerTextCommands(std::array<int (*)(), 121>& handlers) {
    handlers[FONT_SET] = cmdFontSet;
    handlers[FONT_INFO] = cmdFontInfo;
    handlers[TEXT] = cmdText;
}

}  // namespace gfx
