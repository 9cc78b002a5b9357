// Input devices: the event lines of input scripts and recordings, the key, pointer, joystick and
// cursor state the events leave, drops, the recording and its round trip through the parser, and
// the table from SDL keys to virtual-key codes.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/platformLocal.h"
#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

using Lines = std::vector<std::string>;

// "FRAME line" for each parsed event, as a recording would write it.
Lines formatted(const std::vector<platform::InputEvent>& events) {
    // Each event is prefixed with its frame number, so an expected line checks both the frame and
    // the canonical text that formatInputEvent writes for the event.
    Lines out;
    for (const platform::InputEvent& e : events)
        out.push_back(std::to_string(e.frame) + " " + platform::formatInputEvent(e));
    return out;
}

// Runs the parser under the name in.txt. Any negative result collapses to the single line "error",
// so a test compares success and failure with one Lines value; the parser's message goes to error
// when a caller asks for it.
Lines parseLines(std::string_view text, std::string* error = nullptr) {
    std::vector<platform::InputEvent> events;
    std::string why;
    int rc = platform::parseInputScript(text, "in.txt", events, why);
    // The message is copied out even on success, so a caller can print it next to a failed
    // expectation.
    if (error) *error = why;
    if (rc < 0) return {"error"};
    return formatted(events);
}

// Each case pairs script text with the canonical lines it parses back to. Event words are
// case-insensitive, a window of 0 is left off, text after # is dropped, and escapes are normalised
// (\x41 becomes A and \xfF becomes \xff). A click splits into a buttondown at its frame and a
// buttonup at the next, which comes before that frame's own move.
TEST(InputScriptTest, ParsesEveryEventWord) {
    struct Case {
        const char* text;
        Lines events;
    } cases[] = {
        {"3 keydown 1\n", {"3 keydown 1"}},
        {"3 KEYDOWN 255 2\n", {"3 keydown 255 2"}},
        {"4 keyup 65 0\n", {"4 keyup 65"}},
        {"5 buttondown 1 -3 7\n", {"5 buttondown 1 -3 7"}},
        {"5 buttondown 2 0 0 3\n", {"5 buttondown 2 0 0 3"}},
        {"5 buttonup 4 -2147483648 2147483647\n", {"5 buttonup 4 -2147483648 2147483647"}},
        {"6 move 320 240 1\n", {"6 move 320 240 1"}},
        {"7 wheel -32768\n7 wheel 32767\n", {"7 wheel -32768", "7 wheel 32767"}},
        {"8 dropfile \"/a b/#c\" 2\n8 drop 2\n", {"8 dropfile \"/a b/#c\" 2", "8 drop 2"}},
        {"8 dropfile \"\\\\\\\"\\n\\t\\r\\x41\\xfF\"\n8 drop # note\n", {"8 dropfile \"\\\\\\\"\\n\\t\\rA\\xff\"", "8 drop"}},
        {"8 dropfile \"ゼスラ/\"\n8 dropfile \"x\"\n8 drop\n", {"8 dropfile \"ゼスラ/\"", "8 dropfile \"x\"", "8 drop"}},
        {"9 joystick 0 0 65535 0\n", {"9 joystick 0 0 65535 0"}},
        {"9 joystick 15 32767 1 4294967295 3\n", {"9 joystick 15 32767 1 4294967295 3"}},
        {"10 clock 4294967295\n", {"10 clock 4294967295"}},
        {"0 seed 0\n", {"0 seed 0"}},
        {"0 seed 4294967295\n", {"0 seed 4294967295"}},
        {"12 click 4 5 6 1\n12 move 1 1\n13 move 2 2\n",
         {"12 buttondown 4 5 6 1", "12 move 1 1", "13 buttonup 4 5 6 1", "13 move 2 2"}},
    };
    for (const Case& c : cases) {
        std::string error;
        // On a mismatch the failing script text and the parser's message are printed.
        EXPECT_EQ(parseLines(c.text, &error), c.events) << c.text << error;
    }
}

