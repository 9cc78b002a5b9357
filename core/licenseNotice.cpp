// Text 100000: the notices of the libraries this build links, shown by "/info" and when the
// compiler is missing. One section per library ("●" + name, license, copyright line, web address);
// a library that gets linked adds its section here.
#include "core/errors.h"

namespace core {

namespace {

constexpr char LICENSE_NOTICE_TEXT[] =
    "■ライセンスについて\n"
    "\n"
    "本ソフトウェアは以下のライブラリを使用しています。\n"
    "\n"
    "●SDL2\n"
    "zlib License\n"
    "Copyright (C) 1997-2023 Sam Lantinga\n"
    "https://www.libsdl.org/\n"
    "\n"
    "●libdeflate\n"
    "MIT License\n"
    "Copyright 2016 Eric Biggers\n"
    "https://github.com/ebiggers/libdeflate\n"
    "\n"
    "●zlib\n"
    "zlib License\n"
    "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n"
    "https://zlib.net/\n"
    "\n"
    "●Snappy\n"
    "BSD-3-Clause License\n"
    "Copyright 2011, Google Inc. All rights reserved.\n"
    "https://github.com/google/snappy\n"
    "\n"
    "●libpng\n"
    "libpng License (PNG Reference Library License version 2)\n"
    "Copyright (c) 1995-2022 The PNG Reference Library Authors\n"
    "http://www.libpng.org/pub/png/libpng.html\n"
    "\n"
    "●libwebp\n"
    "BSD-3-Clause License\n"
    "Copyright (c) 2010, Google Inc. All rights reserved.\n"
    "https://developers.google.com/speed/webp\n"
    "\n"
    "●GNU C++ runtime (libstdc++, libgcc)\n"
    "GPL-3.0 with GCC Runtime Library Exception 3.1\n"
    "Copyright (C) Free Software Foundation, Inc.\n"
    "https://gcc.gnu.org/\n";

}  // namespace

const char* licenseNoticeUtf8() { return LICENSE_NOTICE_TEXT; }

}  // namespace core
