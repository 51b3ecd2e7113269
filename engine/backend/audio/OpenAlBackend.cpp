/*
 * Maps voice numbers to OpenAL sources and clip ids to shared buffers. StartVoice finds or uploads
 * the clip's buffer, takes a source from the free list or creates one, and counts the voice as a
 * user of the buffer; StopVoice undoes this but keeps the source for reuse. Open must succeed
 * first, as the voice calls do nothing without a context. AL calls act on the current context, so
 * the public methods make this one current before using it. Close releases sources, buffers,
 * context and device in that order.
 */
#include "engine/backend/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/core/Debug.h"

namespace engine::backend {

namespace {

// The sound libraries under OpenAL print their own complaints when no device exists; the audio
// system reports the outcome in one line, so their chatter is kept off stderr while opening.
class QuietStderr {
public:
    QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
        // Text buffered before the switch must still reach the real stderr.
        std::fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        // Redirects only if the original was saved, as it could not be put back otherwise.
        // Descriptor 2 belongs to the whole process, so other threads are silenced as well while
        // this object lives.
        if (saved >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

// The request for the mixer's output limiter. The browser's OpenAL (on Web Audio) knows no such
// attribute and refuses a context that names one; there the audio system's own limiter is all.
#ifdef ALC_OUTPUT_LIMITER_SOFT
#define GLOOPOLIS_AL_LIMITER_ATTRIBUTES ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE
#else
#define GLOOPOLIS_AL_LIMITER_ATTRIBUTES 0, 0  // ends the list at once
#endif

// The header holds the AL handles as void*; these two cast them back.
ALCdevice* Dev(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* Ctx(void* c) { return static_cast<ALCcontext*>(c); }

}  // namespace

OpenAlBackend::OpenAlBackend(std::string deviceName, Mode m) : requestedName(std::move(deviceName)), mode(m) {}

OpenAlBackend::~OpenAlBackend() { Close(); }

bool OpenAlBackend::Open() {
    if (context) return true;
    const ALCchar* name = requestedName.empty() ? nullptr : requestedName.c_str();
    if (mode == Mode::Loopback) {
        // Loopback is an extension, so its functions are looked up at run time and may be missing.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !renderSamples) return false;
        device = openLoopback(name);
        if (!device) return false;
        // A loopback device has no output format of its own, so it is given here and must match
        // the stereo floats RenderLoopback promises.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                ALC_FREQUENCY, kLoopbackRate, GLOOPOLIS_AL_LIMITER_ATTRIBUTES, 0};
        context = alcCreateContext(Dev(device), attrs);
    } else {
        // Lives until the end of this branch, early return included, so stderr is back before the
        // log line below.
        QuietStderr quiet;
        device = alcOpenDevice(name);
        if (!device) return false;
        // The mixer's own output limiter backs up the audio system's: with float output (as
        // files and some devices take) it is off unless asked for.
        const ALCint attrs[] = {GLOOPOLIS_AL_LIMITER_ATTRIBUTES, 0};
        context = alcCreateContext(Dev(device), attrs);
    }
    // On failure everything is undone, leaving both handles null so that Open can be tried again.
    if (!context || !alcMakeContextCurrent(Ctx(context))) {
        if (context) alcDestroyContext(Ctx(context));
        alcCloseDevice(Dev(device));
        context = device = nullptr;
        return false;
    }
    const ALCchar* opened = alcGetString(Dev(device), ALC_DEVICE_SPECIFIER);
    openedName = opened ? opened : "";
    // Gains come finished from the audio system: no attenuation here.
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0, 0, 0);
    const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, 1.0f);
    Debug::Log("audio: playing through '" + openedName + "'");
    return true;
}

void OpenAlBackend::Close() {
    // Makes a second Close harmless, such as the destructor's after an explicit one.
    if (!context) return;
    alcMakeContextCurrent(Ctx(context));
    for (auto& [id, v] : voices) {
        alSourceStop(v.source);
        // AL refuses to delete a buffer still attached to a source, so it is detached first.
        // Moving the source to the free list lets one loop below delete playing and idle sources
        // alike.
        alSourcei(v.source, AL_BUFFER, 0);
        freeSources.push_back(v.source);
    }
    voices.clear();
    for (unsigned s : freeSources) alDeleteSources(1, &s);
    freeSources.clear();
    sourceCount = 0;
    for (auto& [id, b] : buffers) alDeleteBuffers(1, &b.id);
    buffers.clear();
    // A context should not be current when it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context));
    alcCloseDevice(Dev(device));
    context = device = nullptr;
    renderSamples = nullptr;
}

void OpenAlBackend::SetListener(const AudioListenerState&) {
    // Voices arrive in the listener's space, so the AL listener stays at the origin; the master
    // volume is already part of every voice's gain.
}

// Returns the clip's buffer, uploading it on first use, or 0 if the device refuses it. A refusal
// is not remembered, so the next start tries again.
unsigned OpenAlBackend::BufferFor(const AudioClip& clip) {
    auto it = buffers.find(clip.Id());
    if (it != buffers.end()) return it->second.id;
    std::vector<int16_t> pcm = clip.ToPcm16();
    ALuint id = 0;
    // Clears any older error, so the check below covers just these two calls.
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
        if (id) alDeleteBuffers(1, &id);
        Debug::LogWarning("audio: the device refused the clip '" + clip.name() + "'");
        return 0;
    }
    // Starts with no users; StartVoice adds one once the voice plays.
    buffers[clip.Id()] = Buffer{id, 0};
    return id;
}

unsigned OpenAlBackend::TakeSource() {
    if (!freeSources.empty()) {
        unsigned s = freeSources.back();
        freeSources.pop_back();
        return s;
    }
    ALuint s = 0;
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
        // Warns once per backend object. New sources are made only when the free list is empty, so
        // sourceCount here equals the sources in use.
        if (!warnedSources) {
            warnedSources = true;
            Debug::LogWarning("audio: the device has no more voices (" + std::to_string(sourceCount) +
                              " playing); new sounds are dropped until some end");
        }
        return 0;
    }
    ++sourceCount;
    // These settings survive reuse, so they are made once, when the source is created.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    return s;
}

