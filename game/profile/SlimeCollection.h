#pragma once
// The avatar collection: every avatar (skin) the player can own, in browsing order, with how it
// is obtained. Authored data (data/tables/SlimeCollection.json), read-only at run time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/data/SceneLoader.h"

// How an avatar is obtained. The values are stored in the collection data; 7 is not used.
enum class CostType : int32_t {
    none = 0,              // owned from the start
    FirstPlace = 1,        // rounds won reach `value`
    PassedLevel = 2,       // rounds survived reach `value`
    DistanceTraveled = 3,  // distance travelled reaches `value`
    EatBuilding = 4,       // buildings eaten reach `value`
    EatEnemyAtOnce = 5,    // kills in one round reach `value`
    Currency = 6,          // bought for `value` currency
    Reward = 8,            // `value` rewarded ads watched for it
};

namespace engine {
template <>
struct EnumNames<CostType> {
    static const std::vector<std::pair<const char*, CostType>>* Get();
};
}  // namespace engine

struct AvatarAndCost {
    engine::Template slime;  // the avatar template; its root is named "<something>_<skin name>"
    CostType cost = CostType::none;
    int32_t value = 0;
    bool availableByEvent = false;  // browsable only once owned (progress-event avatars)
    int32_t AvatarID = -1;

    static void Describe(engine::FieldSet<AvatarAndCost>& f);
};

class SlimeCollection {
public:
    std::vector<AvatarAndCost> avatarAndCosts;

    static void Describe(engine::FieldSet<SlimeCollection>& f);

    // Smallest id; 99999 for an empty collection.
    int FirstID() const;
    int SkinsAmount() const { return static_cast<int>(avatarAndCosts.size()); }

    // New avatar instances built from the entries' templates (the root object of each copy,
    // active, in the current engine's scene).
    engine::GameObject* CreateRandomSlime() const;
    std::vector<engine::GameObject*> CreateAllSlimes() const;
    // nullptr when no entry has the id.
    engine::GameObject* CreateSlimeWithID(int id) const;

    // The template's object name after its last underscore (the whole name without one);
    // "unexisted" for an id no entry has.
    std::string SkinName(int id) const;

    // Reads a collection from data ("tables/SlimeCollection"); cached per loaded document.
    // Throws engine::DataError for a missing file or a bad collection.
    static std::shared_ptr<const SlimeCollection> Load(const std::string& resource);
    // Reads and checks a collection document (the loader and the data validator share it).
    static SlimeCollection FromJson(const engine::Json& document, const std::string& file);
};

namespace engine {
template <>
struct FieldIO<std::shared_ptr<const SlimeCollection>> {
    static void Read(const Json& j, std::shared_ptr<const SlimeCollection>& v, const ReadContext& c);
};
}  // namespace engine
