#pragma once
// One cell of the battlefield grid: the foods standing in it, in insertion order. A food that
// leaves play (or moves to another chunk) raises ChunkLeft and the chunk drops it. The queries
// look only at sizes, not at eaters or active flags: a food being eaten stays listed until it is
// consumed.
//
// A chunk is bound to its address (the foods' ChunkLeft calls it back), so it cannot be copied or
// moved. When it goes away it unsubscribes from the foods it still lists and clears their
// `myChunk`, so no food calls back into a freed chunk. A listed food that was destroyed reads as
// none and is skipped by the queries.
#include <vector>

#include "engine/core/Ref.h"
#include "game/city/Food.h"

class Chunk {
public:
    std::vector<engine::Ref<Food>> foods;

    Chunk() = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk();

    int foodCount() const { return static_cast<int>(foods.size()); }

    // Follows the food's ChunkLeft, then lists it.
    void AddFood(Food& food);
    // Stops following the food's ChunkLeft, then drops (one listing of) it.
    void RemoveFood(Food& food);

    // The food at `indx`, or none outside 0 .. foodCount - 1 (or when it was destroyed).
    Food* GetFood(int indx) const;
    // Every listed food with GetEatenSize() <= maxPoint, in list order (a new list).
    std::vector<Food*> GetFoodLess(float maxPoint) const;
    // The first listed food with GetEatenSize() <= maxPoint, or none.
    Food* GetFirstFoodLess(float maxPoint) const;
};
