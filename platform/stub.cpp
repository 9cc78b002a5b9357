// Placeholder until the platform layer lands.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <iconv.h>

namespace platform {
// The system-call table keeps its default values, and resetSysCalls does nothing to it.
SysCalls sys{};
void resetSysCalls() {}
// Pairs with allocBuffer's std::malloc, so a Buffer releases its memory with std::free.
void FreeDeleter::operator()(void* p) const { std::free(p); }
// Asks for at least one byte because std::malloc(0) may return null, which callers would read as
// failure. An empty file thus still yields a valid buffer.
Buffer allocBuffer(size_t size) { return Buffer(static_cast<uint8_t*>(std::malloc(size ? size : 1))); }
PathKind pathKind(const std::string&) { return PathKind::NONE; }
// The move operations hand over the descriptor and set the source to -1. Neither the assignment
// nor the destructor closes a descriptor.
File::File(File&& o) noexcept : fd(o.fd) { o.fd = -1; }
File& File::operator=(File&& o) noexcept { fd = o.fd; o.fd = -1; return *this; }
File::~File() {}
// These file calls only report failure. Whole-file reads go through stdio in readWholeFile
// instead.
int openRead(const std::string&, File&) { return -2; }
int64_t fileLength(File&) { return -1; }
long readFull(File&, void*, size_t) { return -1; }
// Reads in 4096-byte chunks and gives up with -EFBIG once the total passes maxSize, so a file of
// exactly maxSize succeeds. With maxSize 4096, a 4097-byte file fails after the second chunk. Any
// open failure returns -ENOENT. out and outSize change only on success.
int readWholeFile(const std::string& path, Buffer& out, size_t& outSize, size_t maxSize) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -ENOENT;
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.append(chunk, n);
        if (bytes.size() > maxSize) { std::fclose(f); return -EFBIG; }
    }
    std::fclose(f);
    out = allocBuffer(bytes.size());
    if (!out) return -ENOMEM;
    if (!bytes.empty()) std::memcpy(out.get(), bytes.data(), bytes.size());
    outSize = bytes.size();
    return 0;
}
int writeFileAtomic(const std::string&, const void*, size_t) { return -1; }
int listDirectory(const std::string&, std::vector<std::string>&) { return -1; }
int makeDirectory(const std::string&) { return -1; }
int removeFile(const std::string&) { return -1; }
int setCurrentDirectory(const std::string&) { return -1; }
std::string currentDirectory() { return "."; }
int probeWritableFolder(const std::string&) { return 0; }
namespace {
// Only 936 and 950 have their own names; every other code page, 0 included, converts as CP932.
const char* codePageName(int codePage) {
    switch (codePage) {
    case 936: return "CP936";
    case 950: return "BIG5";
    default: return "CP932";
    }
}
// Converts through iconv into a 256-byte buffer, appending each piece. E2BIG only means the buffer
// filled, so the loop simply goes round again. Any other error appends bad and skips skip input
// bytes, or one whole UTF-8 character when skip is 0. If iconv cannot open the pair, the text
// comes back unchanged.
std::string convert(std::string_view text, const char* to, const char* from, std::string_view bad, size_t skip) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Keeps whatever was converted before the stop, whether iconv finished, filled the buffer
        // or hit bad input.
        out.append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out.append(bad);
            size_t step = skip;
            // Steps over the lead byte and its 10xxxxxx continuation bytes. For C3 A9, step starts
            // at 1, A9 & 0xC0 is 0x80, and step ends at 2.
            if (skip == 0) {  // one UTF-8 character
                step = 1;
                while (step < inLeft && (static_cast<unsigned char>(in[step]) & 0xC0) == 0x80) step++;
            }
            // Clamps the step so a truncated sequence at the end cannot move past the input.
            step = step < inLeft ? step : inLeft;
            in += step;
            inLeft -= step;
        }
    }
    iconv_close(cd);
    return out;
}
}  // namespace
// Decoding replaces each bad byte with U+FFFD. Encoding replaces each unencodable UTF-8 character
// with '?'.
std::string toUtf8(std::string_view t, int codePage) { return convert(t, "UTF-8", codePageName(codePage), "\xEF\xBF\xBD", 1); }
std::string fromUtf8(std::string_view t, int codePage) { return convert(t, codePageName(codePage), "UTF-8", "?", 0); }
void writeStdout(std::string_view t) { std::fwrite(t.data(), 1, t.size(), stdout); }
void writeStderr(std::string_view t) { std::fwrite(t.data(), 1, t.size(), stderr); }
// Time is virtual: sleepMs advances virtualNow without waiting. With virtualNow at 100, sleepMs(c,
// 50) makes nowMs return 150, and the uint32_t count wraps on overflow.
uint32_t nowMs(Clock& c) { return c.virtualNow; }
void sleepMs(Clock& c, uint32_t ms) { c.virtualNow += ms; }
uint32_t processorCount() { return 1; }
// Marks the context headless and reports success. The window calls accept everything but keep
// nothing: windowExists is false and the client size is 0 by 0.
int openBackend(Context& ctx, const char*) { ctx.headless = true; return 0; }
void closeBackend(Context&) {}
const char* backendName(const Context&) { return "stub"; }
int createWindow(Context&, int, const WindowDesc&) { return 0; }
void destroyWindow(Context&, int) {}
bool windowExists(Context&, int) { return false; }
void showWindow(Context&, int, ShowCommand) {}
void setWindowTitle(Context&, int, const std::string&) {}
void windowClientSize(Context&, int, int& w, int& h) { w = h = 0; }
int presentFrame(Context&, int, const uint8_t*, int, int, int) { return 0; }
bool lastPresentedFrame(Context&, int, std::vector<uint8_t>&, int&, int&) { return false; }
int pumpEvents(Context&, const EventSink&) { return 0; }
// Returns a fixed 1920 by 1080 screen, whatever the context.
ScreenInfo screenInfo(Context&) { return {1920, 1080, 32, 60}; }
// Answers without showing anything: OK for message boxes, exit for error dialogs.
int messageBox(Context&, const std::string&, const std::string&, Buttons) { return ANSWER_OK; }
int errorDialog(Context&, const std::string&, const std::string&, bool) { return ANSWER_EXIT; }
// The lock is always granted and no remote request ever arrives, while sending one fails.
int acquireInstanceLock(const std::string&, bool, InstanceLock&) { return 0; }
void releaseInstanceLock(InstanceLock&) {}
int sendRemoteRequest(const std::string&, int) { return -1; }
int pollRemoteRequest(InstanceLock&) { return 0; }
// Every folder query gives /tmp, while executablePath is empty and environment values are empty
// strings.
std::string runtimeFolder() { return "/tmp"; }
std::string executablePath() { return ""; }
int spawnProcess(const std::string&, const std::vector<std::string>&) { return -1; }
int openWithDesktop(const std::string&) { return -1; }
int createSharedMemory(const std::string&, size_t, SharedMemory&) { return -1; }
int openSharedMemory(const std::string&, SharedMemory&) { return -1; }
void closeSharedMemory(SharedMemory&, bool) {}
std::string homeFolder() { return "/tmp"; }
std::string appDataFolder() { return "/tmp"; }
std::string documentsFolder() { return "/tmp"; }
std::string configFolder() { return "/tmp"; }
std::string environmentValue(const char*) { return ""; }
// registryRead returns -2, the same value openRead uses, while writes and deletes return -1.
int registryRead(const std::string&, const std::string&, std::string&) { return -2; }
int registryWrite(const std::string&, const std::string&, const std::string&) { return -1; }
int registryDelete(const std::string&, const std::string&) { return -1; }
}  // namespace platform
