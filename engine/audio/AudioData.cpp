/*
 * Turns a scene field's JSON value into a clip: null clears it, a registered name is looked up,
 * and anything else is reported through the context.
 */
#include "engine/audio/AudioData.h"
#include "engine/data/Fields.h"

namespace engine {

void FieldIO<AudioClipPtr>::Read(const Json& j, AudioClipPtr& v, const ReadContext& c) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) c.Fail(std::string("expected an audio clip name, found ") + JsonTypeName(j));
    const std::string name = j.get<std::string>();
    // Tested before Find, which gives null both for an unknown name and for a failed recipe.
    if (!AudioClips::Has(name)) {
        std::string known;
        for (auto& n : AudioClips::Names()) known += (known.empty() ? "" : ", ") + n;
        c.Fail("unknown audio clip '" + name + "'" + (known.empty() ? " (no clips are registered)" : " (clips: " + known + ")"));
    }
    v = AudioClips::Find(name);
    if (!v) c.Fail("audio clip '" + name + "' could not be made");
}

}  // namespace engine
