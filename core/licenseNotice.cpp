// Text 100000: the notices of the libraries this build links, shown by "/info" and when the
// compiler is missing. The notice is composed at compile time from LINKED_MODULES, the list that
// CMakeLists.txt links and writes into a generated header, so a newly linked library without its
// credit below stops the build. One section per library ("●" + name, license, the credit its
// license asks for, copyright line, web address).
#include <array>
#include <span>

#include "core/coreLocal.h"
#include "core/errors.h"
#include "linkedLibraries.h"

namespace core {

namespace {

constexpr LibraryCredit CREDITS[] = {
    {"sdl2", "libSDL2-2.0",
     "●SDL2\n"
     "zlib License\n"
     "Copyright (C) 1997-2023 Sam Lantinga\n"
     "https://www.libsdl.org/\n"},
    {"libdeflate", "libdeflate",
     "●libdeflate\n"
     "MIT License\n"
     "Copyright 2016 Eric Biggers\n"
     "https://github.com/ebiggers/libdeflate\n"},
    {"zlib", "libz",
     "●zlib\n"
     "zlib License\n"
     "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n"
     "https://zlib.net/\n"},
    {"snappy", "libsnappy",
     "●Snappy\n"
     "BSD-3-Clause License\n"
     "Copyright 2011, Google Inc. All rights reserved.\n"
     "https://github.com/google/snappy\n"},
    {"libpng", "libpng16",
     "●libpng\n"
     "libpng License (PNG Reference Library License version 2)\n"
     "Copyright (c) 1995-2022 The PNG Reference Library Authors\n"
     "http://www.libpng.org/pub/png/libpng.html\n"},
    {"libwebp", "libwebp libsharpyuv",
     "●libwebp\n"
     "BSD-3-Clause License\n"
     "Copyright (c) 2010, Google Inc. All rights reserved.\n"
     "https://developers.google.com/speed/webp\n"},
    {"libjpeg", "libjpeg",
     "●libjpeg-turbo\n"
     "IJG License, BSD-3-Clause License, zlib License\n"
     "This software is based in part on the work of the Independent JPEG Group.\n"
     "Copyright (C) 2009-2022 D. R. Commander; (C) 1991-2020 Thomas G. Lane, Guido Vollbeding\n"
     "https://libjpeg-turbo.org/\n"},
    {"freetype2", "libfreetype",
     "●FreeType\n"
     "FreeType License (FTL)\n"
     "Portions of this software are copyright (C) 2006-2022 The FreeType Project (www.freetype.org).\n"
     "All rights reserved.\n"
     "https://freetype.org/\n"},
    {"fontconfig", "libfontconfig",
     "●Fontconfig\n"
     "MIT License (HPND variant)\n"
     "Copyright (C) 2000-2007 Keith Packard; (C) 2005 Patrick Lam; (C) 2009-2022 Red Hat, Inc. and others\n"
     "https://www.freedesktop.org/wiki/Software/fontconfig/\n"},
    {"vorbisfile", "libvorbisfile libvorbis libogg",
     "●Ogg Vorbis (libogg, libvorbis, libvorbisfile)\n"
     "BSD-3-Clause License\n"
     "Copyright (c) 2002-2020 Xiph.org Foundation\n"
     "https://xiph.org/vorbis/\n"},
    {"sndfile", "libsndfile",
     "●libsndfile\n"
     "GNU Lesser General Public License version 2.1\n"
     "Copyright (C) 1999-2023 Erik de Castro Lopo and others\n"
     "https://libsndfile.github.io/libsndfile/\n"},
    // linked by the compiler itself (the sanitizer runtimes of the test builds belong to it)
    {"", "libstdc++ libgcc_s libasan libubsan libtsan",
     "●GNU C++ runtime (libstdc++, libgcc)\n"
     "GPL-3.0 with GCC Runtime Library Exception 3.1\n"
     "Copyright (C) Free Software Foundation, Inc.\n"
     "https://gcc.gnu.org/\n"},
    // the system's C library (LGPL, linked dynamically): no credit is asked for
    {"", "libc libm libpthread librt libdl ld-linux-x86-64 ld-linux-aarch64 linux-vdso", ""},
};

constexpr std::string_view NOTICE_HEAD =
    "■ライセンスについて\n"
    "\n"
    "本ソフトウェアは以下のライブラリを使用しています。\n";

constexpr const LibraryCredit* creditOf(std::string_view module) {
    for (const LibraryCredit& c : CREDITS)
        if (!module.empty() && c.module == module) return &c;
    return nullptr;
}

constexpr bool everyLinkedModuleIsCredited() {
    for (std::string_view module : LINKED_MODULES) {
        const LibraryCredit* c = creditOf(module);
        if (!c || c->notice.empty()) return false;
    }
    return true;
}
static_assert(everyLinkedModuleIsCredited(),
              "a library in ZETHRA_LINKED_MODULES (CMakeLists.txt) has no credit in core/licenseNotice.cpp");

// The head, then the linked modules in link order, then the compiler's runtime; each section
// after a blank line.
template <class Emit> constexpr void composeNotice(Emit emit) {
    emit(NOTICE_HEAD);
    for (std::string_view module : LINKED_MODULES) {
        emit("\n");
        emit(creditOf(module)->notice);
    }
    for (const LibraryCredit& c : CREDITS) {
        if (!c.module.empty() || c.notice.empty()) continue;
        emit("\n");
        emit(c.notice);
    }
}

constexpr size_t noticeSize() {
    size_t size = 0;
    composeNotice([&](std::string_view part) { size += part.size(); });
    return size;
}

constexpr auto NOTICE_TEXT = [] {
    std::array<char, noticeSize() + 1> text{};
    size_t at = 0;
    composeNotice([&](std::string_view part) {
        for (char ch : part) text[at++] = ch;
    });
    return text;
}();

}  // namespace

const char* licenseNoticeUtf8() { return NOTICE_TEXT.data(); }

std::span<const LibraryCredit> libraryCredits() { return CREDITS; }

std::span<const std::string_view> linkedModules() { return LINKED_MODULES; }

}  // namespace core