TEST(InputScriptTest, RejectsBadLinesNamingWhatIsWrong) {
    // A path one byte over MAX_DROP_PATH must be refused. The longest allowed path is checked just
    // below.
    std::string longPath(platform::MAX_DROP_PATH + 1, 'p');
    std::string longest(platform::MAX_DROP_PATH, 'p');
    // The limit is inclusive: a path of exactly MAX_DROP_PATH bytes still parses into a dropfile
    // event and its drop.
    EXPECT_EQ(parseLines("1 dropfile \"" + longest + "\"\n1 drop\n").size(), 2u);
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"1 keydown 0\n", ":1: event \"keydown\" wants 1 to 255, not \"0\""},
        {"1 keyup 256\n", ":1: event \"keyup\" wants 1 to 255, not \"256\""},
        {"1 keydown\n", ":1: event \"keydown\" takes 1 number(s)"},
        {"1 keydown 65 4\n", ":1: the window must be 0 to 3, not \"4\""},
        {"1 buttondown 3 0 0\n", ":1: event \"buttondown\" wants the button 1, 2 or 4, not 3"},
        {"1 buttonup 0 0 0\n", "wants 1 to 4, not \"0\""},
        {"1 click 5 0 0\n", ":1: event \"click\" wants 1 to 4, not \"5\""},
        {"1 buttondown 1 0\n", "takes 3 number(s)"},
        {"1 move 2147483648 0\n", ":1: event \"move\" wants -2147483648 to 2147483647"},
        {"1 move 1 x\n", "not \"x\""},
        {"1 wheel 32768\n", ":1: event \"wheel\" wants -32768 to 32767, not \"32768\""},
        {"1 wheel -32769\n", "not \"-32769\""},
        {"1 joystick 16 0 0 0\n", ":1: event \"joystick\" wants 0 to 15, not \"16\""},
        {"1 joystick -1 0 0 0\n", "wants 0 to 15, not \"-1\""},
        {"1 joystick 0 65536 0 0\n", "wants 0 to 65535, not \"65536\""},
        {"1 joystick 0 0 -1 0\n", "wants 0 to 65535, not \"-1\""},
        {"1 joystick 0 0 0 4294967296\n", "wants 0 to 4294967295"},
        {"1 clock -1\n", ":1: event \"clock\" wants 0 to 4294967295"},
        {"1 clock 5 1\n", ":1: too many fields for event \"clock\""},
        {"0 seed 1 0\n", ":1: too many fields for event \"seed\""},
        {"1 seed 5\n", ":1: a seed line must be at frame 0"},
        {"0 seed 5\n0 seed 6\n", ":2: a second seed line"},
        {"1 dropfile /tmp/a\n1 drop\n", ":1: event \"dropfile\" takes a quoted path, not \"/tmp/a\""},
        {"1 dropfile\n", ":1: event \"dropfile\" takes a quoted path"},
        {"1 dropfile \"/tmp/a\n", ":1: a quoted path is not closed"},
        {"1 dropfile \"/tmp/a\\\"\n", ":1: a quoted path is not closed"},
        {"1 dropfile \"a\\\n", ":1: a quoted path ends in a lone '\\'"},
        {"1 dropfile \"a\\q\"\n1 drop\n", ":1: unknown escape \\q in a quoted path"},
        {"1 dropfile \"a\\x4\"\n1 drop\n", ":1: \\x must be followed by two hex digits"},
        {"1 dropfile \"a\\xg1\"\n1 drop\n", ":1: \\x must be followed by two hex digits"},
        {"1 dropfile \"a\tb\"\n1 drop\n", ":1: a control character in a quoted path"},
        {"1 dropfile \"a\"b\n", ":1: a quoted path must be followed by a space"},
        {"1 dropfile \"\"\n1 drop\n", ":1: an empty path"},
        {"1 dropfile \"" + longPath + "\"\n1 drop\n", ":1: a path longer than 4096 bytes"},
        {"1 dropfile \"a\\x00b\"\n1 drop\n", ":1: a path with a zero byte"},
        {"1 dropfile \"a\" \"b\"\n", ":1: the window must be 0 to 3, not \"\"b\"\""},
        {"1 dropfile \"a\"\n", ":1: dropfile lines without the drop line that ends them"},
        {"1 dropfile \"a\"\n1 keydown 65\n1 drop\n", ":2: the dropfile lines from line 1 must be closed by a drop"},
        {"1 dropfile \"a\"\n2 drop\n", ":2: the dropfile lines from line 1 must be closed"},
        {"1 dropfile \"a\"\n1 drop 1\n", ":2: the dropfile lines from line 1 must be closed"},
        {"1 drop\n", ":1: a drop line without dropfile lines before it"},
        {"1 move \"1\" 2\n", "not \"\"1\"\""},
        {"\"1\" move 1 2\n", ":1: a frame number was expected"},
        {"1 \"move\" 1 2\n", ":1: unknown event"},
        {"18446744073709551615 click 1 0 0\n", ":1: a click needs the frame after it"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(parseLines(c.text, &error), Lines{"error"}) << c.text;
        // Messages are matched as substrings, so a case may pin only the telling part, while most
        // start with ":N:" to name the offending line.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n" << error;
        // Every message begins with the script name given to the parser, followed by the line
        // number.
        EXPECT_EQ(error.rfind("in.txt:", 0), 0u) << error;
    }
    // A click one frame below the largest uint64 still fits, and its buttonup lands on
    // 18446744073709551615. A click at that largest frame is refused, because its next frame would
    // not exist.
    EXPECT_EQ(parseLines("18446744073709551614 click 1 0 0\n"),
              (Lines{"18446744073709551614 buttondown 1 0 0", "18446744073709551615 buttonup 1 0 0"}));
}

