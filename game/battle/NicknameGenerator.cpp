/*
 * Draws names at random from a shrinking copy of a fixed list and copies the list again once it is
 * used up.
 */
#include "game/battle/NicknameGenerator.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Random.h"
#include "game/common/NicknameTable.h"

NicknameGenerator::NicknameGenerator() : NicknameGenerator(Zelvo::NicknameTable::Names()) {}

NicknameGenerator::NicknameGenerator(std::vector<std::string> list) : names(std::move(list)) {
    // Refused here because refilling from an empty list would leave RandomName nothing to index.
    if (names.empty()) throw std::invalid_argument("NicknameGenerator: the nickname list is empty");
    BuildPool();
}

void NicknameGenerator::BuildPool() { poolName = names; }

std::string NicknameGenerator::RandomName() {
    if (poolName.empty()) BuildPool();
    const int index = engine::Random::Range(0, static_cast<int>(poolName.size()));
    // Copied out first, since the erase below destroys the pool's entry.
    std::string name = poolName[static_cast<size_t>(index)];
    // The first equal entry goes, which is the drawn one unless it is the repeated name.
    poolName.erase(std::find(poolName.begin(), poolName.end(), name));
    return name;
}
