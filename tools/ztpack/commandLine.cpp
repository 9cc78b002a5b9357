// The command line of ztpack:
//   ztpack create OUT.zpf DIR [--level N] [--store EXT,...] [--recovery] [--pack-version N]
//   ztpack list PACK | extract PACK OUTDIR [NAME] | verify PACK
//   ztpack append EXE PACK OUT [--preview BMP]
//   ztpack sequence OUT DIR [--quality N] [--alpha] [--value-a N] [--value-b N] [--value-c N]
//                   [--sequence-key HEX32]
// Options for every command that reads or writes names: --name-key N, --length-swaps "A-B ...",
// --code-page 936|932 (default: what the game's compiled files record, else 936).
// Exit status: 0 done, 1 failure (verify: damage found), 2 a bad command line.
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "tools/ztpack/ztpack.h"

namespace ztpack {

namespace {

// Printed after every command-line error and for -h / --help.
constexpr const char* USAGE =
    "usage: ztpack create OUT.zpf DIR [--level N] [--store EXT,...] [--recovery] [--pack-version N]\n"
    "       ztpack list PACK\n"
    "       ztpack extract PACK OUTDIR [NAME]\n"
    "       ztpack verify PACK\n"
    "       ztpack append EXE PACK OUT [--preview BMP]\n"
    "       ztpack sequence OUT DIR [--quality N] [--alpha] [--value-a N] [--value-b N] [--value-c N]\n"
    "                       [--sequence-key HEX32] (as the game's zethra.ini sequenceKey)\n"
    "options for names: --name-key N (0..255), --length-swaps \"A-B C-D ...\" (as the game's zethra.ini),\n"
    "                   --code-page 936|932 (default: recorded in the game's ztbin/ztcfg.zbn, else 936)\n"
    "See docs/ztpack.md.\n";

// Exit status 2 marks a bad command line, apart from the 1 of a failed command.
int usage(std::string& err, const std::string& text) {
    err += "ztpack: " + text + "\n" + USAGE;
    return 2;
}

// The full text must be a base-10 number within [low, high]: "12x" and "" fail. The 10-character
// cap keeps strtol away from values past long's range.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    if (text.empty() || text.size() > 10) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// A header value: -2147483648..4294967295, stored as its low 32 bits.
bool parseHeaderValue(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 11) return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// One pass over args collects every option whatever the command, before or after it, so options a
// command does not use are accepted and ignored. Everything else is positional: the command word,
// then its arguments.
int runCommandLine(const std::vector<std::string>& args, std::string& out, std::string& err, ProgressFn progress,
                   void* progressUser) {
    std::vector<std::string> positional;
    CreateOptions options;
    options.progress = progress;
    options.progressUser = progressUser;
    SequenceOptions sequence;
    sequence.progress = progress;
    sequence.progressUser = progressUser;
    std::string preview;
    bool storeGiven = false;
    for (size_t k = 0; k < args.size(); k++) {
        const std::string& a = args[k];
        bool hasValue = k + 1 < args.size();
        long n = 0;
        // Returns at once, but only if no earlier argument has already failed.
        if (a == "-h" || a == "--help") {
            out += USAGE;
            return 0;
        } else if (a == "--recovery") {
            options.recovery = true;
        } else if (a == "--alpha") {
            sequence.alpha = true;
        } else if (a == "--quality" || a == "--value-a" || a == "--value-b" || a == "--value-c" || a == "--sequence-key") {
            if (!hasValue) return usage(err, a + " needs a value");
            // The next argument is always taken as the value, even when it starts with '-':
            // "--value-a -5" reads -5.
            const std::string& v = args[++k];
            if (a == "--quality") {
                if (!parseNumber(v, 1, 100, n)) return usage(err, "--quality takes 1..100");
                sequence.quality = static_cast<int>(n);
            } else if (a == "--sequence-key") {
                if (gfx::parseSequenceKey(v, sequence.settings.key) < 0)
                    return usage(err, "--sequence-key takes 32 hex digits (16 bytes)");
            } else if (!parseHeaderValue(v, sequence.values[a == "--value-a" ? 0 : (a == "--value-b" ? 1 : 2)])) {
                return usage(err, a + " takes -2147483648..4294967295");
            }
        } else if (a == "--level" || a == "--pack-version" || a == "--name-key" || a == "--store" ||
                   a == "--length-swaps" || a == "--preview" || a == "--code-page") {
            if (!hasValue) return usage(err, a + " needs a value");
            const std::string& v = args[++k];
            if (a == "--level") {
                if (!parseNumber(v, 0, 9, n)) return usage(err, "--level takes 0..9");
                options.level = static_cast<int>(n);
            } else if (a == "--pack-version") {
                if (!parseNumber(v, fs::MIN_PACK_VERSION, INT32_MAX, n)) return usage(err, "--pack-version takes 234 or above");
                options.version = static_cast<int32_t>(n);
            } else if (a == "--name-key") {
                if (!parseNumber(v, 0, 255, n)) return usage(err, "--name-key takes 0..255");
                options.settings.nameKey = static_cast<uint8_t>(n);
            } else if (a == "--code-page") {
                // The range check comes before the int cast, and only the game code pages pass.
                if (!parseNumber(v, 0, 65535, n) || !fs::isGameCodePage(static_cast<int>(n)))
                    return usage(err, "--code-page takes 936 or 932");
                options.codePage = static_cast<int>(n);
            } else if (a == "--length-swaps") {
                if (fs::parseLengthSwaps(v, options.settings) < 0)
                    return usage(err, "--length-swaps takes pairs A-B of bytes, each byte in one pair at most");
            } else if (a == "--store") {
                // The first --store replaces the default endings and later ones add to them.
                // "png,.ogg," gives ".png" and ".ogg"; empty pieces are skipped.
                if (!storeGiven) options.storedEndings.clear();
                storeGiven = true;
                size_t start = 0;
                // The loop ends because start moves past v.size() once the last piece, with no
                // comma after it, has been taken.
                while (start <= v.size()) {
                    size_t comma = v.find(',', start);
                    if (comma == std::string::npos) comma = v.size();
                    std::string e = v.substr(start, comma - start);
                    if (!e.empty()) options.storedEndings.push_back(e[0] == '.' ? e : "." + e);
                    start = comma + 1;
                }
            } else {
                // The only option left in this group is --preview, which only append uses.
                preview = v;
            }
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            return usage(err, "unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) return usage(err, "no command");
    const std::string command = positional[0];
    const size_t count = positional.size() - 1;
    auto arg = [&](size_t i) { return positional[i]; };
    if (command == "create") {
        if (count != 2) return usage(err, "create takes OUT.zpf and DIR");
        std::vector<std::string> skipped;
        if (createPack(arg(1), arg(2), options, err, &skipped) < 0) return 1;
        if (!skipped.empty()) {
            // Skipped names are shown in --code-page if given (0 means not given), else in what
            // gameCodePage finds for DIR.
            int codePage = options.codePage ? options.codePage : gameCodePage(arg(2));
            out += "ztpack: left out the engine's runtime files:";
            for (const std::string& name : skipped) out.append(" ").append(platform::toUtf8(name, codePage));
            out += "\n";
        }
        out += "ztpack: wrote " + arg(1) + "\n";
        return 0;
    }
    if (command == "list") {
        if (count != 1) return usage(err, "list takes PACK");
        return listPack(arg(1), options.settings, out, err, options.codePage) < 0 ? 1 : 0;
    }
    if (command == "extract") {
        if (count != 2 && count != 3) return usage(err, "extract takes PACK, OUTDIR and an optional NAME");
        return extractPack(arg(1), arg(2), count == 3 ? arg(3) : std::string(), options.settings, out, err,
                           options.codePage) < 0 ? 1 : 0;
    }
    if (command == "verify") {
        if (count != 1) return usage(err, "verify takes PACK");
        // Any nonzero result from verifyPack, not only a negative one, gives exit status 1.
        return verifyPack(arg(1), options.settings, out, err, options.codePage) == 0 ? 0 : 1;
    }
    if (command == "append") {
        if (count != 3) return usage(err, "append takes EXE, PACK and OUT");
        // With no --preview the path is empty and appendPack adds no preview.
        if (appendPack(arg(1), arg(2), arg(3), preview, err) < 0) return 1;
        out += "ztpack: wrote " + arg(3) + "\n";
        return 0;
    }
    if (command == "sequence") {
        if (count != 2) return usage(err, "sequence takes OUT and DIR");
        // sequence uses only its own options: quality, alpha, the three header values and the key.
        return writeSequence(arg(1), arg(2), sequence, out, err) < 0 ? 1 : 0;
    }
    return usage(err, "unknown command " + command);
}

}  // namespace ztpack