// Every byte from 1 to 255, followed by a whole and a cut UTF-8 sequence, must come back unchanged
// through formatInputEvent and parseInputScript.
TEST(InputScriptTest, QuotedPathsCarryAnyBytes) {
    std::string every;
    // Zero is left out because a path with a zero byte is refused.
    for (int c = 1; c < 256; c++) every += static_cast<char>(c);
    every += "é\xe3\x82";                    // a whole UTF-8 character and a cut one
    platform::InputEvent e;
    e.kind = platform::InputKind::DROP_FILE;
    e.path = every;
    // The dropfile line needs a drop line after it, or the parse fails.
    std::string text = "0 " + platform::formatInputEvent(e) + "\n0 drop\n";
    std::vector<platform::InputEvent> events;
    std::string error;
    ASSERT_EQ(platform::parseInputScript(text, "x", events, error), 0) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, every);
    // The bytes of a well-formed UTF-8 character and '#' are written as they are; only the quote
    // is backslashed.
    EXPECT_EQ(platform::quotePath("é#\""), "\"é#\\\"\"");
    // DEL and the bytes of a cut UTF-8 character are written as \x escapes in lower-case hex.
    EXPECT_EQ(platform::quotePath("\x7f\xe3\x82"), "\"\\x7f\\xe3\\x82\"");
}

// What the event pump reports, one line per hook.
struct Hooks {
    // Lines are appended in the order the hooks are called, so tests check the order of delivery
    // as well as the content.
    Lines lines;
    // The lambdas capture nothing and reach this object only through user, which add casts back.
    // The returned sink therefore points at this Hooks and is usable only while it lives.
    platform::EventSink sink() {
        platform::EventSink s;
        s.user = this;
        s.activate = [](void* u, int w, bool a) { add(u, (a ? "activate " : "deactivate ") + std::to_string(w)); };
        s.keyDown = [](void* u, int w, int key) { add(u, "key " + std::to_string(key) + " " + std::to_string(w)); };
        s.mouseButtonDown = [](void* u, int w, int b, int x, int y) {
            add(u, "button " + std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::to_string(w));
        };
        s.mouseMoved = [](void* u, int w, int x, int y) {
            add(u, "moved " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w));
        };
        s.wheel = [](void* u, int w, int d) { add(u, "wheel " + std::to_string(d) + " " + std::to_string(w)); };
        // Paths are bracketed so that embedded spaces and quotes stay readable and the boundary
        // between two paths is visible.
        s.filesDropped = [](void* u, int w, const std::vector<std::string>& paths) {
            std::string line = "drop " + std::to_string(w);
            for (const std::string& p : paths) line += " [" + p + "]";
            add(u, line);
        };
        s.clockReading = [](void* u, uint32_t ms) { add(u, "clock " + std::to_string(ms)); };
        s.quit = [](void* u) { add(u, "quit"); };
        return s;
    }
    static void add(void* u, const std::string& line) { static_cast<Hooks*>(u)->lines.push_back(line); }
    // Hands back the lines gathered so far and leaves the list empty, so each pump is checked on
    // its own.
    Lines take() {
        Lines out;
        out.swap(lines);
        return out;
    }
};

// Each test feeds the headless backend a script file kept in a temp folder. TearDown closes any
// recording, then the backend, then runs the base fixture's TearDown.
class InputDeliveryTest : public platformtest::SysCallsFixture {
protected:
    platform::Context ctx;
    Hooks hooks;
    testsupport::TempDir dir;
    void TearDown() override {
        platform::closeRecording(ctx);
        platform::closeBackend(ctx);
        platformtest::SysCallsFixture::TearDown();
    }
    // ctx.inputFile must be set before openBackend, which takes its events from that file. A
    // failing ASSERT here returns only from this helper, not from the test.
    void openWith(std::string_view script) {
        dir.write("input.txt", script);
        ctx.inputFile = dir.file("input.txt");
        ASSERT_EQ(platform::openBackend(ctx, "headless"), 0);
    }
    // Every window is 640x480. x and y place the window on the desktop, and pointer() converts
    // between windows through those origins.
    void window(int index, int x, int y) {
        platform::WindowDesc d;
        d.width = 640;
        d.height = 480;
        d.x = x;
        d.y = y;
        ASSERT_EQ(platform::createWindow(ctx, index, d), 0);
    }
    // The frame is set first, because pumpEvents delivers the script lines of ctx.frameNumber.
    // Only this pump's hook lines are returned.
    Lines pumpAt(uint64_t frame) {
        ctx.frameNumber = frame;
        platform::pumpEvents(ctx, hooks.sink());
        return hooks.take();
    }
    // The keys that are down, in code order.
    std::vector<int> down() {
        // keyboardState fills KEY_STATE_SIZE bytes. Each byte must be 0 or 0x80, and any other
        // value fails the test for that code.
        uint8_t keys[platform::KEY_STATE_SIZE];
        platform::keyboardState(ctx, keys);
        std::vector<int> out;
        for (int k = 0; k < platform::KEY_STATE_SIZE; k++) {
            EXPECT_TRUE(keys[k] == 0 || keys[k] == 0x80) << k;
            if (keys[k] & 0x80) out.push_back(k);
        }
        return out;
    }
    std::pair<int, int> pointer(int windowIndex) {
        // If cursorPosition reports no such window, the expectation fails and -1,-1 is returned.
        int x = -1, y = -1;
        EXPECT_TRUE(platform::cursorPosition(ctx, windowIndex, x, y));
        return {x, y};
    }
};