void OpenAlBackend::Apply(unsigned source, const AudioVoiceState& state) {
    alSourcef(source, AL_GAIN, std::fmax(0.0f, state.gain));
    // Limits pitch to 0.25..4, so 0 becomes 0.25 and 8 becomes 4; the gain above is kept from
    // going negative, which AL rejects.
    alSourcef(source, AL_PITCH, std::fmin(4.0f, std::fmax(0.25f, state.pitch)));
    alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
    // Listener space is x right, y up, z forward; OpenAL looks down -z.
    const Vector3& p = state.listenerSpacePosition;
    // A voice 5 units ahead, at z = 5, goes to AL as z = -5.
    alSource3f(source, AL_POSITION, p.x, p.y, -p.z);
}

void OpenAlBackend::StartVoice(uint64_t voice, const AudioVoiceState& state) {
    if (!context || !state.clip) return;
    // A reused number replaces its old voice. This must come before BufferFor: StopVoice may trim
    // unused buffers, and the one just fetched has no user yet.
    if (voices.count(voice)) StopVoice(voice);
    alcMakeContextCurrent(Ctx(context));
    const unsigned buffer = BufferFor(*state.clip);
    if (!buffer) return;
    const unsigned source = TakeSource();
    // Without a source the buffer stays cached with no new user, ready for a later start or the
    // next trim.
    if (!source) return;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    Apply(source, state);
    double offset = state.offset;
    const double length = state.clip->lengthAsDouble();
    // Wraps a loop's offset: 7.5 s into a 3 s clip starts at 1.5 s. The length check avoids fmod
    // by zero, which gives NaN.
    if (state.loop && length > 0) offset = std::fmod(offset, length);
    if (offset > 0 && offset < length) alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
    alSourcePlay(source);
    voices[voice] = Voice{source, state.clip->Id()};
    buffers[state.clip->Id()].users++;
}

void OpenAlBackend::UpdateVoice(uint64_t voice, const AudioVoiceState& state) {
    auto it = voices.find(voice);
    if (it == voices.end() || !context) return;
    alcMakeContextCurrent(Ctx(context));
    Apply(it->second.source, state);
}

void OpenAlBackend::StopVoice(uint64_t voice) {
    auto it = voices.find(voice);
    if (it == voices.end() || !context) return;
    alcMakeContextCurrent(Ctx(context));
    alSourceStop(it->second.source);
    // Detaching lets TrimBuffers delete the buffer; the user count must also drop before the trim
    // below.
    alSourcei(it->second.source, AL_BUFFER, 0);
    freeSources.push_back(it->second.source);
    auto b = buffers.find(it->second.clipId);
    if (b != buffers.end()) b->second.users--;
    voices.erase(it);
    if (buffers.size() > kBufferCacheLimit) TrimBuffers();
}

// Frees every unused buffer, not just the surplus: with 97 cached and 20 in use, 20 remain.
void OpenAlBackend::TrimBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.users <= 0) {
            alDeleteBuffers(1, &it->second.id);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
}

// A sound that ran to its end gives false here, yet keeps its entry and source until StopVoice.
bool OpenAlBackend::IsVoicePlaying(uint64_t voice) const {
    auto it = voices.find(voice);
    if (it == voices.end() || !context) return false;
    alcMakeContextCurrent(Ctx(context));
    ALint state = 0;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool OpenAlBackend::RenderLoopback(float* out, int frames) {
    if (mode != Mode::Loopback || !context || !renderSamples || frames <= 0) return false;
    alcMakeContextCurrent(Ctx(context));
    // The function was stored as void* in Open, so it is cast back to its real type for the call.
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples)(Dev(device), out, frames);
    return true;
}

}  // namespace engine::backend
