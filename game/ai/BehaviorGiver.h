#pragma once
// Deals the personalities of one list to the bots of a battle without repetition: every record
// of the list is dealt once, in random order, before any is dealt again. After a refill the same
// record may be shared by several bots (they only read it, apart from its cached wish ranges).
#include <memory>
#include <vector>

#include "game/ai/AIBehavior.h"
#include "game/ai/EnemyBehavior.h"

namespace Zelvo::Avatar::AI {

class BehaviorGiver {
public:
    virtual ~BehaviorGiver() = default;

    // One behaviour, drawn uniformly from those not dealt since the last refill. The pointer
    // shares ownership of the asset it lives in. Throws std::logic_error when the list is empty
    // (broken data: a battle with bots needs at least one personality).
    std::shared_ptr<AIBehavior> GetBehavior();

    // The records to deal (chosen by the subclass) and those not yet dealt.
    const std::vector<AIBehavior*>& necessary() const { return necessaryList; }
    const std::vector<AIBehavior*>& pool() const { return poolList; }

protected:
    // Throws std::logic_error when there is no asset.
    BehaviorGiver(std::shared_ptr<EnemyBehavior> asset, std::vector<AIBehavior> EnemyBehavior::*list,
                  const char* listName);

private:
    std::shared_ptr<EnemyBehavior> asset;
    std::vector<AIBehavior*> necessaryList;
    std::vector<AIBehavior*> poolList;
    const char* listName;
};

// Deals the asset's `classic` list.
class ClassicEnemyBehaviour final : public BehaviorGiver {
public:
    explicit ClassicEnemyBehaviour(std::shared_ptr<EnemyBehavior> asset);
};

// Deals the asset's `deathmatch` list.
class DeathmatchAIBehavior final : public BehaviorGiver {
public:
    explicit DeathmatchAIBehavior(std::shared_ptr<EnemyBehavior> asset);
};

}  // namespace Zelvo::Avatar::AI
