// Hand-built compiled game files for tests: the command definitions, project header, script list,
// labels, runtime configuration and compiled scripts, byte for byte as the compiler lays them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fs/fs.h"

namespace testsupport {

// Little-endian byte string builder.
struct Bytes {
    // Each helper appends to b and returns *this, so calls chain in file order.
    std::string b;
    // Only the low 8 bits are kept: u8(0x1234) appends the single byte 0x34.
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    // Low half first, so u32(0x11223344) appends 44 33 22 11.
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // The low 32 bits go first, then the high 32 bits.
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    // No terminator or length is added; the callers write a length field before raw text wherever
    // the layout has one.
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
    Bytes& text(const std::string& s) {     // with its NUL
        b += s;
        b.push_back('\0');
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.append(n, '\0');
        return *this;
    }
};

// ---- ztc.zbn
struct ArgSpec {
    std::string name;
    uint8_t valueType = 0;                  // 0 integer, 1 string, 2 raw, 3 none
    // Written as one byte right after valueType.
    uint8_t rangeCheck = 0;
};
struct CommandSpec {
    std::string name;
    std::vector<ArgSpec> args;
};
// Layout: the 8-byte tag, the command count, a zero u32, then each command's NUL-terminated name,
// an 8-bit argument count and, per argument, its NUL-terminated name, type byte and range byte.
inline std::string commandDefinitionFile(const std::vector<CommandSpec>& commands) {
    Bytes o;
    o.raw("ZTC-TEST").u32(static_cast<uint32_t>(commands.size())).u32(0);
    for (const CommandSpec& c : commands) {
        o.text(c.name).u8(static_cast<uint32_t>(c.args.size()));
        for (const ArgSpec& a : c.args) o.text(a.name).u8(a.valueType).u8(a.rangeCheck);
    }
    // These 37 strings and the table below are written the same whatever commands are given.
    for (int i = 0; i < 37; i++) o.text("errno " + std::to_string(i));
    // A 256-byte table counting down from 255 to 0.
    for (int k = 0; k < 256; k++) o.u8(static_cast<uint32_t>(255 - k));
    return o.b;
}

// ---- ztt.zbn
inline std::string projectHeaderFile(uint32_t variableCount = 999, uint32_t projectValue = 0, uint32_t format = 555) {
    // Four u32 fields: a zero, format, variable count, project value.
    return Bytes().u32(0).u32(format).u32(variableCount).u32(projectValue).b;
}

// ---- ztt_list.zbn
struct ListEntry {
    uint32_t number;
    std::string sourceName;
    uint32_t value = 0;
};
inline std::string scriptListFile(const std::vector<ListEntry>& entries, int64_t count = -1) {
    Bytes o;
    // A negative count writes entries.size(); any other value is written as given, so a test can
    // make the count disagree with the entries.
    o.raw("ZTL-TEST").u32(static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(entries.size()) : count));
    for (const ListEntry& e : entries)
        o.u32(e.number).u32(static_cast<uint32_t>(e.sourceName.size())).raw(e.sourceName).zeros(16).u32(e.value);
    return o.b;
}

// ---- ztl.zbn: labels sorted by hash, bucket starts computed
struct LabelSpec {
    std::string name;
    uint32_t targetInstruction = 0;
    uint16_t targetScript = 0;
    uint8_t ifDepth = 0, loopDepth = 0;
};
// Taken by value so that sorting leaves the caller's vector alone.
inline std::string labelFile(std::vector<LabelSpec> labels) {
    auto hashOf = [](const LabelSpec& l) { return fs::murmurHash2(l.name.data(), l.name.size()); };
    // A stable sort keeps labels with equal hashes in the order given.
    std::stable_sort(labels.begin(), labels.end(),
                     [&](const LabelSpec& a, const LabelSpec& b) { return hashOf(a) < hashOf(b); });
    Bytes o;
    o.raw("ZTB-TEST").u32(static_cast<uint32_t>(labels.size()));
    // Entry b is the index of the first label whose top hash byte is at least b, or the label
    // count when none is; top bytes 0x00, 0x05, 0x05 give 0 for b=0, 1 for b=1..5 and 3 for
    // b=6..255. The forward scan is correct only because the labels are sorted.
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t first = 0;
        while (first < labels.size() && (hashOf(labels[first]) >> 24) < b) first++;
        o.u32(first);
    }
    // Each record: an 8-bit name length, the name, its hash, target instruction, u16 script, then
    // the two depth bytes.
    for (const LabelSpec& l : labels)
        o.u8(static_cast<uint32_t>(l.name.size())).raw(l.name).u32(hashOf(l)).u32(l.targetInstruction)
            .u16(l.targetScript).u8(l.ifDepth).u8(l.loopDepth);
    return o.b;
}

