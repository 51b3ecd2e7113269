#include "game/city/FoodCourt.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/MeshFilter.h"
#include "game/city/Food.h"
#include "game/city/FoodStuff.h"

GLOOPOLIS_COMPONENT(FoodCourt, "FoodCourt");

float FoodCourt::EatProgress() const { return allPoint > 0 ? eatenPoint / allPoint : 0.0f; }

float FoodCourt::GetCeilProgress() const {
    if (!(allPoint > 0)) return 0.0f;
    if (IsAllEaten()) return 1.0f;
    // The sum of many small points can round up to the whole before the last food is gone.
    return std::min(std::ceil(eatenPoint / allPoint * 100.0f) / 100.0f, 0.99f);
}

float FoodCourt::PercentageOfEverything(float point) const {
    if (!(allPoint > 0)) return 0.0f;
    // Three decimals, halves to even (nearbyint under the default rounding mode).
    const double percent = static_cast<double>(point / allPoint * 100.0f);
    return static_cast<float>(std::nearbyint(percent * 1000.0) / 1000.0);
}

void FoodCourt::Setup() {
    // The static city: objects on the food layer with a mesh that stand on walkable ground.
    std::vector<engine::GameObject*> qualifying;
    for (engine::GameObject* o : engine::Engine::Current().AllObjects()) {
        if (!o->activeInHierarchy() || o->layer != kFoodLayer) continue;
        const auto* filter = o->GetComponent<engine::MeshFilter>();
        if (!filter || !filter->mesh) continue;
        // One food per object: an object that already is food (placed in the editor) stays as it is.
        if (o->GetComponent<Food>()) continue;
        const engine::Vector3 p = o->transform().position();
        engine::NavMeshHit hit;
        if (!engine::NavMesh::SamplePosition(engine::Vector3(p.x, 0, p.z), hit, kWalkableDistance,
                                             engine::NavMesh::AllAreas))
            continue;
        qualifying.push_back(o);
    }
    for (engine::GameObject* o : qualifying) engine::AddRegistered<FoodStuff>(*o);

    foodsStuffList.clear();
    for (FoodStuff* f : engine::FindObjectsOfType<FoodStuff>()) foodsStuffList.emplace_back(f);
    foodList.clear();
    for (Food* f : engine::FindObjectsOfType<Food>()) foodList.emplace_back(f);

    for (const engine::Ref<Food>& ref : foodList) {
        Food& food = *ref;
        food.Initialize();
        allPoint += food.EatPoint();
        food.Eaten.Add(this, &FoodCourt::OnFoodEaten);
    }
}

void FoodCourt::OnFoodEaten(Food& food) {
    food.Eaten.Remove(this, &FoodCourt::OnFoodEaten);
    eatenPoint += food.EatPoint();
    ++eatenCount;
    FoodEaten.Raise();
    ProgressCeilChanged.Raise(CeilProgress());
    if (eatenCount == foodList.size()) EatingAll.Raise();
}

engine::Routine FoodCourt::CheckFoodsCondition() {
    while (true) {
        if (foodList.empty()) {
            // Nothing to sweep: still one pass a frame, never a busy loop.
            co_await engine::NextFrame{};
            continue;
        }
        for (size_t i = 0; i < foodList.size(); ++i) {
            // A consumed food stays where it left play; it must not count as eaten again.
            Food* food = foodList[i].get();
            if (food && food->Active()) food->CheckOutCondition();
            if (i % 100 == 0) co_await engine::NextFrame{};
        }
    }
}
