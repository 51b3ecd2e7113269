/*
 * Records voices in a map without playing anything: a start stores the full state, an update
 * refreshes what can change, and a stop removes the entry.
 */
#include "engine/audio/AudioBackend.h"

namespace engine {

void NullAudioBackend::StartVoice(uint64_t voice, const AudioVoiceState& state) {
    Voice& v = voices[voice];
    v.clipId = state.clip ? state.clip->Id() : 0;
    v.loop = state.loop;
    v.gain = state.gain;
    v.position = state.position;
    v.listenerSpacePosition = state.listenerSpacePosition;
    v.startOffset = state.offset;
    v.pitch = state.pitch;
    ++started;
}

void NullAudioBackend::UpdateVoice(uint64_t voice, const AudioVoiceState& state) {
    auto it = voices.find(voice);
    // An unknown voice is ignored, not created; clip and start offset stay as StartVoice set them.
    if (it == voices.end()) return;
    it->second.loop = state.loop;
    it->second.gain = state.gain;
    it->second.position = state.position;
    it->second.listenerSpacePosition = state.listenerSpacePosition;
    it->second.pitch = state.pitch;
}

void NullAudioBackend::StopVoice(uint64_t voice) {
    if (voices.erase(voice)) ++stopped;
}

}  // namespace engine
