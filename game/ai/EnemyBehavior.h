#pragma once
// The bots' personalities, authored as data: one list for Classic battles and one for
// Deathmatch. A BehaviorGiver deals the records of one list to the bots of a battle.
//
// Data form (data/tables/EnemyBehavior.json, the battle scenes' table; or inline where a scene
// field expects it):
//   { "classic":    [ { "angree": 1, "hunger": 2, "curiosity": 0.5 }, ... ],
//     "deathmatch": [ ... ] }
// A missing weight keeps its default (1, 2, 0.5).
#include <memory>
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "game/ai/AIBehavior.h"

namespace Zelvo::Avatar::AI {

class EnemyBehavior {
public:
    std::vector<AIBehavior> deathmatch;
    std::vector<AIBehavior> classic;

    std::vector<AIBehavior>& Deathmatch() { return deathmatch; }
    std::vector<AIBehavior>& Classic() { return classic; }

    static void Describe(engine::FieldSet<EnemyBehavior>& f);

    // Reads and checks a document: weights are finite and not negative, and the classic list
    // (the one every battle with bots deals from) is not empty. Throws engine::DataError naming
    // the file and the JSON path of what is wrong. The data validator runs the same check on
    // data/tables/EnemyBehavior.json.
    static std::shared_ptr<EnemyBehavior> FromJson(const engine::Json& document, const std::string& file);
    // Reads the data file of a resource path ("tables/EnemyBehavior"); every call gives a fresh
    // copy, so the wish ranges built by one battle never leak into the next.
    static std::shared_ptr<EnemyBehavior> Load(const std::string& resource);
};

}  // namespace Zelvo::Avatar::AI

// A scene field naming the personalities is the resource path of their file.
template <>
struct engine::FieldIO<std::shared_ptr<Zelvo::Avatar::AI::EnemyBehavior>> {
    static void Read(const Json& j, std::shared_ptr<Zelvo::Avatar::AI::EnemyBehavior>& v, const ReadContext& c);
};