using Keys = std::vector<int>;

TEST_F(InputDeliveryTest, KeysStayDownFromKeyDownToKeyUpAndSidedModifiersHoldTheGenericOne) {
    // Codes 160 to 165 are the sided shift, control and alt keys. While either side is held, the
    // generic 16, 17 or 18 stays down with it.
    openWith("1 keydown 65\n1 keydown 160 1\n"
             "2 keydown 161\n2 keyup 160\n2 keydown 65\n"   // an auto-repeat of A
             "3 keyup 161\n3 keyup 65\n3 keydown 165\n"
             "4 keydown 164\n4 keyup 165\n"
             "5 keyup 164\n5 keydown 162\n5 keydown 163\n"
             "6 keyup 163\n"
             "7 keyup 162\n7 keydown 17\n"
             "8 keyup 17\n");
    EXPECT_EQ(down(), Keys{});
    // A sided key reaches the hook as its generic code, together with the window it was scripted
    // for.
    EXPECT_EQ(pumpAt(1), (Lines{"key 65 0", "key 16 1"}));
    // Both the sided code and the generic code are down.
    EXPECT_EQ(down(), (Keys{16, 65, 160}));
    // Within frame 2 the right shift goes down before the left one goes up, so 16 never drops. The
    // repeated A is reported again but stays a single down key.
    EXPECT_EQ(pumpAt(2), (Lines{"key 16 0", "key 65 0"}));
    EXPECT_EQ(down(), (Keys{16, 65, 161}));
    EXPECT_EQ(pumpAt(3), (Lines{"key 18 0"}));
    // Releasing 161 drops 16 because no shift side is left, and pressing 165 brings 18 with it.
    EXPECT_EQ(down(), (Keys{18, 165}));
    pumpAt(4);
    // Swapping alt sides within one frame keeps 18 down throughout.
    EXPECT_EQ(down(), (Keys{18, 164}));
    pumpAt(5);
    EXPECT_EQ(down(), (Keys{17, 162, 163}));
    pumpAt(6);
    // With 162 still held, 17 stays down after 163 goes up.
    EXPECT_EQ(down(), (Keys{17, 162}));
    pumpAt(7);
    // The generic 17 can also be pressed on its own once the last side has been released.
    EXPECT_EQ(down(), (Keys{17}));
    pumpAt(8);
    // A keyup of the generic code clears it.
    EXPECT_EQ(down(), Keys{});
}

TEST_F(InputDeliveryTest, ButtonsStayHeldWhileThePointerMovesAndFocusLossClearsEverything) {
    openWith("1 buttondown 1 10 20\n"
             "2 move -5 700\n2 buttondown 4 -5 700\n"
             "3 buttonup 1 -6 701\n"
             "4 click 2 30 40 1\n"
             "6 keydown 90\n6 buttondown 1 1 1\n");
    // Window 0's origin sits at desktop (100,100), and window 1's origin sits at (300,50).
    window(0, 100, 100);
    window(1, 300, 50);
    // Mouse buttons share the key state, so button 1 holds code 1.
    EXPECT_EQ(pumpAt(1), (Lines{"button 1 10 20 0"}));
    EXPECT_EQ(down(), (Keys{1}));
    EXPECT_EQ(pointer(0), std::make_pair(10, 20));
    EXPECT_EQ(pointer(1), std::make_pair(-190, 70));   // the same desktop point in window 1
    // Coordinates outside the window are kept as given, with no clamping to 640x480.
    EXPECT_EQ(pumpAt(2), (Lines{"moved -5 700 0", "button 4 -5 700 0"}));
    EXPECT_EQ(down(), (Keys{1, 4}));
    EXPECT_EQ(pointer(0), std::make_pair(-5, 700));
    // A buttonup calls no hook, but it still frees code 1 and moves the pointer to its own
    // coordinates.
    EXPECT_EQ(pumpAt(3), Lines{});
    EXPECT_EQ(down(), (Keys{4}));
    EXPECT_EQ(pointer(0), std::make_pair(-6, 701));
    EXPECT_EQ(pumpAt(4), (Lines{"button 2 30 40 1"}));   // a click: down at its frame ...
    EXPECT_EQ(down(), (Keys{2, 4}));
    EXPECT_EQ(pointer(1), std::make_pair(30, 40));
    // Point (30,40) in window 1 is desktop (330,90), which is (230,-10) in window 0.
    EXPECT_EQ(pointer(0), std::make_pair(230, -10));
    EXPECT_EQ(pumpAt(5), Lines{});                         // ... up at the next
    EXPECT_EQ(down(), (Keys{4}));
    pumpAt(6);
    // Button 1 goes down again and joins button 4 and key 90 in the same state.
    EXPECT_EQ(down(), (Keys{1, 4, 90}));
    // clearKeyboardState drops keys and buttons alike.
    platform::clearKeyboardState(ctx);
    EXPECT_EQ(down(), Keys{});
    int x = 0, y = 0;
    EXPECT_FALSE(platform::cursorPosition(ctx, 2, x, y));   // no window 2
    // Index 4 is past the windows 0 to 3, and -1 is negative, so both report false.
    EXPECT_FALSE(platform::cursorPosition(ctx, 4, x, y));
    EXPECT_FALSE(platform::cursorPosition(ctx, -1, x, y));
}

