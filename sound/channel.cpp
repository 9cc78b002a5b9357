// Loading and streaming of one channel: the file read through the file sources, Ogg Vorbis opened
// on the file image through memory callbacks, WAV parsed with every chunk size checked (PCM used
// in place, other formats converted to 16-bit PCM once), seeking, and the half-buffer refill.
#include <sndfile.h>
// vorbisfile.h would otherwise define callbacks over stdio files; files are read through platform/.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "fs/fs.h"
#include "sound/soundLocal.h"

namespace sound {

namespace {

// ---- Ogg over the file image
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t oggRead(void* dest, size_t size, size_t count, void* source) {
    MemoryReader* r = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    size_t want = size * count;
    size_t left = r->size - r->position;
    size_t n = std::min(want, left) / size * size;
    std::memcpy(dest, r->data + r->position, n);
    r->position += n;
    return n / size;
}

int oggSeek(void* source, ogg_int64_t offset, int whence) {
    MemoryReader* r = static_cast<MemoryReader*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(r->position)
                                                                 : static_cast<int64_t>(r->size);
    int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(r->size)) return -1;
    r->position = static_cast<size_t>(to);
    return 0;
}

long oggTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->position); }

}  // namespace

// An Ogg stream over a channel's file image, kept open from the load to the release of the image
// so that a refill goes on decoding where the previous one stopped (the samples are the same as
// those of a stream opened afresh and sought to that frame).
struct OggDecoder {
    OggVorbis_File file{};
    MemoryReader reader{};                  // the callbacks' source: the image it was opened on
};

void OggDecoderClose::operator()(OggDecoder* d) const {
    if (!d) return;
    ov_clear(&d->file);
    delete d;
}

namespace {

constexpr ov_callbacks OGG_CALLBACKS = {oggRead, oggSeek, nullptr, oggTell};

// The channel's decoder, opened on its current image when it has none: 0, or -1 when the image is
// not an Ogg stream vorbisfile can open.
int ensureDecoder(SoundChannel& ch) {
    if (ch.decoder) return 0;
    std::unique_ptr<OggDecoder, OggDecoderClose> d(new OggDecoder());
    d->reader = MemoryReader{ch.fileImage.get(), ch.fileSize, 0};
    if (ov_open_callbacks(&d->reader, &d->file, nullptr, 0, OGG_CALLBACKS) != 0) {
        delete d.release();                 // a failed open leaves nothing to clear
        return -1;
    }
    ch.decoder = std::move(d);
    return 0;
}

// ---- WAV through libsndfile's virtual I/O, for formats other than 8/16-bit PCM
struct SfReader {
    const uint8_t* data;
    sf_count_t size, position;
};
sf_count_t sfLength(void* u) { return static_cast<SfReader*>(u)->size; }
sf_count_t sfSeek(sf_count_t offset, int whence, void* u) {
    SfReader* r = static_cast<SfReader*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->position : r->size;
    sf_count_t to = base + offset;
    if (to < 0 || to > r->size) return -1;
    r->position = to;
    return to;
}
sf_count_t sfRead(void* dest, sf_count_t count, void* u) {
    SfReader* r = static_cast<SfReader*>(u);
    sf_count_t n = std::min(count, r->size - r->position);
    if (n <= 0) return 0;
    std::memcpy(dest, r->data + r->position, static_cast<size_t>(n));
    r->position += n;
    return n;
}
sf_count_t sfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t sfTell(void* u) { return static_cast<SfReader*>(u)->position; }

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24); }

// Converts the whole WAV image to 16-bit PCM of its channels and rate; replaces the image.
int convertWav(SoundChannel& ch) {
    SfReader reader{ch.fileImage.get(), ch.fileSize, 0};
    SF_VIRTUAL_IO io{sfLength, sfSeek, sfRead, sfWrite, sfTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!sf) return -10200;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.samplerate > 192000 || info.frames < 0) {
        sf_close(sf);
        return -10200;
    }
    uint64_t bytes = static_cast<uint64_t>(info.frames) * static_cast<uint64_t>(info.channels) * 2;
    if (bytes > 0x7FFFFFFFu) {
        sf_close(sf);
        return -10210;
    }
    platform::Buffer out = platform::allocBuffer(static_cast<size_t>(bytes) + 1024);
    if (!out) {
        sf_close(sf);
        return -10220;
    }
    sf_count_t got = sf_readf_short(sf, reinterpret_cast<short*>(out.get()), info.frames);
    sf_close(sf);
    if (got < 0) return -10310;
    ch.fileImage = std::move(out);
    ch.fileSize = static_cast<uint32_t>(got * info.channels * 2);
    ch.pcmData = ch.fileImage.get();
    ch.pcmSize = ch.fileSize;
    ch.format.formatTag = 1;
    ch.format.channels = static_cast<uint16_t>(info.channels);
    ch.format.sampleRate = static_cast<uint32_t>(info.samplerate);
    ch.format.bitsPerSample = 16;
    ch.format.blockAlign = static_cast<uint16_t>(info.channels * 2);
    ch.format.avgBytesPerSecond = ch.format.sampleRate * ch.format.blockAlign;
    ch.dataForm = FORM_WAV_CONVERTED;
    return 0;
}

