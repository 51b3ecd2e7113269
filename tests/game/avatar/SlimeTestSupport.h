/*
 * Builds slimes and growth tables in code, so a test needs no template or table files. A table is
 * made from rows, a bare object tree is put together and wired by hand, and BuildSlime then gives
 * it a level and initialises it with the table. Follow connects a slime's events to a Journal,
 * whose lines show what was raised and in which order. It copies the nickname when called, so the
 * slime must have its name by then.
 */
#pragma once
// Slimes and size tables built in code for the avatar and food tests.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/city/FoodPreset.h"
#include "game/city/FoodSlime.h"
#include "game/profile/SlimeProgress.h"

namespace slimetest {

struct Row {
    float size;
    int neededPoint;
    int feedPoint;
};

// Rows are stored in the order given, without sorting or checking; the first row is level 1.
inline std::shared_ptr<const SlimeProgress> Table(std::initializer_list<Row> rows) {
    auto t = std::make_shared<SlimeProgress>();
    for (const Row& r : rows) t->sizeAndPoints.push_back(SizeAndPoint{r.size, r.neededPoint, r.feedPoint});
    return t;
}

// Sizes 1..5; level L+1 needs 10, 30, 60, 100 points in total; worth 5, 10, 15, 20, 25.
inline std::shared_ptr<const SlimeProgress> FiveLevels() {
    // The second number is the step to the next level, not a running total: 10, then 10 + 20 = 30,
    // then 60, then 100. The last row's 50 leads to no further row.
    return Table({{1, 10, 5}, {2, 20, 10}, {3, 30, 15}, {4, 40, 20}, {5, 50, 25}});
}

// The avatar tree without physics: root (Slime, Size) with Body (renderer), EatPoint and Face
// (FoodSlime of kind Slime). Not initialised.
inline Zelvo::Avatar::Slime* BuildBareSlime(const std::string& name, const engine::Vector3& at = engine::Vector3::zero()) {
    using namespace engine;
    GameObject* root = GameObject::Create(name);
    root->transform().SetPosition(at);
    auto* slime = root->AddComponent<Zelvo::Avatar::Slime>();
    auto* size = root->AddComponent<Zelvo::Avatar::Size>();
    (void)size;
    GameObject* body = GameObject::Create("Body", &root->transform());
    auto* renderer = body->AddComponent<MeshRenderer>();
    // Each slime gets a material of its own, so changing one slime's colour does not touch
    // another's.
    renderer->SetSharedMaterial(std::make_shared<Material>("Slime"));
    GameObject* mouth = GameObject::Create("EatPoint", &root->transform());
    mouth->transform().SetLocalPosition(Vector3(0, 0.2f, 0));
    GameObject* face = GameObject::Create("Face", &root->transform());
    auto* food = face->AddComponent<FoodSlime>();
    // No template loader runs here, so the links between the parts are set by hand.
    food->mySlime = slime;
    face->AddComponent<FoodPreset>()->foodType = FoodType::Slime;
    slime->slimeRenderer = renderer;
    slime->eatPoint = &mouth->transform();
    return slime;
}

inline Zelvo::Avatar::Slime* BuildSlime(const std::string& name, int level,
                                        std::shared_ptr<const SlimeProgress> table = FiveLevels(),
                                        const engine::Vector3& at = engine::Vector3::zero()) {
    Zelvo::Avatar::Slime* s = BuildBareSlime(name, at);
    // The level is set first so that Initialize runs with it in place.
    s->Level = level;
    s->Initialize(name, std::move(table));
    return s;
}

// Records event names in the order they were raised.
struct Journal {
    std::vector<std::string> lines;
    void operator()(std::string line) { lines.push_back(std::move(line)); }
};

// The handlers keep references to the journal and the slime, so both must still exist whenever an
// event is raised.
inline void Follow(Zelvo::Avatar::Slime& s, Journal& j) {
    const std::string n = s.Nickname + ".";
    // The cast drops the fraction: 2.9 is logged as 2.
    s.Ate.Add([&j, n](float v) { j(n + "Ate " + std::to_string(static_cast<int>(v))); });
    s.FoodEaten.Add([&j, n](FoodType t) { j(n + "FoodEaten " + FoodTypeName(t)); });
    // The level is read when the event fires, so the line shows the value at that moment.
    s.LevelChanged.Add([&j, n, &s] { j(n + "LevelChanged " + std::to_string(s.Level)); });
    s.Died.Add([&j, n](Zelvo::Avatar::Slime&) { j(n + "Died"); });
    s.Resurected.Add([&j, n](Zelvo::Avatar::Slime&) { j(n + "Resurected"); });
    s.Killed.Add([&j, n](int k) { j(n + "Killed " + std::to_string(k)); });
}

}  // namespace slimetest
