#pragma once
// A place in the scene where a pedestrian starts. Car points exist in the data but are not used:
// cars start on the long lanes of the car graph.
//
// Data (the key is "spawnType": "type" names the component in scene data):
//   { "name": "Spawn_3", "position": [x, y, z],
//     "components": [ { "type": "SpawnPoint", "spawnType": "Human" } ] }
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

namespace Zelvo::Traffic {

class SpawnPoint : public engine::Component {
public:
    enum class SpawnType : int32_t { Human = 0, Car = 1 };

    SpawnType type = SpawnType::Human;

    static void Describe(engine::FieldSet<SpawnPoint>& f);
};

}  // namespace Zelvo::Traffic

namespace engine {
template <>
struct EnumNames<Zelvo::Traffic::SpawnPoint::SpawnType> {
    static const std::vector<std::pair<const char*, Zelvo::Traffic::SpawnPoint::SpawnType>>* Get();
};
}  // namespace engine
