// Input through a real window on the private Xvfb display: pointer motion, clicks, keys, the wheel
// and leaving the window are sent as real X events with xdotool; the key state, the pointer, the
// hooks and the recording show what the sdl backend made of them. Also the cursor calls and a
// window drag on a real window.
#include <SDL.h>

#include <cstdlib>
#include <functional>

#include "display/displayTestSupport.h"
#include "platform/platformLocal.h"
#include "platform/platformTestSupport.h"

// Weak declarations: without the leak sanitizer's runtime linked in, these addresses are null, so
// each call below is guarded by a check of the function itself.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

using Lines = std::vector<std::string>;

// Turns each event the backend hands to the EventSink into one text line, so tests can look for
// exact strings. The lambdas capture nothing and reach this object through the user pointer, so
// the Hooks must outlive every pump that uses its sink.
struct Hooks {
    Lines lines;
    platform::EventSink sink() {
        platform::EventSink s;
        s.user = this;
        // Key code first, then window: the letter a on window 0 gives "key 65 0".
        s.keyDown = [](void* u, int w, int key) { add(u, "key " + std::to_string(key) + " " + std::to_string(w)); };
        s.mouseButtonDown = [](void* u, int w, int b, int x, int y) {
            // Button, client x and y, then window, as in "button 1 40 30 0".
            add(u, "button " + std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::to_string(w));
        };
        // Wheel delta then window; one notch turned away from the user is checked as "wheel 120
        // 0".
        s.wheel = [](void* u, int w, int d) { add(u, "wheel " + std::to_string(d) + " " + std::to_string(w)); };
        // Each path is wrapped in brackets, so a name with a space such as "b c.txt" stays one
        // item in the line.
        s.filesDropped = [](void* u, int w, const std::vector<std::string>& paths) {
            std::string line = "drop " + std::to_string(w);
            for (const std::string& p : paths) line += " [" + p + "]";
            add(u, line);
        };
        return s;
    }
    static void add(void* u, const std::string& line) { static_cast<Hooks*>(u)->lines.push_back(line); }
    // Only asks whether the line was ever added; order and repeats are not checked.
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

class InputWindowTest : public platformtest::SysCallsFixture {
protected:
    platform::Context ctx;
    Hooks hooks;
    testsupport::TempDir dir;
    // Read once in SetUp; at() adds them to client coordinates to get the desktop coordinates that
    // xdotool needs.
    int left = 0, top = 0;                  // the client area's place on the desktop
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(displaytest::useTestDisplay());
        // leakChecksOff is set only after useTestDisplay passed, so TearDown re-enables leak
        // checks only when SetUp got this far.
        if (__lsan_disable) __lsan_disable();
        leakChecksOff = true;
        ASSERT_EQ(platform::openBackend(ctx, "sdl"), 0);
        platform::WindowDesc desc;
        desc.width = 200;
        desc.height = 150;
        desc.x = 100;
        desc.y = 100;
        desc.titleUtf8 = "input";
        desc.visible = true;
        // Window 0 is 200 x 150, asked to be at 100,100 and shown at once.
        ASSERT_EQ(platform::createWindow(ctx, 0, desc), 0);
        // A 200 x 150 frame of 4-byte pixels, with a row pitch of 200 * 4 = 800 bytes.
        std::vector<uint8_t> frame(200 * 150 * 4, 0x30);
        ASSERT_EQ(platform::presentFrame(ctx, 0, frame.data(), 200, 150, 200 * 4), 0);
        // A condition that never holds makes this five plain pump rounds, at most about 5 x 50 ms,
        // giving the window time to appear before its place is read.
        pumpUntil([] { return false; }, 5);
        // The place the window actually got, which may differ from the 100,100 asked for.
        platform::windowPosition(ctx, 0, left, top);
    }
    void TearDown() override {
        platform::closeRecording(ctx);
        platform::closeBackend(ctx);
        if (leakChecksOff && __lsan_enable) __lsan_enable();
        platformtest::SysCallsFixture::TearDown();
    }
    bool leakChecksOff = false;