TEST_F(InputDeliveryTest, WheelDropsClockAndSeedReachTheirHooks) {
    openWith("0 seed 99\n"
             "1 clock 16\n1 wheel 120\n1 wheel -240 3\n"
             "2 dropfile \"/tmp/a.txt\"\n2 dropfile \"/tmp/say \\\"hi\\\".txt\"\n2 dropfile \"/tmp/folder/\"\n2 drop\n"
             "2 dropfile \"/tmp/b\" 1\n2 drop 1\n"
             "3 quit\n3 keydown 13\n");
    uint32_t seed = 0;
    ASSERT_TRUE(platform::scriptedSeed(ctx, seed));   // known before the first frame
    EXPECT_EQ(seed, 99u);
    // Frame 0 holds only the seed line, which reaches no hook.
    EXPECT_EQ(pumpAt(0), Lines{});
    // A clock line reaches clockReading. Within a frame, hooks fire in script order.
    EXPECT_EQ(pumpAt(1), (Lines{"clock 16", "wheel 120 0", "wheel -240 3"}));
    // The dropfile lines up to their drop arrive as one filesDropped call per window, with the
    // paths unescaped.
    EXPECT_EQ(pumpAt(2), (Lines{"drop 0 [/tmp/a.txt] [/tmp/say \"hi\".txt] [/tmp/folder/]", "drop 1 [/tmp/b]"}));
    ctx.frameNumber = 3;
    // pumpEvents returns 1 once it delivers a quit and stops there. The keydown after the quit in
    // frame 3 arrives only from a second pump of the same frame.
    EXPECT_EQ(platform::pumpEvents(ctx, hooks.sink()), 1);
    EXPECT_EQ(hooks.take(), Lines{"quit"});
    EXPECT_EQ(pumpAt(3), Lines{"key 13 0"});

    // A context opened without an input file has no scripted seed.
    platform::Context plain;
    ASSERT_EQ(platform::openBackend(plain, "headless"), 0);
    EXPECT_FALSE(platform::scriptedSeed(plain, seed));
    platform::closeBackend(plain);
}

TEST_F(InputDeliveryTest, JoysticksReadTheirScriptedValues) {
    // joystickCount is one more than the highest index scripted, here 2. So three sticks exist
    // even though stick 1 never gets a line.
    openWith("5 joystick 2 0 65535 2147483649\n6 joystick 0 100 200 1\n");
    EXPECT_EQ(platform::joystickCount(ctx), 3);
    platform::JoystickReading r;
    for (int j = 0; j < 3; j++) {
        ASSERT_TRUE(platform::readJoystick(ctx, j, r)) << j;   // at rest until their first line
        // A stick at rest reads 32767 on both axes and has no buttons.
        EXPECT_EQ(r.x, 32767u);
        EXPECT_EQ(r.y, 32767u);
        EXPECT_EQ(r.buttons, 0u);
    }
    // Indices outside 0 to joystickCount-1 are refused.
    EXPECT_FALSE(platform::readJoystick(ctx, 3, r));
    EXPECT_FALSE(platform::readJoystick(ctx, -1, r));
    pumpAt(5);
    ASSERT_TRUE(platform::readJoystick(ctx, 2, r));
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 65535u);
    // The button mask is the 32-bit value as written: 2147483649 is 0x80000001, which sets the top
    // and bottom bits.
    EXPECT_EQ(r.buttons, 0x80000001u);
    pumpAt(6);
    ASSERT_TRUE(platform::readJoystick(ctx, 0, r));
    EXPECT_EQ(r.x, 100u);
    EXPECT_EQ(r.y, 200u);
    EXPECT_EQ(r.buttons, 1u);

    platform::Context none;
    // A context that never opened a backend has no sticks.
    EXPECT_EQ(platform::joystickCount(none), 0);
    EXPECT_FALSE(platform::readJoystick(none, 0, r));
}

