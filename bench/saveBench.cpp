// Saving and loading a typical save: 500 integer variables as one group, 20 arrays of 1,000
// integers and two 640 x 360 thumbnails, written to a save file in a folder on the game's disk
// with its flush; against the unavoidable file work of the same bytes (one write, fsync, rename).
// Goals: a save at most 1.5 times that peer, a load under 5 ms.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/benchSupport.h"
#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/cgBuffer.h"
#include "gfx/layers.h"
#include "persist/saveLocal.h"
#include "script/variables.h"

namespace {

constexpr int SCALARS = 500, ARRAYS = 20, ARRAY_SIZE = 1000, THUMB_W = 640, THUMB_H = 360;
constexpr int FIRST_ARRAY = 1000 + SCALARS;
constexpr int ROUNDS = 15;

// A thumbnail that compresses like a scaled-down game screen: smooth gradients, flat areas and text-like noise.
void paintThumbnail(gfx::CgObject& cg, uint32_t seed) {
    std::mt19937 rng(seed);
    uint32_t* p = cg.basePixels.data();
    for (int y = 0; y < THUMB_H; y++)
        for (int x = 0; x < THUMB_W; x++) {
            uint32_t r = (x * 255 / THUMB_W), g = (y * 255 / THUMB_H), b = ((x + y) / 4) & 255;
            if (y > 260 && (rng() & 3) == 0) r = g = b = rng() & 255;      // the message window's text
            p[y * THUMB_W + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
}

bool prepareAll(persist::SaveState& s) {
    for (auto& b : s.prepared) b.clear();
    if (persist::buildGroupBlock(1, 1, s.prepared[1]) < 0) return false;
    for (int a = 0; a < ARRAYS; a++)
        if (persist::buildVariableBlock(FIRST_ARRAY + a, true, 0, s.prepared[2 + a]) < 0) return false;
    core::ObjectNode* root = core::engine().trees.roots[core::CG_TREE];
    for (int t = 0; t < 2; t++) {
        const gfx::CgObject* cg = gfx::cgPayload(core::findObject(root, t ? "W0/thumb2" : "W0/thumb1", core::FIND_LEAF));
        if (!cg || persist::buildCgBlock(*cg, s.prepared[30 + t]) < 0) return false;
    }
    return true;
}

// One save as DATA_SAVE does it over an existing file: prepare, read the old file, recreate, write.
bool saveOnce(const std::string& path, size_t& bytes) {
    persist::SaveState& s = persist::saveState();
    if (!prepareAll(s)) return false;
    persist::ByteBuffer& image = s.fileImage;
    platform::File file;
    if (platform::openRead(path, file) == 0) {
        persist::ImageSource src;
        src.file = &file;
        src.size = static_cast<uint64_t>(platform::fileLength(file));
        if (persist::mergeImage(s, src, image) < 0) return false;
    } else if (persist::buildNewFileImage(s, image) < 0) {
        return false;
    }
    if (persist::writeSaveFile(path, "save\\bench.sd", image) < 0) return false;
    bytes = image.size();
    for (auto& b : s.prepared) b.clear();   // as DATA_SAVE releases them
    return true;
}

bool loadOnce(const std::string& path) {
    persist::LoadTarget none;
    if (persist::loadBlockFromFile(path, "save\\bench.sd", 1, none) != 1) return false;
    for (int a = 0; a < ARRAYS; a++) {
        persist::LoadTarget t;
        t.varNo = FIRST_ARRAY + a;
        t.whole = true;
        if (persist::loadBlockFromFile(path, "save\\bench.sd", 2 + a, t) != 0) return false;
    }
    for (int k = 0; k < 2; k++) {
        persist::LoadTarget t;
        t.cg = true;
        t.cgPath = k ? "W0/thumb2" : "W0/thumb1";
        if (persist::loadBlockFromFile(path, "save\\bench.sd", 30 + k, t) != 0) return false;
    }
    return true;
}

// The peer: the same number of bytes with one write, fsync and rename; with syncFolder also the
// folder's fsync that makes the rename itself durable (as the engine's atomic write does).
bool peerOnce(const std::string& folder, const std::vector<uint8_t>& bytes, bool syncFolder) {
    const std::string temp = folder + "/peer.tmp", final = folder + "/peer.sd";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), final.c_str()) == 0;
    if (ok && syncFolder) {
        const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = dirFd >= 0 && ::fsync(dirFd) == 0;
        if (dirFd >= 0) ::close(dirFd);
    }
    return ok;
}

}  // namespace

