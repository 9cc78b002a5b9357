// Page files: PNG with alpha, written whole into a temporary file beside the page, flushed to
// disk and renamed over it, so a page on disk is always complete.
#include <fcntl.h>
#include <png.h>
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

}  // namespace

int writePngAtomic(const Page& page, const std::string& path, std::string& error) {
    if (page.width <= 0 || page.height <= 0 || page.rgba.size() != size_t(page.width) * page.height * 4)
        return fail(error, "页面尺寸无效: " + path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(page.width);
    image.height = png_uint_32(page.height);
    image.format = PNG_FORMAT_RGBA;
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, page.rgba.data(), 0, nullptr))
        return fail(error, "PNG 编码失败: " + path + ": " + image.message);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, page.rgba.data(), 0, nullptr))
        return fail(error, "PNG 编码失败: " + path + ": " + image.message);
    bytes.resize(size);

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