    // Pumps until done() holds, waiting for SDL's next event between pumps (rounds bounds it).
    bool pumpUntil(const std::function<bool()>& done, int rounds = 200) {
        // With the default of 200 rounds, a condition that never holds gives up after about 200 x
        // 50 ms.
        for (int i = 0; i < rounds; i++) {
            // A fresh sink each round, all pointing at the same hooks, so lines pile up across
            // rounds.
            platform::pumpEvents(ctx, hooks.sink());
            if (done()) return true;
            // A null event pointer waits for an event without taking it from the queue; the wait
            // ends early when one arrives.
            SDL_WaitEventTimeout(nullptr, 50);
        }
        return false;
    }
    void xdotool(const std::string& args) {
        // A non-zero exit status from xdotool fails the test, and the failing command is printed
        // with it.
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }
    // For example, with the window at 100,100, at(40, 30) gives "140 130".
    std::string at(int x, int y) { return std::to_string(left + x) + " " + std::to_string(top + y); }
    bool keyDown(int key) {
        uint8_t keys[platform::KEY_STATE_SIZE];
        platform::keyboardState(ctx, keys);
        // A key or button counts as down when the high bit of its state byte is set.
        return keys[key] & 0x80;
    }
    bool pointerAt(int x, int y) {
        int px = 0, py = 0;
        // The position is in client coordinates, so it goes negative once the pointer is left or
        // above the window.
        return platform::cursorPosition(ctx, 0, px, py) && px == x && py == y;
    }
};

TEST_F(InputWindowTest, RealKeysClicksWheelAndLeavingReachTheStateAndTheRecording) {
    ASSERT_EQ(platform::openRecording(ctx, dir.file("rec.txt")), 0);
    // Every line recorded while this frame number is set starts with "7".
    ctx.frameNumber = 7;
    xdotool("mousemove " + at(40, 30));
    EXPECT_TRUE(pumpUntil([&] { return pointerAt(40, 30); }));

    xdotool("mousedown 1");
    // Mouse buttons are read from the same key-state array as keys, at index MOUSE_LEFT.
    EXPECT_TRUE(pumpUntil([&] { return keyDown(platform::MOUSE_LEFT); }));
    EXPECT_TRUE(hooks.has("button 1 40 30 0"));
    xdotool("mouseup 1");
    EXPECT_TRUE(pumpUntil([&] { return !keyDown(platform::MOUSE_LEFT); }));

    xdotool("keydown a");
    // Pressing the letter a shows up under key code 65, the code of 'A'.
    EXPECT_TRUE(pumpUntil([&] { return keyDown('A'); }));
    EXPECT_TRUE(hooks.has("key 65 0"));
    xdotool("keyup a");
    EXPECT_TRUE(pumpUntil([&] { return !keyDown('A'); }));

    xdotool("keydown Shift_L");
    // While Shift_L is held both entries 160 and 16 must be down, and both must be up after
    // release.
    EXPECT_TRUE(pumpUntil([&] { return keyDown(160); }));
    EXPECT_TRUE(keyDown(16));
    xdotool("keyup Shift_L");
    EXPECT_TRUE(pumpUntil([&] { return !keyDown(160); }));
    EXPECT_FALSE(keyDown(16));

    xdotool("click 4");                      // the wheel turned away from the user
    EXPECT_TRUE(pumpUntil([&] { return hooks.has("wheel 120 0"); }));

    xdotool("mousemove " + at(-50, -60));    // out of the window: the real position shows
    EXPECT_TRUE(pumpUntil([&] { return pointerAt(-50, -60); }));

    // The recording is closed before its file is read back.
    platform::closeRecording(ctx);
    std::string recorded = testsupport::readFile(dir.file("rec.txt"));
    std::vector<platform::InputEvent> events;
    std::string error;
    // The recording has to parse as an input script, so it can be replayed.
    ASSERT_EQ(platform::parseInputScript(recorded, "rec", events, error), 0) << error << "\n" << recorded;
    // Each expected line is searched for on its own, so the order of lines is not checked; all of
    // them carry frame 7.
    for (const char* line : {"7 move 40 30\n", "7 buttondown 1 40 30\n", "7 buttonup 1 40 30\n", "7 keydown 65\n",
                             "7 keyup 65\n", "7 keydown 160\n", "7 keyup 160\n", "7 wheel 120\n", "7 move -50 -60\n"})
        EXPECT_NE(recorded.find(line), std::string::npos) << line << "in\n" << recorded;
}