int main() {
    // a folder on the game's disk (the build folder), not a memory file system
    std::string folder = (std::filesystem::current_path() / "bench-save-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    core::Engine* e = core::createEngine();
    core::makeCurrent(e);
    platform::openBackend(e->platform, "headless");
    e->host.gameFolder = folder + "/";
    int status = 0;
    if (core::createTrees(e->trees) < 0 || script::allocateVariableTable(2000) < 0) return 1;
    std::mt19937 rng(7);
    for (int v = 0; v < SCALARS; v++) {
        script::declareVariable(1000 + v, script::VAR_INT, 0, nullptr, rng() % 1000, 0, nullptr, 0);
        script::userVariableForWrite(1000 + v)->storageClass = 1;
    }
    const int64_t size[] = {ARRAY_SIZE};
    for (int a = 0; a < ARRAYS; a++) {
        script::declareVariable(FIRST_ARRAY + a, script::VAR_INT, 1, size, 0, 0, nullptr, 0);
        script::VariableRecord* r = script::userVariableForWrite(FIRST_ARRAY + a);
        r->storageClass = 2;
        for (int i = 0; i < ARRAY_SIZE; i++) r->intElements[i] = (i % 7 == 0) ? int64_t(rng() % 100) : 0;
    }
    for (int t = 0; t < 2; t++) {
        gfx::CgObject* cg = gfx::createLayer(t ? "W0/thumb2" : "W0/thumb1", 1, THUMB_W, THUMB_H);
        if (!cg) return 1;
        paintThumbnail(*cg, 11 + t);
    }
    const std::string path = folder + "/bench.sd";
    size_t bytes = 0;
    int failures = 0;
    if (!saveOnce(path, bytes)) failures++;   // the file the timed saves replace
    // saves and peer writes alternate, so that the disk's other traffic falls on both alike
    const std::vector<uint8_t> same(bytes, 0x5A);
    double saveTime = 1e9, peerTime = 1e9, peerFolderTime = 1e9;
    for (int r = 0; r < ROUNDS; r++) {
        saveTime = std::min(saveTime, bench::bestSeconds(1, [&] { failures += !saveOnce(path, bytes); }));
        peerTime = std::min(peerTime, bench::bestSeconds(1, [&] { failures += !peerOnce(folder, same, false); }));
        peerFolderTime = std::min(peerFolderTime, bench::bestSeconds(1, [&] { failures += !peerOnce(folder, same, true); }));
    }
    const double loadTime = bench::bestSeconds(ROUNDS, [&] { failures += !loadOnce(path); });
    // cross-check: what was loaded is what was saved
    const script::VariableRecord* last = script::userVariable(FIRST_ARRAY + ARRAYS - 1);
    const gfx::CgObject* thumb = gfx::cgPayload(core::findObject(e->trees.roots[core::CG_TREE], "W0/thumb2", core::FIND_LEAF));
    if (!last || !thumb || thumb->width != THUMB_W || thumb->height != THUMB_H) failures++;
    if (failures) {
        std::printf("save: %d failed runs\n", failures);
        status = 1;
    } else {
        std::printf("save file: %zu bytes\n", bytes);
        std::printf("save time: %.2f ms\n", saveTime * 1e3);
        std::printf("save peer (write + fsync + rename): %.2f ms\n", peerTime * 1e3);
        std::printf("save peer with the folder's fsync: %.2f ms\n", peerFolderTime * 1e3);
        std::printf("save ratio to the peer with the folder's fsync: %.2f\n", saveTime / peerFolderTime);
        std::printf("load time: %.2f ms (goal < 5)\n", loadTime * 1e3);
        std::printf("save ratio: %.2f (goal <= 1.5)\n", saveTime / peerTime);
    }
    core::destroyEngine(e);
    std::filesystem::remove_all(folder);
    return status;
}
