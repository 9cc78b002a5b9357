// Screen-saver builds: the start mode from the first argument and the preview bitmap.
#include <cctype>

#include "host/hostLocal.h"

namespace host {

namespace {

// The file header is 14 bytes and the info header at least 40, so a valid bitmap is at least 54
// bytes; the pixel offset is read at byte 10 and the header fields from byte 14 on.
constexpr size_t BMP_FILE_HEADER = 14;
constexpr size_t BMP_INFO_HEADER = 40;
constexpr int MAX_PREVIEW_SIDE = 4096;      // pixels; a larger preview is refused

// Little-endian read: the bytes 0x36, 0, 0, 0 give 54.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Shows the preview in a window until the window is closed (headless: nothing to show).
void runPreview(Engine& e) {
    PreviewImage image;
    // A malformed bitmap or a headless run ends the preview quietly, and screenSaverStart still
    // returns 1.
    if (decodePreviewBitmap(e.host.previewBitmap.data(), e.host.previewBitmap.size(), image) < 0) return;
    if (e.platform.headless) return;
    platform::WindowDesc desc;
    desc.width = image.width;
    desc.height = image.height;
    desc.titleUtf8 = "Preview";
    desc.visible = true;
    if (platform::createWindow(e.platform, 0, desc) < 0) return;
    bool closed = false;
    platform::EventSink sink;
    sink.user = &closed;
    // The handlers capture nothing, so they reach the closed flag through sink.user.
    sink.systemCommand = [](void* user, int, platform::SystemCommand c) {
        if (c == platform::SystemCommand::CLOSE) *static_cast<bool*>(user) = true;
    };
    sink.quit = [](void* user) { *static_cast<bool*>(user) = true; };
    // The frame is presented again every 50 ms until a close command, a quit or a nonzero
    // pumpEvents result.
    while (!closed) {
        platform::presentFrame(e.platform, 0, image.bgra.data(), image.width, image.height, image.width * 4);
        if (platform::pumpEvents(e.platform, sink) != 0) break;
        platform::sleepMs(e.platform.clock, 50);
    }
    platform::destroyWindow(e.platform, 0);
}

}  // namespace

int decodePreviewBitmap(const uint8_t* data, size_t size, PreviewImage& out) {
    if (!data || size < BMP_FILE_HEADER + BMP_INFO_HEADER || data[0] != 'B' || data[1] != 'M') return -1;
    uint32_t pixelOffset = le32(data + 10);
    uint32_t infoSize = le32(data + 14);
    int32_t width = static_cast<int32_t>(le32(data + 18));
    int32_t height = static_cast<int32_t>(le32(data + 22));
    uint16_t bitsPerPixel = le16(data + 28);
    uint32_t compression = le32(data + 30);
    // Only uncompressed 24-bit bitmaps are accepted.
    if (infoSize < BMP_INFO_HEADER || bitsPerPixel != 24 || compression != 0) return -1;
    // A negative height means the rows are stored top-down.
    bool topDown = height < 0;
    int64_t rows = topDown ? -int64_t(height) : height;
    if (width <= 0 || rows <= 0 || width > MAX_PREVIEW_SIDE || rows > MAX_PREVIEW_SIDE) return -1;
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    // pixelOffset > size is tested before size - pixelOffset, so the subtraction cannot wrap, and
    // with both sides at most 4096 the 64-bit product cannot overflow.
    if (pixelOffset < BMP_FILE_HEADER + infoSize || pixelOffset > size || stride * uint64_t(rows) > size - pixelOffset)
        return -1;
    out.width = width;
    out.height = static_cast<int>(rows);
    out.bgra.assign(size_t(width) * size_t(rows) * 4, 0);
    for (int64_t y = 0; y < rows; y++) {
        // A bottom-up file stores output row y as file row rows - 1 - y.
        const uint8_t* src = data + pixelOffset + stride * uint64_t(topDown ? y : rows - 1 - y);
        uint8_t* dst = out.bgra.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; x++) {
            dst[x * 4 + 0] = src[x * 3 + 0];
            dst[x * 4 + 1] = src[x * 3 + 1];
            dst[x * 4 + 2] = src[x * 3 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    return 0;
}

// Returns 0 to run the game and 1 to end; the argument is lowercased, so "/P" acts as "/p".
int screenSaverStart(Engine& e) {
    if (!e.host.screenSaverBuild) return 0;
    const std::vector<std::string>& args = e.host.options.gameArgs;
    std::string first = args.empty() ? std::string() : lower(args[0]);
    if (first == "/p" || first == "-p") {
        runPreview(e);
        return 1;
    }
    if (first == "/a") return 1;
    // No argument, or "/c" alone, shows the message box and ends.
    if (first.empty() || (first == "/c" && args.size() == 1)) {
        platform::messageBox(e.platform, "情報", "スクリーンセーバー\n\nVersion 1.00", platform::Buttons::OK);
        return 1;
    }
    return 0;   // "/s" and anything else: run the game as a screen saver
}

}  // namespace host