TEST_F(InputWindowTest, CursorCallsAndAWindowDragOnARealWindow) {
    platform::setSystemCursor(ctx, 0, platform::CursorShape::HAND);
    std::vector<uint8_t> image(16 * 16 * 4, 0xFF);
    // A 16 x 16 image with a pitch of 16 * 4 = 64 bytes and its hot spot at 3,4.
    EXPECT_EQ(platform::setImageCursor(ctx, 0, image.data(), 16, 16, 64, 3, 4), 0);
    EXPECT_EQ(platform::setImageCursor(ctx, 0, image.data(), 16, 16, 64, 8, 8), 0);   // replaces (frees) the first
    platform::CursorState c = platform::cursorState(ctx);
    EXPECT_TRUE(c.image);
    // A hot spot of 8 shows that the second image cursor is the one in effect.
    EXPECT_EQ(c.hotX, 8);
    platform::setCursorVisible(ctx, false);
    EXPECT_FALSE(platform::cursorState(ctx).visible);
    platform::setCursorVisible(ctx, true);

    platform::warpCursor(ctx, 0, 20, 25);    // the real pointer goes there too
    EXPECT_TRUE(pointerAt(20, 25));
    int gx = 0, gy = 0;
    // SDL's global state is in desktop coordinates, so the client point 20,25 must appear at left
    // + 20, top + 25.
    EXPECT_TRUE(pumpUntil([&] {
        SDL_GetGlobalMouseState(&gx, &gy);
        return gx == left + 20 && gy == top + 25;
    })) << gx << "," << gy;

    xdotool("mousedown 1");
    EXPECT_TRUE(pumpUntil([&] { return keyDown(platform::MOUSE_LEFT); }));
    // The drag starts while the left button is held.
    platform::beginWindowDrag(ctx, 0);
    EXPECT_EQ(platform::cursorState(ctx).dragCount, 1);
    // The "--" keeps the negative offset -20 from being read as an option.
    xdotool("mousemove_relative -- 30 -20");
    int x = 0, y = 0;
    EXPECT_TRUE(pumpUntil([&] {
        platform::windowPosition(ctx, 0, x, y);
        // The window follows the pointer by the same offset: 30 to the right and 20 up.
        return x == left + 30 && y == top - 20;
    })) << x << "," << y;
    xdotool("mouseup 1");
    EXPECT_TRUE(pumpUntil([&] { return !keyDown(platform::MOUSE_LEFT); }));
    xdotool("mousemove_relative 10 10");     // the drag has ended: the window stays
    // Five rounds to let any move from the relative motion arrive before the position is checked.
    pumpUntil([] { return false; }, 5);
    platform::windowPosition(ctx, 0, x, y);
    EXPECT_EQ(x, left + 30);
    EXPECT_EQ(y, top - 20);
}