int openOgg(SoundChannel& ch) {
    if (ensureDecoder(ch) < 0) return -1030;
    OggVorbis_File* f = &ch.decoder->file;
    if (!ov_seekable(f)) return -1040;
    if (ov_streams(f) != 1) return -1045;
    vorbis_info* vi = ov_info(f, 0);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < 1 || vi->rate > 192000) return -1050;
    ch.duration = static_cast<uint64_t>(ov_time_total(f, -1) * 1000.0);
    ch.format = WaveFormat{1, static_cast<uint16_t>(vi->channels), static_cast<uint32_t>(vi->rate),
                           static_cast<uint32_t>(vi->rate * vi->channels * 2), static_cast<uint16_t>(vi->channels * 2), 16};
    ch.dataForm = FORM_OGG;
    return 0;
}

int openWav(SoundChannel& ch) {
    uint32_t offset = 0, size = 0;
    int rc = parseWav(ch.fileImage.get(), ch.fileSize, ch.format, offset, size);
    if (rc < 0) return rc;
    if (ch.format.formatTag == 1 && (ch.format.bitsPerSample == 8 || ch.format.bitsPerSample == 16) &&
        ch.format.channels <= 2 && ch.format.blockAlign == ch.format.channels * ch.format.bitsPerSample / 8) {
        ch.pcmData = ch.fileImage.get() + offset;
        ch.pcmSize = size - size % ch.format.blockAlign;
        ch.dataForm = FORM_WAV_IN_PLACE;
    } else {
        rc = convertWav(ch);
        if (rc < 0) return rc;
    }
    ch.duration = ch.format.avgBytesPerSecond ? static_cast<uint64_t>(ch.pcmSize) * 1000 / ch.format.avgBytesPerSecond : 0;
    return 0;
}

}  // namespace

std::vector<uint8_t> silentWavImage() {
    std::vector<uint8_t> w(4044, 128);
    const uint8_t head[44] = {'R', 'I', 'F', 'F', 0xC4, 0x0F, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                              16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                              1, 0, 8, 0, 'd', 'a', 't', 'a', 0xA0, 0x0F, 0, 0};
    std::memcpy(w.data(), head, 44);
    return w;
}

int parseWav(const uint8_t* d, uint32_t size, WaveFormat& format, uint32_t& dataOffset, uint32_t& dataSize) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0) return -10040;
    if (std::memcmp(d + 8, "WAVE", 4) != 0) return -10050;
    uint32_t riffEnd = static_cast<uint32_t>(std::min<uint64_t>(size, 8ull + le32(d + 4)));
    bool haveFormat = false;
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        uint32_t chunk = le32(d + at + 4);
        uint64_t body = at + 8;
        if (std::memcmp(d + at, "fmt ", 4) == 0) {
            if (chunk < 16 || body + 16 > riffEnd) return -10060;
            format.formatTag = le16(d + body);
            format.channels = le16(d + body + 2);
            format.sampleRate = le32(d + body + 4);
            format.avgBytesPerSecond = le32(d + body + 8);
            format.blockAlign = le16(d + body + 12);
            format.bitsPerSample = le16(d + body + 14);
            // the numbers every later division and size rests on
            uint64_t product = static_cast<uint64_t>(format.blockAlign) * format.sampleRate;
            if (!format.channels || !format.sampleRate || !format.blockAlign || !format.avgBytesPerSecond ||
                product > 0x7FFFFFFFu)
                return -10060;
            haveFormat = true;
        } else if (std::memcmp(d + at, "data", 4) == 0) {
            if (!haveFormat) return -10060;
            dataOffset = static_cast<uint32_t>(body);
            dataSize = static_cast<uint32_t>(std::min<uint64_t>(chunk, riffEnd - std::min<uint64_t>(body, riffEnd)));
            return 0;
        }
        at = body + chunk + (chunk & 1);
    }
    return haveFormat ? -10080 : -10060;
}

