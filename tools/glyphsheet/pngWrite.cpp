// Page files: PNG with alpha (8-bit RGBA, rows unfiltered, deflated at the fastest level: the pages
// are mostly transparent), written whole into a temporary file beside the page, flushed to disk and
// renamed over it, so a page on disk is always complete.
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/glyphsheet/glyphsheet.h"

namespace glyph {

namespace {

int fail(std::string& error, std::string message) {
    error = std::move(message);
    return -1;
}

// Writes all of `data` to `fd`, honouring the test seam; false on any failure.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t chunk = std::min<size_t>(size - done, 1 << 16);
        long failAt = pageWriteFailAfter.load();
        if (failAt >= 0 && done + chunk > size_t(failAt)) {
            if (size_t(failAt) > done) (void)::write(fd, data + done, size_t(failAt) - done);
            errno = EIO;
            return false;
        }
        ssize_t n = ::write(fd, data + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

uint8_t* put32(uint8_t* at, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) *at++ = uint8_t(v >> shift);
    return at;
}

// Writes one chunk at `at` (length, type, data, CRC of type and data); returns the end.
uint8_t* putChunk(uint8_t* at, const char type[4], const uint8_t* data, size_t size) {
    at = put32(at, uint32_t(size));
    uint8_t* typeAt = at;
    std::memcpy(at, type, 4);
    if (size) std::memcpy(at + 4, data, size);
    at += 4 + size;
    return put32(at, libdeflate_crc32(0, typeAt, size + 4));
}

}  // namespace

struct PageWriter::Buffers {
    libdeflate_compressor* compressor = nullptr;
    std::vector<uint8_t> raw, packed, file;
    ~Buffers() {
        if (compressor) libdeflate_free_compressor(compressor);
    }
};

namespace {

// The PNG file of `page` into `b.file`; false when the compressor cannot be had.
bool encodePng(const Page& page, PageWriter::Buffers& b) {
    const size_t rowSize = size_t(page.width) * 4;
    b.raw.resize(size_t(page.height) * (rowSize + 1));
    for (int y = 0; y < page.height; y++) {
        b.raw[size_t(y) * (rowSize + 1)] = 0;  // filter: none
        std::memcpy(&b.raw[size_t(y) * (rowSize + 1) + 1], &page.rgba[size_t(y) * rowSize], rowSize);
    }
    if (!b.compressor) b.compressor = libdeflate_alloc_compressor(1);
    if (!b.compressor) return false;
    b.packed.resize(libdeflate_zlib_compress_bound(b.compressor, b.raw.size()));
    size_t packedSize = libdeflate_zlib_compress(b.compressor, b.raw.data(), b.raw.size(), b.packed.data(), b.packed.size());
    if (packedSize == 0) return false;
    static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    const uint32_t w = uint32_t(page.width), h = uint32_t(page.height);
    for (int i = 0; i < 4; i++) {
        header[i] = uint8_t(w >> (24 - 8 * i));
        header[4 + i] = uint8_t(h >> (24 - 8 * i));
    }
    header[8] = 8;   // bits per channel
    header[9] = 6;   // colour type: RGBA
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
    b.file.resize(sizeof SIGNATURE + (12 + sizeof header) + (12 + packedSize) + 12);
    uint8_t* at = b.file.data();
    std::memcpy(at, SIGNATURE, sizeof SIGNATURE);
    at = putChunk(at + sizeof SIGNATURE, "IHDR", header, sizeof header);
    at = putChunk(at, "IDAT", b.packed.data(), packedSize);
    putChunk(at, "IEND", nullptr, 0);
    return true;
}

}  // namespace

PageWriter::PageWriter() : buffers(std::make_unique<Buffers>()) {}
PageWriter::~PageWriter() = default;

int writePngAtomic(const Page& page, const std::string& path, std::string& error) {
    PageWriter writer;
    return writer.write(page, path, error);
}

int PageWriter::write(const Page& page, const std::string& path, std::string& error) {
    if (page.width <= 0 || page.height <= 0 || page.rgba.size() != size_t(page.width) * page.height * 4)
        return fail(error, "页面尺寸无效: " + path);
    if (!encodePng(page, *buffers)) return fail(error, "PNG 编码失败: " + path);
    const std::vector<uint8_t>& bytes = buffers->file;

    std::filesystem::path target(path);
    std::string tempName = target.filename().string();
    tempName.insert(tempName.begin(), '.');
    tempName.append(".tmp");
    std::string temp = (target.parent_path() / tempName).string();
    // one writer per page: the page number is in the name, so no two threads share a temp file
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "无法写入文件: " + path + ": " + std::strerror(errno));
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    int savedErrno = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error, "无法写入文件: " + path + ": " + std::strerror(savedErrno));
    }
    return 0;
}

}  // namespace glyph