TEST_F(InputDeliveryTest, HeadlessCursorKeepsWhatWasSet) {
    openWith("");
    window(0, 0, 0);
    platform::CursorState c = platform::cursorState(ctx);
    // A fresh window shows a visible arrow and no image cursor.
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.shape, platform::CursorShape::ARROW);
    EXPECT_FALSE(c.image);
    platform::setCursorVisible(ctx, false);
    EXPECT_FALSE(platform::cursorState(ctx).visible);
    platform::setCursorVisible(ctx, true);
    EXPECT_TRUE(platform::cursorState(ctx).visible);

    struct ShapeCase {
        int number;
        platform::CursorShape shape;
    } shapes[] = {{1, platform::CursorShape::IBEAM}, {13, platform::CursorShape::HELP},
                  {14, platform::CursorShape::ARROW}, {-1, platform::CursorShape::ARROW}};
    // Each case sets HAND first, so a number that is refused shows ARROW rather than the earlier
    // shape. 1 and 13 map to their shapes, while 14 and -1 fall back to ARROW.
    for (const ShapeCase& s : shapes) {
        platform::setSystemCursor(ctx, 0, platform::CursorShape::HAND);
        platform::setSystemCursor(ctx, 0, static_cast<platform::CursorShape>(s.number));
        EXPECT_EQ(platform::cursorState(ctx).shape, s.shape) << s.number;
    }

    // One buffer serves every case. Its size is that of the largest accepted image, 1024x1024 at 4
    // bytes a pixel.
    std::vector<uint8_t> pixels(1024 * 1024 * 4, 0x80);
    struct ImageCase {
        int width, height, pitch, hotX, hotY;
        int result, hotXAfter, hotYAfter;
    } images[] = {
        {4, 4, 16, 1, 2, 0, 1, 2},
        {4, 4, 16, 5, 4, 0, 3, 3},          // the hot spot moves onto the image
        {4, 4, 16, -1, -9, 0, 0, 0},
        {1, 1, 4, 0, 0, 0, 0, 0},
        {1024, 1024, 4096, 0, 0, 0, 0, 0},
        {0, 4, 16, 0, 0, -1, 0, 0},
        {4, 0, 16, 0, 0, -1, 0, 0},
        {1025, 4, 4100, 0, 0, -1, 0, 0},
        {4, 1025, 16, 0, 0, -1, 0, 0},
        {4, 4, 15, 0, 0, -1, 0, 0},
    };
    for (const ImageCase& i : images) {
        // WAIT is set first to show that an image call, accepted or refused, leaves the system
        // shape unchanged.
        platform::setSystemCursor(ctx, 0, platform::CursorShape::WAIT);
        // Widths and heights from 1 to 1024 are accepted, and a pitch below width times 4 is
        // refused. The hot spot is clamped into the image: (5,4) on a 4x4 image becomes (3,3), and
        // (-1,-9) becomes (0,0).
        EXPECT_EQ(platform::setImageCursor(ctx, 0, pixels.data(), i.width, i.height, i.pitch, i.hotX, i.hotY), i.result)
            << i.width << "x" << i.height;
        c = platform::cursorState(ctx);
        // c.image is true exactly when this call succeeded.
        EXPECT_EQ(c.image, i.result == 0);
        EXPECT_EQ(c.shape, platform::CursorShape::WAIT);
        if (i.result == 0) {
            EXPECT_EQ(c.imageWidth, i.width);
            EXPECT_EQ(c.imageHeight, i.height);
            EXPECT_EQ(c.hotX, i.hotXAfter);
            EXPECT_EQ(c.hotY, i.hotYAfter);
        }
    }
    // A null pixel pointer is refused, and so is a window index outside 0 to 3.
    EXPECT_EQ(platform::setImageCursor(ctx, 0, nullptr, 4, 4, 16, 0, 0), -1);
    EXPECT_EQ(platform::setImageCursor(ctx, 4, pixels.data(), 4, 4, 16, 0, 0), -1);

    // Only the drag on an existing window is counted.
    platform::beginWindowDrag(ctx, 0);
    platform::beginWindowDrag(ctx, 1);       // no window 1
    EXPECT_EQ(platform::cursorState(ctx).dragCount, 1);

    // warpCursor takes window coordinates and keeps negative ones.
    platform::warpCursor(ctx, 0, 33, -4);
    EXPECT_EQ(pointer(0), std::make_pair(33, -4));
    platform::warpCursor(ctx, 1, 5, 5);      // no window 1: nothing moves
    EXPECT_EQ(pointer(0), std::make_pair(33, -4));

    platform::Context none;
    // A context without a backend reports no drags and refuses images.
    EXPECT_EQ(platform::cursorState(none).dragCount, 0);
    EXPECT_EQ(platform::setImageCursor(none, 0, pixels.data(), 4, 4, 16, 0, 0), -1);
    uint8_t keys[platform::KEY_STATE_SIZE];
    // Filling the buffer with 0xFF first proves that keyboardState writes zero into every byte
    // even without a backend.
    std::fill(std::begin(keys), std::end(keys), 0xFF);
    platform::keyboardState(none, keys);
    EXPECT_EQ(std::count(std::begin(keys), std::end(keys), 0), platform::KEY_STATE_SIZE);
}