int createChannelBuffer(core::Engine& e, SoundChannel& ch) {
    const WaveFormat& f = ch.format;
    // a format no buffer can take is refused before the staging of its size is allocated (a
    // header's rate alone could ask for a gigabyte)
    if (f.channels < 1 || f.channels > 2 || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
        f.sampleRate < platform::MIN_FREQUENCY || f.sampleRate > platform::MAX_FREQUENCY)
        return -1120;
    ch.bytesPerSecond = static_cast<uint64_t>(f.blockAlign) * f.sampleRate;
    ch.bufferBytes = static_cast<uint32_t>(ch.bytesPerSecond);
    if (!ch.carry.empty()) return -1060;
    ch.carry.assign(CARRY_SIZE, 0);
    if (!ch.staging.empty()) return -1080;
    ch.staging.assign(ch.bufferBytes - halfSize(ch) + CARRY_SIZE, 0);
    ch.carryLength = 0;
    platform::SoundFormat sf{f.channels, f.sampleRate, f.bitsPerSample};
    if (platform::createSoundBuffer(e.platform, sf, ch.buffer) < 0) return -1120;
    return 0;
}

uint32_t halfSize(const SoundChannel& ch) {
    uint32_t block = ch.format.blockAlign ? ch.format.blockAlign : 1;
    return ch.bufferBytes / 2 / block * block;
}

int openChannel(core::Engine& e, SoundChannel& ch) {
    ch.decoder.reset();                     // it reads the image about to be replaced
    ch.pcmData = nullptr;
    ch.pcmSize = 0;
    if (ch.silentSource) {
        std::vector<uint8_t> w = silentWavImage();
        ch.fileImage = platform::allocBuffer(w.size());
        if (!ch.fileImage) return -1020;
        std::memcpy(ch.fileImage.get(), w.data(), w.size());
        ch.fileSize = static_cast<uint32_t>(w.size());
    } else {
        fs::ResourceLookup lookup;
        if (fs::loadResource(lookup, ch.fileName) < 0 || !lookup.data) return -1020;
        ch.fileImage = std::move(lookup.data);
        ch.fileSize = static_cast<uint32_t>(lookup.size);
    }
    int rc = ch.sourceKind == SOURCE_OGG ? openOgg(ch) : openWav(ch);
    if (rc < 0) {
        ch.decoder.reset();
        return rc;
    }
    ch.loopEnd = static_cast<int32_t>(std::min<uint64_t>(ch.duration, 0x7FFFFFFF));
    return createChannelBuffer(e, ch);
}

void releaseChannel(SoundChannel& ch, bool keepImage) {
    if (ch.buffer) {
        platform::stopSoundBuffer(ch.buffer);
        platform::releaseSoundBuffer(ch.buffer);
        ch.buffer = nullptr;
    }
    ch.staging.clear();
    ch.staging.shrink_to_fit();
    ch.carry.clear();
    ch.carry.shrink_to_fit();
    ch.carryLength = 0;
    if (!keepImage) {
        ch.decoder.reset();
        ch.fileImage.reset();
        ch.fileSize = 0;
        ch.pcmData = nullptr;
        ch.pcmSize = 0;
    }
}

int seekChannel(SoundChannel& ch, int64_t ms, bool forPlay) {
    const uint64_t block = ch.format.blockAlign ? ch.format.blockAlign : 1;
    ch.pendingSilence = 0;
    if (ms < 0) {
        ch.pendingSilence = static_cast<int64_t>(static_cast<uint64_t>(-ms) * ch.bytesPerSecond / 1000 / block * block);
        ms = 0;
    }
    // a position at or past the end plays the last 10 ms instead of nothing
    if (ch.duration > 0 && static_cast<uint64_t>(ms) >= ch.duration)
        ms = std::max<int64_t>(0, static_cast<int64_t>(ch.duration) - 10);
    uint64_t bytes = static_cast<uint64_t>(ms) * ch.bytesPerSecond / 1000 / block * block;
    ch.decodedSinceLoopStart = bytes;
    if (ch.dataForm == FORM_OGG) {
        if (ensureDecoder(ch) < 0) return forPlay ? -2010 : -3010;
        if (ov_pcm_seek(&ch.decoder->file, static_cast<ogg_int64_t>(bytes / block)) != 0) return forPlay ? -2020 : -3020;
        ch.decoderPosition = ov_pcm_tell(&ch.decoder->file);
    } else {
        ch.decoderPosition = static_cast<int64_t>(std::min<uint64_t>(bytes, ch.pcmSize));
    }
    return 0;
}

