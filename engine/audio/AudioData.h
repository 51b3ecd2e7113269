#pragma once
// Scene data names clips: "sound": "gulp" (null for none), looked up in the clip library.
#include "engine/audio/AudioClip.h"
#include "engine/data/FieldsFwd.h"

namespace engine {

template <>
struct FieldIO<AudioClipPtr> {
    static void Read(const Json& j, AudioClipPtr& v, const ReadContext& c);
};

}  // namespace engine