// The recording of a varied run parses back to the same events, and holds the host's own lines.
TEST_F(InputDeliveryTest, ARecordingParsesBackToTheDeliveredEvents) {
    // The script mixes events this sink has hooks for with events it has none for, such as resize,
    // minimize and close. The round trip shows that the recording keeps every delivered event, not
    // only the ones a hook saw.
    const std::string script =
        "0 seed 5\n0 clock 0\n"
        "1 activate\n1 keydown 160\n1 keydown 66 2\n"
        "2 keyup 66 2\n2 keyup 160\n2 move -7 9999\n"
        "3 click 1 320 240\n3 wheel -120 1\n"
        "5 dropfile \"/home/ann/a b.txt\"\n5 dropfile \"/home/ann/é \\\\ \\\"q\\\"\\n\\x01/\"\n5 drop\n"
        "6 joystick 1 32768 32768 6\n6 resize 800 600 3\n6 minimize 2\n6 restore 2\n6 maximize 1\n"
        "7 deactivate\n7 close\n7 buttondown 4 1 2 3\n7 buttonup 4 1 2 3\n"
        "9 quit\n";
    openWith(script);
    // Four windows are created so that the window fields 1, 2 and 3 used in the script exist.
    for (int i = 0; i < 4; i++) window(i, 10 * i, 10 * i);
    ASSERT_EQ(platform::openRecording(ctx, dir.file("rec.txt")), 0);
    ctx.frameNumber = 0;
    // recordLine stamps each line with ctx.frameNumber, so the frame must be set before the host
    // writes its own seed line.
    platform::recordLine(ctx, "seed 5");
    // The clock line is written before the pump, so each frame in the recording starts with the
    // host's clock. Frame 9 therefore carries 9*16 = 144 and then the quit.
    for (uint64_t f = 0; f <= 9; f++) {
        ctx.frameNumber = f;
        platform::recordLine(ctx, "clock " + std::to_string(f * 16));
        platform::pumpEvents(ctx, hooks.sink());
    }
    platform::closeRecording(ctx);
    platform::closeRecording(ctx);            // closing twice is safe
    std::string recorded = testsupport::readFile(dir.file("rec.txt"));

    std::vector<platform::InputEvent> given, back;
    std::string error;
    ASSERT_EQ(platform::parseInputScript(script, "script", given, error), 0) << error;
    ASSERT_EQ(platform::parseInputScript(recorded, "rec", back, error), 0) << error << "\n" << recorded;
    // Clock and seed lines are filtered from both sides, because the recording holds the clock
    // values the host wrote rather than the script's.
    auto withoutClockAndSeed = [](const std::vector<platform::InputEvent>& events) {
        Lines out;
        for (const platform::InputEvent& e : events)
            if (e.kind != platform::InputKind::CLOCK && e.kind != platform::InputKind::SEED)
                out.push_back(std::to_string(e.frame) + " " + platform::formatInputEvent(e));
        return out;
    };
    EXPECT_EQ(withoutClockAndSeed(back), withoutClockAndSeed(given)) << recorded;
    // The first 37 bytes reach into the activate line of frame 1, just after the host's clock 16.
    EXPECT_EQ(recorded.substr(0, 37), "0 seed 5\n0 clock 0\n1 clock 16\n1 activ");
    // A non-zero window field is written after the event's numbers.
    EXPECT_NE(recorded.find("\n1 keydown 66 2\n"), std::string::npos) << recorded;
    // The click of frame 3 is recorded as its two halves, with the buttonup placed after frame 4's
    // clock line.
    EXPECT_NE(recorded.find("\n3 buttondown 1 320 240\n3 wheel -120 1\n4 clock 64\n4 buttonup 1 320 240\n"),
              std::string::npos)
        << recorded;
    // The last 19 bytes are exactly frame 9's two lines, 12 bytes for the clock and 7 for the
    // quit.
    EXPECT_EQ(recorded.substr(recorded.size() - 19), "9 clock 144\n9 quit\n");
}

// Writes fail for every descriptor but the standard streams; what goes to stderr is kept.
std::string* failedWrites = nullptr;
// failedWrites must point to a string before this function is installed. Stderr writes report
// their full size so the message arrives whole.
long failingWrite(int fd, const void* buffer, size_t size) {
    if (fd == STDERR_FILENO) {
        failedWrites->append(static_cast<const char*>(buffer), size);
        return static_cast<long>(size);
    }
    if (fd == STDOUT_FILENO) return ::write(fd, buffer, size);
    errno = ENOSPC;
    return -1;
}

