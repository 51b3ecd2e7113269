/*
 * Turns a list of clips into C++ source text with two tables: all block peaks in one flat array,
 * and a row per clip that finds its peaks there by start index and count. It only returns the
 * text; saving it is left to the caller.
 */
#pragma once
// Writes the table of made clips' lengths and block peaks that the game's sound files include
// (see engine::AudioClip::Deferred), from clips made by their recipes.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace testsupport {

inline std::string ClipFactsText(const std::vector<engine::AudioClipPtr>& clips, const std::string& prefix) {
    std::string peaks, facts;
    int first = 0;
    char buf[64];
    for (const engine::AudioClipPtr& clip : clips) {
        const auto blocks = clip->BlockPeaks();
        std::snprintf(buf, sizeof buf, "    // %s\n", clip->name().c_str());
        peaks += buf;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // The %a form writes the float in hexadecimal, so the compiler reads back the same
            // bits. Six go on a row: 8 peaks make rows of 6 and 2.
            std::snprintf(buf, sizeof buf, "%s%af,", i % 6 == 0 ? "    " : " ", static_cast<double>(blocks[i]));
            peaks += buf;
            if (i % 6 == 5 || i + 1 == blocks.size()) peaks += "\n";
        }
        facts += "    {\"" + clip->name() + "\", " + std::to_string(clip->frequency()) + ", " +
                 std::to_string(clip->samples()) + ", " + std::to_string(first) + ", " + std::to_string(blocks.size()) +
                 "},\n";
        // Clips of 3 and 5 blocks start at 0 and 3.
        first += static_cast<int>(blocks.size());
    }
    return "// Made by the clip facts test from the recipes (GLOOPOLIS_WRITE_CLIP_FACTS=1 rewrites it): do\n"
           "// not edit. Each clip's length and the loudest sample of each 128 in turn, exact to the bit.\n"
           "// clang-format off\n"
           "constexpr float k" + prefix + "Peaks[] = {\n" + peaks + "};\n\n"
           "constexpr engine::AudioClipFacts k" + prefix + "Facts[] = {\n" + facts + "};\n"
           "// clang-format on\n";
}

}  // namespace testsupport
