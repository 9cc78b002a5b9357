// Helpers of the file command tests: ImageMagick's view of a written image, and a fixture CG.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace filestest {

// Standard output of a command line run by the shell (tests only); empty when it could not run.
inline std::string capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// ImageMagick's "format width height" of an image file.
inline std::string identify(const std::string& path) {
    return capture("/usr/bin/identify -format '%m %w %h' '" + path + "' 2>/dev/null");
}

// The image's pixels as ImageMagick decodes them: R, G, B, A bytes per pixel, rows top to bottom.
inline std::vector<uint8_t> rgbaPixels(const std::string& path) {
    const std::string raw = capture("/usr/bin/convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// R, G, B, A bytes of BGRA pixels, alpha forced to 255 when opaque is set.
inline std::vector<uint8_t> toRgba(const uint8_t* bgra, size_t count, bool opaque) {
    std::vector<uint8_t> out(count * 4);
    for (size_t i = 0; i < count; i++) {
        out[i * 4] = bgra[i * 4 + 2];
        out[i * 4 + 1] = bgra[i * 4 + 1];
        out[i * 4 + 2] = bgra[i * 4];
        out[i * 4 + 3] = opaque ? 255 : bgra[i * 4 + 3];
    }
    return out;
}

}  // namespace filestest
