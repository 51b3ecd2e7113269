#pragma once
// A small battle city built in code and loaded as the scene "NewYork": a walkable floor, a few
// buildings, the battle camera rig, the battle UI layout, spawn points, two tiny road graphs
// (no traffic units) and the battle entry's object (Field, SlimeKeeper, Nanny, EntryPointGame).
// The services are those of the service tests: an in-memory profile store, a scripted ad SDK,
// analytics in a temporary folder, network on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerSim.h"
#include "engine/ui/Selectable.h"
#include "game/ai/EnemyBehavior.h"
#include "game/avatar/Slime.h"
#include "game/battle/BattleResult.h"
#include "game/battle/ClassicRound.h"
#include "game/battle/DeathMatchRound.h"
#include "game/battle/EatAllRound.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/SlimeKeeper.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/camera/CameraViewPoint.h"
#include "game/camera/ClipFood.h"
#include "game/city/Field.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodPreset.h"
#include "game/city/FoodSlime.h"
#include "game/city/FoodStuff.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/common/Loc.h"
#include "game/profile/SlimeCollection.h"
#include "game/profile/SlimeProgress.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace battletest {

using engine::Vector3;
using Zelvo::Avatar::Slime;

// The battle UI layout of the battle scenes.
inline constexpr const char* kBattleUI = "ui/battle/BattleUI";

struct CityPlan {
    int enemyCount = 3;
    // Spawn points on a circle of radius 12 around the centre.
    int spawnPoints = 8;
    // Buildings: edge and position; each is worth its grade squared.
    struct Building {
        float edge;
        Vector3 at;
    };
    std::vector<Building> buildings{{1.0f, Vector3(20, 0, 20)}, {1.0f, Vector3(-20, 0, 20)}};
    bool withUI = true;
    // Without the entry, nothing starts: tests drive the keeper themselves.
    bool withEntry = true;
    // Extra objects, built last (before the entry wakes).
    std::function<void(engine::Engine&)> extra;
};

// Avatars: id 1 is a plain slime, id 3 carries a currency coefficient of 3 (Slime_Sunny).
inline std::shared_ptr<SlimeCollection> TestCollection() {
    auto c = std::make_shared<SlimeCollection>();
    AvatarAndCost mint;
    mint.slime = engine::Template("templates/avatars/Slime_Mint");
    mint.AvatarID = 1;
    AvatarAndCost sunny;
    sunny.slime = engine::Template("templates/avatars/Slime_Sunny");
    sunny.AvatarID = 3;
    c->avatarAndCosts = {mint, mint, sunny};
    c->avatarAndCosts[1].AvatarID = 2;
    return c;
}

inline std::shared_ptr<Zelvo::Avatar::AI::EnemyBehavior> TestBehaviour() {
    auto b = std::make_shared<Zelvo::Avatar::AI::EnemyBehavior>();
    Zelvo::Avatar::AI::AIBehavior hungry;
    hungry.angree = 0.2f;
    hungry.hunger = 2;
    hungry.curiosity = 0.2f;
    b->classic = {hungry, hungry};
    b->deathmatch = {hungry};
    return b;
}

// The battle camera rig: root with CameraViewPoint, child camera looking down 50 degrees from
// 15 units behind, with the see-through capsule (kinematic body, trigger, ClipFood).
inline CameraViewPoint* BuildRig() {
    using namespace engine;
    GameObject* root = GameObject::Create("CameraViewPoint");
    auto* point = root->AddComponent<CameraViewPoint>();
    GameObject* cam = GameObject::Create("Camera", &root->transform());
    cam->transform().SetLocalRotation(Quaternion::Euler(50, 0, 0));
    cam->transform().SetLocalPosition(-cam->transform().forward() * 15.0f);
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60;
    auto* body = cam->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* capsule = cam->AddComponent<CapsuleCollider>();
    capsule->SetIsTrigger(true);
    capsule->SetDirection(2);
    auto* clip = cam->AddComponent<ClipFood>();
    clip->alphaMaterial = std::make_shared<Material>("Alpha");
    clip->standardMaterial = std::make_shared<Material>("Food");
    point->camera = camera;
    return point;
}

