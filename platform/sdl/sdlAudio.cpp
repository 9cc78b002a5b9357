// The SDL audio device of the sdl backend: 16-bit stereo at the mixer's rate, filled from the
// device's callback by mixFrames.
#include <SDL.h>

#include "platform/audioLocal.h"

namespace platform {

namespace {

// Whether a sound server or a sound card could be there: without one SDL's ALSA driver prints its
// own failures to stderr, so the device is not even tried.
bool audioMayExist() {
    if (pathKind("/dev/snd") == PathKind::DIRECTORY) return true;
    std::string runtime = environmentValue("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    return pathKind(runtime + "/pulse/native") != PathKind::NONE || pathKind(runtime + "/pipewire-0") != PathKind::NONE;
}

void fillDevice(void* user, Uint8* stream, int length) {
    Context* ctx = static_cast<Context*>(user);
    mixFrames(*ctx, reinterpret_cast<int16_t*>(stream),
              static_cast<size_t>(length) / (MIX_CHANNELS * sizeof(int16_t)));
}

}  // namespace

int openAudioDevice(Context& ctx, std::string& reason) {
    if (!audioMayExist()) {
        reason = "no sound card and no sound server";
        return -1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = std::string("no audio: ") + SDL_GetError();
        return -1;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(MIX_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = MIX_CHANNELS;
    want.samples = 1024;
    want.callback = fillDevice;
    want.userdata = &ctx;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        reason = std::string("cannot open the audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    ctx.audio->device = device;
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

void closeAudioDevice(Context& ctx) {
    if (ctx.audio->device) SDL_CloseAudioDevice(ctx.audio->device);
    ctx.audio->device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