// SDL's drop events (pushed as the desktop's drag and drop would send them) become one drop; the
// folder gets its '/'.
TEST_F(InputWindowTest, DroppedItemsArriveAsOneDropWithFoldersMarked) {
    dir.write("a.txt", "a");
    dir.write("b c.txt", "b");
    dir.mkdir("folder");
    Uint32 id = 0;
    // Finds the SDL id of the fixture's window by its title, trying ids 1 to 999.
    for (Uint32 i = 1; i < 1000 && !id; i++) {
        SDL_Window* w = SDL_GetWindowFromID(i);
        if (w && std::string(SDL_GetWindowTitle(w)) == "input") id = i;
    }
    ASSERT_NE(id, 0u);
    ASSERT_EQ(platform::openRecording(ctx, dir.file("rec.txt")), 0);
    ctx.frameNumber = 3;
    // An empty path stands for no file, as used for DROPBEGIN and DROPCOMPLETE. Each given path is
    // copied with SDL_strdup, so it outlives the local string.
    auto push = [&](Uint32 type, const std::string& path) {
        SDL_Event e{};
        e.drop.type = type;
        e.drop.windowID = id;
        e.drop.file = path.empty() ? nullptr : SDL_strdup(path.c_str());
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // Round 0 drops a.txt, the folder and b c.txt with a key press pushed in the middle; round 1
    // drops only a.txt and b c.txt.
    for (int round = 0; round < 2; round++) {   // a second drop replaces the first
        push(SDL_DROPBEGIN, "");
        push(SDL_DROPFILE, dir.file("a.txt"));
        if (round == 0) {
            push(SDL_DROPFILE, dir.file("folder"));
            SDL_Event key{};                 // another event in the middle of the drop
            key.key.type = SDL_KEYDOWN;
            key.key.keysym.scancode = SDL_SCANCODE_SPACE;
            ASSERT_EQ(SDL_PushEvent(&key), 1);
        }
        push(SDL_DROPFILE, dir.file("b c.txt"));
        push(SDL_DROPCOMPLETE, "");
    }
    // Three lines are expected: the space key and two drops.
    EXPECT_TRUE(pumpUntil([&] { return hooks.lines.size() >= 3; }));
    // The key's line comes first even though it was pushed in the middle of the first drop. Each
    // drop becomes a single line and the folder's path ends in '/'.
    EXPECT_EQ(hooks.lines, (Lines{"key 32 0", "drop 0 [" + dir.file("a.txt") + "] [" + dir.file("folder/") + "] [" +
                                      dir.file("b c.txt") + "]",
                                  "drop 0 [" + dir.file("a.txt") + "] [" + dir.file("b c.txt") + "]"}));
    platform::closeRecording(ctx);
    std::vector<platform::InputEvent> events;   // the drop's lines stand together: it reads back
    std::string error;
    EXPECT_EQ(platform::parseInputScript(testsupport::readFile(dir.file("rec.txt")), "rec", events, error), 0) << error;
    // In the recording, the first drop's dropfile lines stand next to each other and are followed
    // by "3 drop".
    EXPECT_NE(testsupport::readFile(dir.file("rec.txt"))
                  .find("3 dropfile \"" + dir.file("a.txt") + "\"\n3 dropfile \"" + dir.file("folder/") +
                        "\"\n3 dropfile \"" + dir.file("b c.txt") + "\"\n3 drop\n"),
              std::string::npos)
        << testsupport::readFile(dir.file("rec.txt"));
}

// A virtual joystick attached before the backend opens: its axes read 0..65535 (32768 at rest),
// its buttons as the mask, each change recorded; detached, it does not answer.
TEST_F(InputWindowTest, JoysticksReadThroughSdl) {
    // The backend is closed so the joystick is already there when it opens again.
    platform::closeBackend(ctx);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // A virtual game controller with 2 axes, 3 buttons and no hats.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 3, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_EQ(platform::openBackend(ctx, "sdl"), 0);
    EXPECT_EQ(platform::joystickCount(ctx), SDL_NumJoysticks());
    ASSERT_GE(platform::joystickCount(ctx), 1);
    // The test's own handle, used to set the virtual axes and buttons.
    SDL_Joystick* js = SDL_JoystickOpen(device);
    ASSERT_NE(js, nullptr);
    ASSERT_EQ(platform::openRecording(ctx, dir.file("rec.txt")), 0);
    ctx.frameNumber = 2;
    platform::JoystickReading r;
    // SDL's axis range -32768..32767 is read shifted by 32768, so an axis at rest (0) reads 32768.
    EXPECT_TRUE(pumpUntil([&] { return platform::readJoystick(ctx, device, r) && r.x == 32768; }, 20));
    EXPECT_EQ(r.y, 32768u);
    EXPECT_EQ(r.buttons, 0u);
    ctx.frameNumber = 3;
    // Traced through the shift: -32768 reads 0, and 32767 on the second axis reads 65535.
    SDL_JoystickSetVirtualAxis(js, 0, -32768);
    SDL_JoystickSetVirtualAxis(js, 1, 32767);
    // Button 2 is bit 2 of the mask, so the mask reads 4.
    SDL_JoystickSetVirtualButton(js, 2, 1);
    EXPECT_TRUE(pumpUntil([&] { return platform::readJoystick(ctx, device, r) && r.buttons == 4; }, 20));
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 65535u);
    ctx.frameNumber = 4;
    pumpUntil([] { return false; }, 2);       // nothing changed: nothing more recorded
    SDL_JoystickDetachVirtual(device);
    // Once detached, reading the same device number fails.
    EXPECT_TRUE(pumpUntil([&] { return !platform::readJoystick(ctx, device, r); }, 20));
    platform::closeRecording(ctx);
    SDL_JoystickClose(js);
    platform::closeBackend(ctx);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    std::string d = std::to_string(device);
    // Exactly two lines, frame 2 at rest and frame 3 after the change; frame 4 adds nothing.
    EXPECT_EQ(testsupport::readFile(dir.file("rec.txt")),
              "2 joystick " + d + " 32768 32768 0\n3 joystick " + d + " 0 65535 4\n");
}

// A joystick plugged in after the start takes the first free number and reads like one found at
// start; unplugged, its number is free again for the next one.
TEST_F(InputWindowTest, JoysticksPluggedInWhileRunningAreRead) {
    platform::closeBackend(ctx);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // No joystick may be there before the backend opens, so the one plugged in below is the first.
    ASSERT_EQ(SDL_NumJoysticks(), 0);
    ASSERT_EQ(platform::openBackend(ctx, "sdl"), 0);
    EXPECT_EQ(platform::joystickCount(ctx), 0);
    platform::JoystickReading r;
    // Plugged in twice; each time it must get number 0, because unplugging freed it.
    for (int plug = 0; plug < 2; plug++) {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 3, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* js = SDL_JoystickOpen(device);
        ASSERT_NE(js, nullptr);
        // Button 1 is bit 1 of the mask, so the mask reads 2.
        SDL_JoystickSetVirtualButton(js, 1, 1);
        EXPECT_TRUE(pumpUntil([&] { return platform::readJoystick(ctx, 0, r) && r.buttons == 2; }, 20)) << "plug " << plug;
        EXPECT_EQ(platform::joystickCount(ctx), 1) << "plug " << plug;
        // Only one joystick is there, so number 1 does not answer.
        EXPECT_FALSE(platform::readJoystick(ctx, 1, r));
        SDL_JoystickClose(js);
        SDL_JoystickDetachVirtual(device);
        EXPECT_TRUE(pumpUntil([&] { return !platform::readJoystick(ctx, 0, r); }, 20)) << "plug " << plug;
    }
    platform::closeBackend(ctx);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
