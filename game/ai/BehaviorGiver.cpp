/*
 * Draws personalities like cards from a deck: a pool of pointers into the asset's list shrinks by
 * one per draw and is refilled from the full set once it is empty. The subclasses only pick which
 * list is dealt.
 */
#include "game/ai/BehaviorGiver.h"

#include <stdexcept>
#include <string>

#include "engine/core/Random.h"

namespace Zelvo::Avatar::AI {

BehaviorGiver::BehaviorGiver(std::shared_ptr<EnemyBehavior> source, std::vector<AIBehavior> EnemyBehavior::*list,
                             const char* name)
    : asset(std::move(source)), listName(name) {
    if (!asset)
        throw std::logic_error(std::string("BehaviorGiver: no EnemyBehavior given for the '") + name + "' list");
    std::vector<AIBehavior>& records = (*asset).*list;
    necessaryList.reserve(records.size());
    // These pointers stay valid only while the asset's list is not resized.
    for (AIBehavior& b : records) necessaryList.push_back(&b);
    poolList.reserve(records.size());
}

std::shared_ptr<AIBehavior> BehaviorGiver::GetBehavior() {
    if (poolList.empty()) poolList = necessaryList;
    if (poolList.empty())
        throw std::logic_error(std::string("BehaviorGiver: the '") + listName + "' behaviour list is empty");
    const int index = engine::Random::Range(0, static_cast<int>(poolList.size()));
    AIBehavior* picked = poolList[static_cast<size_t>(index)];
    poolList.erase(poolList.begin() + index);
    // The result points at one record but shares ownership of the asset, so the whole asset lives
    // as long as a bot holds it.
    return std::shared_ptr<AIBehavior>(asset, picked);
}

ClassicEnemyBehaviour::ClassicEnemyBehaviour(std::shared_ptr<EnemyBehavior> source)
    : BehaviorGiver(std::move(source), &EnemyBehavior::classic, "classic") {}

DeathmatchAIBehavior::DeathmatchAIBehavior(std::shared_ptr<EnemyBehavior> source)
    : BehaviorGiver(std::move(source), &EnemyBehavior::deathmatch, "deathmatch") {}

}  // namespace Zelvo::Avatar::AI
