/*
 * Ties a cell's food list to the foods' ChunkLeft event: AddFood subscribes RemoveFood, which
 * unsubscribes and unlists the food when the event is raised, and the destructor undoes whatever
 * subscriptions remain.
 */
#include "game/city/Chunk.h"

#include <algorithm>

Chunk::~Chunk() {
    for (const engine::Ref<Food>& ref : foods) {
        Food* food = ref.get();
        if (!food) continue;
        food->ChunkLeft.Remove(this, &Chunk::RemoveFood);
        // Cleared only if it still points here, so a food already assigned to another chunk keeps
        // that link.
        if (food->myChunk == this) food->myChunk = nullptr;
    }
}

void Chunk::AddFood(Food& food) {
    food.ChunkLeft.Add(this, &Chunk::RemoveFood);
    foods.emplace_back(&food);
}

void Chunk::RemoveFood(Food& food) {
    food.ChunkLeft.Remove(this, &Chunk::RemoveFood);
    auto it = std::find_if(foods.begin(), foods.end(), [&](const engine::Ref<Food>& f) { return f.get() == &food; });
    if (it != foods.end()) foods.erase(it);
}

Food* Chunk::GetFood(int indx) const {
    // foodCount includes destroyed foods, so even an index in range can give null.
    return indx >= 0 && indx < foodCount() ? foods[static_cast<size_t>(indx)].get() : nullptr;
}

std::vector<Food*> Chunk::GetFoodLess(float maxPoint) const {
    std::vector<Food*> out;
    for (const engine::Ref<Food>& ref : foods) {
        Food* f = ref.get();
        if (f && f->GetEatenSize() <= maxPoint) out.push_back(f);
    }
    return out;
}

Food* Chunk::GetFirstFoodLess(float maxPoint) const {
    for (const engine::Ref<Food>& ref : foods) {
        Food* f = ref.get();
        if (f && f->GetEatenSize() <= maxPoint) return f;
    }
    return nullptr;
}