int refillHalf(SoundChannel& ch, uint32_t offset) {
    if (!ch.buffer || ch.staging.empty()) return -1;
    const uint32_t half = halfSize(ch);
    const uint32_t target = offset == 0 ? half : ch.bufferBytes - half;
    const uint64_t block = ch.format.blockAlign ? ch.format.blockAlign : 1;
    uint8_t* stage = ch.staging.data();
    uint32_t filled = ch.carryLength;       // at most CARRY_SIZE: the staging holds it whole
    std::memcpy(stage, ch.carry.data(), filled);
    // the open decoder goes on where the last refill left it; it is sought only when it stands
    // elsewhere (its last read failed, or it was reopened)
    OggVorbis_File* ogg = nullptr;
    if (ch.dataForm == FORM_OGG) {
        if (ensureDecoder(ch) < 0) return -3010;
        ogg = &ch.decoder->file;
        if (ov_pcm_tell(ogg) != ch.decoderPosition && ov_pcm_seek(ogg, ch.decoderPosition) != 0) return -3020;
    }
    bool emptyPass = false;                 // the last loop restart produced nothing yet
    while (filled < target) {
        if (ch.pendingSilence > 0) {
            uint32_t n = static_cast<uint32_t>(std::min<int64_t>(ch.pendingSilence, target - filled));
            std::memset(stage + filled, ch.format.bitsPerSample == 8 ? 128 : 0, n);
            filled += n;
            ch.pendingSilence -= n;
            continue;
        }
        int32_t endMs = ch.passLoopEnd ? ch.passLoopEnd : ch.loopEnd;
        uint64_t endBytes = static_cast<uint64_t>(std::max(endMs, 0)) * ch.bytesPerSecond / 1000 / block * block;
        uint64_t want = READ_SIZE;
        if (endBytes < ch.decodedSinceLoopStart + want)
            want = endBytes > ch.decodedSinceLoopStart ? (endBytes - ch.decodedSinceLoopStart) / block * block : 0;
        uint32_t got = 0;
        if (ch.dataForm == FORM_OGG) {
            if (want >= 32) {
                int section = 0;
                long n = ov_read(ogg, reinterpret_cast<char*>(stage + filled), static_cast<int>(want), 0, 2, 1, &section);
                if (n == OV_HOLE) return -90001;
                if (n == OV_EBADLINK) return -90002;
                if (n < 0) return static_cast<int>(n);
                got = static_cast<uint32_t>(n);
            }
        } else {
            uint64_t at = static_cast<uint64_t>(ch.decoderPosition);
            uint64_t left = at < ch.pcmSize ? ch.pcmSize - at : 0;
            got = static_cast<uint32_t>(std::min<uint64_t>(want, left));
            std::memcpy(stage + filled, ch.pcmData + at, got);
            ch.decoderPosition += got;
        }
        if (got > 0) {
            filled += got;
            ch.decodedSinceLoopStart += got;
            emptyPass = false;
            continue;
        }
        // end of the data or of the loop: the last pass ends in silence, else the loop starts again
        if (ch.loopsLeft == 1 || emptyPass) {
            std::memset(stage + filled, ch.format.bitsPerSample == 8 ? 128 : 0, target - filled);
            filled = target;
            break;
        }
        if (ch.loopsLeft > 1) ch.loopsLeft--;
        ch.passLoopEnd = ch.loopEnd;
        ch.passLoopStart = ch.loopStart < ch.loopEnd ? ch.loopStart : 0;
        uint64_t startBytes = static_cast<uint64_t>(std::max(ch.passLoopStart, 0)) * ch.bytesPerSecond / 1000 / block * block;
        ch.decodedSinceLoopStart = startBytes;
        if (ch.dataForm == FORM_OGG) {
            if (ov_pcm_seek(ogg, static_cast<ogg_int64_t>(startBytes / block)) != 0) return -3020;
        } else {
            ch.decoderPosition = static_cast<int64_t>(std::min<uint64_t>(startBytes, ch.pcmSize));
        }
        emptyPass = true;                   // a region that yields nothing ends the fill
    }
    if (filled > target) {
        ch.carryLength = std::min<uint32_t>(filled - target, CARRY_SIZE);
        std::memcpy(ch.carry.data(), stage + target, ch.carryLength);
    } else {
        ch.carryLength = 0;
    }
    if (ogg) ch.decoderPosition = ov_pcm_tell(ogg);
    platform::LockedRegion r;
    if (platform::lockSoundBuffer(ch.buffer, offset, target, r) < 0) return -3040;
    std::memcpy(r.part1, stage, r.size1);
    if (r.size2) std::memcpy(r.part2, stage + r.size1, r.size2);
    platform::unlockSoundBuffer(ch.buffer);
    return 0;
}

}  // namespace sound