inline void BuildCity(engine::Engine& e, const CityPlan& plan) {
    using namespace engine;
    // The floor: a walkable plane, and a slab that the buildings stand on.
    GameObject* floor = GameObject::Create("Floor");
    floor->layer = LayerMask::NameToLayer("Ground");
    PrimitiveParams p;
    p.size = Vector3(60, 0, 60);
    floor->AddComponent<MeshFilter>()->mesh = Mesh::Shared(PrimitiveType::Plane, p);
    GameObject* slab = GameObject::Create("Slab");
    slab->transform().SetPosition(Vector3(0, -0.5f, 0));
    slab->AddComponent<BoxCollider>()->SetSize(Vector3(60, 1, 60));
    NavMesh::Build();

    GameObject* city = GameObject::Create("City");
    int n = 0;
    for (const auto& b : plan.buildings) {
        GameObject* o = GameObject::Create("Building" + std::to_string(n++), &city->transform());
        o->layer = FoodCourt::kFoodLayer;
        PrimitiveParams box;
        box.size = Vector3(b.edge, b.edge, b.edge);
        o->AddComponent<MeshFilter>()->mesh = Mesh::Shared(PrimitiveType::Box, box);
        o->AddComponent<FoodPreset>()->foodType = FoodType::Building;
        o->transform().SetPosition(b.at + Vector3(0, b.edge * 0.5f, 0));
    }

    // Tiny graphs: no human spawn point, no lane long enough for a car.
    auto road = [](const char* name, Vector3 a, Vector3 b) {
        GameObject* o = GameObject::Create(name);
        auto* r = o->AddComponent<Road>();
        r->nodes = {Node{a, 1}, Node{b, 1}};
        r->edges = {Edge{0, 1}};
        return r;
    };
    Road* humen = road("HumanRoad", Vector3(-25, 0, -25), Vector3(-25, 0, -20));
    Road* cars = road("CarRoad", Vector3(25, 0, -25), Vector3(25, 0, -20));
    GameObject* users = DataLoader::BuildTemplate(e, "templates/traffic/RoadUsers", nullptr);

    CameraViewPoint* rig = BuildRig();
    (void)rig;

    Zelvo::GameUI::GameUI* ui = nullptr;
    if (plan.withUI) {
        GameObject* layout = DataLoader::BuildTemplate(e, kBattleUI, nullptr);
        ui = layout->GetComponentInChildren<Zelvo::GameUI::GameUI>(true);
    }

    GameObject* spawns = GameObject::Create("SpawnPoints");
    std::vector<Transform*> points;
    for (int i = 0; i < plan.spawnPoints; ++i) {
        GameObject* s = GameObject::Create("Spawn" + std::to_string(i), &spawns->transform());
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(plan.spawnPoints);
        s->transform().SetPosition(Vector3(12 * Mathf::Cos(a), 0, 12 * Mathf::Sin(a)));
        points.push_back(&s->transform());
    }

    if (plan.extra) plan.extra(e);

    // The entry's object last, as the generator writes it: grid and updater, then the battle.
    GameObject* battle = e.CreateUnbuilt("Battle");
    auto* field = battle->AddComponent<Field>();
    field->chunkSize = 10;
    field->sideChunks = 6;
    auto* keeper = battle->AddComponent<SlimeKeeper>();
    keeper->slimeProgress = SlimeProgress::Load("tables/SlimeProgressPlayer");
    keeper->slimeProgressEnemy = SlimeProgress::Load("tables/SlimeProgressEnemy");
    keeper->slimeCollection = TestCollection();
    keeper->field = field;
    keeper->spawnPoint = points;
    keeper->EnemyCount = plan.enemyCount;
    battle->AddComponent<Nanny>();
    if (!plan.withEntry) {
        field->Create();
        e.Wake(*battle);
        return;
    }
    auto* entry = battle->AddComponent<EntryPointGame>();
    entry->carRoad = cars;
    entry->humenRoad = humen;
    entry->roadUsers = users->GetComponent<Zelvo::Traffic::RoadUsers>();
    entry->gameUI = ui;
    entry->enemyBehavior = TestBehaviour();
    e.Wake(*battle);
}

class BattleTest : public servicestest::ServicesTest {
protected:
    CityPlan plan;

    void SetUp() override {
        ServicesTest::SetUp();
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::NavMeshModule::ClearCache();
        engine::Random::InitState(5);
        BattleResult::succeedInGame = false;
        engine.buildList = {"MainMenu", "NewYork", "Village"};
        engine.RegisterScene("MainMenu", [](engine::Engine&, engine::Scene&) {});
        engine.RegisterScene("NewYork", [this](engine::Engine& e, engine::Scene&) { BuildCity(e, plan); });
        Loc::LoadData();
        PlayerData& profile = Persistent::PlayerData();
        profile.AvatarID = 1;
        profile.vibration = false;
    }

    PlayerData& Profile() { return Persistent::PlayerData(); }

    // Loads the city with the profile's mode; the entry builds the battle in the first frame.
    void LoadBattle(GameSettings::GameMode mode) {
        Profile().playMode = static_cast<int32_t>(mode);
        engine.LoadSceneNow("NewYork");
        Frames(1);
    }

    EntryPointGame* Entry() const { return engine::FindObjectOfType<EntryPointGame>(); }
    SlimeKeeper* Keeper() const { return engine::FindObjectOfType<SlimeKeeper>(); }
    GameRound* Round() const { return Entry()->round; }
    Slime* Player() const { return Keeper()->Player(); }
    Zelvo::GameUI::GameUI* UI() const { return Entry()->gameUI; }

    // Runs frames until `done` holds; false when it did not within `seconds` of frames.
    bool RunUntil(const std::function<bool()>& done, double seconds, double dt = 1.0 / 30.0) {
        const int limit = static_cast<int>(seconds / dt);
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine.Step(dt);
        }
        return done();
    }

    // Runs until the countdown is over and the round plays.
    void StartPlaying() {
        ASSERT_TRUE(RunUntil([this] { return Round()->IsStarted(); }, 10)) << "the countdown did not end";
    }

    // A choice window is open and its buttons take presses.
    static bool Ready(Halvane::UI::SelectionWindow* w) {
        return w && w->gameObject().activeInHierarchy() && w->okButton && w->okButton->IsInteractable() &&
               w->refuseButton && w->refuseButton->IsInteractable();
    }
    static bool Open(Halvane::UI::SelectionWindow* w) { return w && w->gameObject().activeInHierarchy(); }

    // Waits until the window takes presses, then taps one of its buttons through the pointer.
    void Press(Halvane::UI::SelectionWindow* w, bool ok) {
        ASSERT_TRUE(RunUntil([&] { return Open(w) && (ok ? w->okButton : w->refuseButton)->IsInteractable(); }, 5))
            << "the window did not open";
        engine::Tap(engine, ok ? *w->okButton : *w->refuseButton, 1, 1.0 / 30.0);
    }

    // Analytics events of the run, by name, keys in the order they were written.
    std::vector<nlohmann::ordered_json> Events(const std::string& name = "") const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& line : FlushedLines()) {
            auto j = nlohmann::ordered_json::parse(line);
            if (name.empty() || j["event"] == name) out.push_back(j);
        }
        return out;
    }
};

}  // namespace battletest