TEST_F(InputDeliveryTest, ARecordingThatCannotBeWrittenIsReportedOnce) {
    openWith("");
    std::string err;
    failedWrites = &err;
    // The failing write is installed before openRecording, and the open still succeeds. So the
    // failure shows up only when the buffered lines are written out.
    platform::sys.write = failingWrite;
    ASSERT_EQ(platform::openRecording(ctx, dir.file("rec.txt")), 0);
    std::string big(10000, 'x');
    for (int i = 0; i < 20; i++) platform::recordLine(ctx, big);   // overflows the buffer several times
    platform::closeRecording(ctx);
    platform::resetSysCalls();
    failedWrites = nullptr;
    // The message appears once even though the buffer overflowed many times. It carries the
    // strerror text for ENOSPC and the note that recording stops.
    EXPECT_EQ(err, "zethra: cannot write the recording " + dir.file("rec.txt") +
                       ": No space left on device (the rest of the run is not recorded)\n");
    // After the failure the recording is dropped, so recordFile is null.
    EXPECT_EQ(ctx.recordFile, nullptr);

    platformtest::StderrCapture capture;
    // A recording inside a folder that does not exist cannot be created. The open returns -1 and
    // reports the problem on stderr.
    EXPECT_EQ(platform::openRecording(ctx, dir.file("missing/rec.txt")), -1);
    EXPECT_NE(capture.text.find("cannot create the recording"), std::string::npos) << capture.text;
    platform::recordLine(ctx, "seed 1");     // nothing open: nothing happens
}

TEST(SdlKeyTableTest, ExactRows) {
    struct Case {
        int scancode, keycode, virtualKey;
    } cases[] = {
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
        {SDL_SCANCODE_A, SDLK_a, 65},
        {SDL_SCANCODE_A, SDLK_q, 81},             // AZERTY: the key in A's place types Q
        {SDL_SCANCODE_SEMICOLON, SDLK_m, 77},     // and the one in ';' place types M
        {SDL_SCANCODE_Q, 0x0439, 81},             // a Cyrillic layout: the place decides
        {SDL_SCANCODE_Z, SDLK_z, 90},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, 49},
        {SDL_SCANCODE_0, SDLK_0, 48},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 96},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, 105},
        {SDL_SCANCODE_F1, SDLK_F1, 112},
        {SDL_SCANCODE_F24, SDLK_F24, 135},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 160},
        {SDL_SCANCODE_RALT, SDLK_RALT, 165},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 192},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 222},
        {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 226},
        {SDL_SCANCODE_MUTE, SDLK_MUTE, 0},        // no code
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
        {SDL_NUM_SCANCODES - 1, 0, 0},
        {SDL_NUM_SCANCODES, 0, 0},
        {-1, 0, 0},
    };
    // A letter follows the layout's keycode when the keycode is a Latin letter: scancode A with
    // keycode q gives 81. Otherwise the scancode's place decides, as for the non-Latin keycode on
    // Q and the digit row whose keycode is '&'. Scancodes outside 0 to SDL_NUM_SCANCODES-1 give 0.
    for (const Case& c : cases)
        EXPECT_EQ(platform::virtualKeyOfSdlKey(c.scancode, c.keycode), c.virtualKey) << c.scancode << " " << c.keycode;
}

// Every one of the 117 codes the engine polls comes from some SDL key: pressing every key of the
// table leaves each of them down (16, 17 and 18 through the sided keys).
TEST_F(InputDeliveryTest, EveryPolledCodeComesFromSomeSdlKey) {
    openWith("");
    // Eleven single codes plus ranges of 9, 14, 26, 40, 6, 7 and 4 codes add up to 117.
    std::vector<int> polled = {8, 9, 13, 16, 17, 18, 19, 27, 144, 145, 226};
    for (int k = 32; k <= 40; k++) polled.push_back(k);
    for (int k = 44; k <= 57; k++) polled.push_back(k);
    for (int k = 65; k <= 90; k++) polled.push_back(k);
    for (int k = 96; k <= 135; k++) polled.push_back(k);
    for (int k = 160; k <= 165; k++) polled.push_back(k);
    for (int k = 186; k <= 192; k++) polled.push_back(k);
    for (int k = 219; k <= 222; k++) polled.push_back(k);
    ASSERT_EQ(polled.size(), 117u);
    std::set<int> produced;
    for (int s = 0; s < SDL_NUM_SCANCODES; s++) {
        // A keycode of 0 lets the scancode alone decide, so each scancode's own code is pressed.
        int key = platform::virtualKeyOfSdlKey(s, 0);
        if (key == 0) continue;
        produced.insert(key);
        platform::InputEvent e;
        e.kind = platform::InputKind::KEY_DOWN;
        e.args[0] = key;
        // Each key is delivered directly, without a script or a pump. The key state still records
        // it, and the sided modifiers set their generic codes.
        platform::deliverInputEvent(ctx, e, hooks.sink());
    }
    uint8_t keys[platform::KEY_STATE_SIZE];
    platform::keyboardState(ctx, keys);
    for (int k : polled) EXPECT_EQ(keys[k], 0x80) << k;
    EXPECT_EQ(produced.count(16) + produced.count(17) + produced.count(18), 0u);   // only through the sides
    std::set<int> extra;
    for (int k : produced)
        if (std::find(polled.begin(), polled.end(), k) == polled.end()) extra.insert(k);
    // The table yields exactly four codes outside the polled set: 20, 91, 92 and 93.
    EXPECT_EQ(extra, (std::set<int>{20, 91, 92, 93}));
}

}  // namespace
