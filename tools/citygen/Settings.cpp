#include <cmath>

#include "tools/citygen/Cities.h"
#include "tools/citygen/Schema.h"

namespace citygen {

namespace s = schema;

Json NavigationSettings() {
    // The floor is one flat rectangle: half-unit cells follow it exactly and build fast.
    return Json{{"cellSize", Num(0.5)}, {"cellHeight", Num(0.05)}, {"agentRadius", Num(0.5)}, {"agentHeight", 2},
                {"agentClimb", Num(0.4)}, {"tileSize", 64}};
}

Json RenderSettings(double fogStart, double fogEnd) {
    return Json{{"ambientLight", "#8e96a8"}, {"fog", true}, {"fogColor", "#a9d4f2"}, {"fogStartDistance", Num(fogStart)},
                {"fogEndDistance", Num(fogEnd)}};
}

Json BattleRoot(double half) {
    const double chunk = 10;
    const int side = 2 * static_cast<int>(std::ceil(half / chunk));
    return Json{{s::kName, s::kBattleRoot},
                {s::kComponents, Json::array({Json{{s::kType, s::kField}, {s::kFieldChunkSize, Num(chunk)}, {s::kFieldSideChunks, side}},
                                              Json{{s::kType, s::kNanny}}})}};
}

}  // namespace citygen