// ---- ztcfg.zbn
struct ConfigFields {
    int32_t width = 800, height = 600;
    int32_t showAtStart = 1;
    uint8_t imageOrder[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    uint8_t soundOrder[4] = {1, 2, 0, 0};
    int32_t threadedFrameLoop = 0;
    int32_t developmentMode = 0, sound = 1, resizable = 0, borderless = 0, kept = 0;
    int32_t looseUnpacked = 0, loosePackaged = 0;
    std::string title = "ZETHRA test";
};
// Layout: the 16-byte tag, width, height, showAtStart, 8 image-order bytes, 4 sound-order bytes,
// nine u32 (the eight flags and a trailing zero), a u16 title length and the title without NUL;
// negative ints are written in two's complement through the cast.
inline std::string runtimeConfigFile(const ConfigFields& c) {
    Bytes o;
    o.raw("ZTCFG-TEST-HEAD!").u32(static_cast<uint32_t>(c.width)).u32(static_cast<uint32_t>(c.height))
        .u32(static_cast<uint32_t>(c.showAtStart));
    for (uint8_t v : c.imageOrder) o.u8(v);
    for (uint8_t v : c.soundOrder) o.u8(v);
    for (int32_t v : {c.threadedFrameLoop, c.developmentMode, c.sound, c.resizable, c.borderless, c.kept,
                      c.looseUnpacked, c.loosePackaged, 0})
        o.u32(static_cast<uint32_t>(v));
    o.u16(static_cast<uint32_t>(c.title.size())).raw(c.title);
    return o.b;
}

// ---- ztt%05d.zbn
struct DescSpec {
    uint8_t argId = 0;
    uint8_t exprType = 1;
    uint8_t subKind = 0;
    std::string code;                       // expression bytes
    int64_t length = -1;                    // -1: code.size(); else written as is (flow-control targets)
    int64_t offset = -1;                    // -1: where the code was placed
};
struct InstrSpec {
    uint8_t command = 0;
    std::vector<DescSpec> args;
    // Written unchanged as the u16 after the argument count.
    uint16_t packedCounts = 0;
    uint32_t line = 1;
};
// The script with every section scrambled with `key` (most significant byte first).
inline std::string scriptFile(const std::vector<InstrSpec>& instructions, uint32_t key) {
    // The four sections are built apart so their sizes can go in the header before their bytes.
    Bytes ins, desc, data, lines;
    for (const InstrSpec& i : instructions) {
        ins.u8(i.command).u8(static_cast<uint32_t>(i.args.size())).u16(i.packedCounts);
        for (const DescSpec& d : i.args) {
            // Offsets count from the start of the data section: arguments with 3 and then 2 code
            // bytes get offsets 0 and 3.
            uint32_t offset = static_cast<uint32_t>(data.b.size());
            data.raw(d.code);
            // Each descriptor is 12 bytes: argId, a zero byte, exprType, subKind, length, offset.
            desc.u8(d.argId).u8(0).u8(d.exprType).u8(d.subKind)
                .u32(static_cast<uint32_t>(d.length < 0 ? static_cast<int64_t>(d.code.size()) : d.length))
                .u32(static_cast<uint32_t>(d.offset < 0 ? offset : d.offset));
        }
        // One u32 source line per instruction, in instruction order.
        lines.u32(i.line);
    }
    // Key 0x11223344 gives k = 11 22 33 44.
    const uint8_t k[4] = {uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    auto scramble = [&](std::string s) {
        // Each section is scrambled on its own, so the key cycle restarts at k[0] for the first
        // byte of every section.
        for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<char>(s[i] ^ k[i & 3]);
        return s;
    };
    Bytes o;
    // The header is not scrambled; XOR keeps lengths, so the section sizes are those of the
    // scrambled bytes too.
    o.raw("ZTT-TEST").u32(static_cast<uint32_t>(instructions.size())).u32(static_cast<uint32_t>(ins.b.size()))
        .u32(static_cast<uint32_t>(desc.b.size())).u32(static_cast<uint32_t>(data.b.size()))
        .u32(static_cast<uint32_t>(lines.b.size())).u32(0);
    o.raw(scramble(ins.b)).raw(scramble(desc.b)).raw(scramble(data.b)).raw(scramble(lines.b));
    return o.b;
}

}  // namespace testsupport
