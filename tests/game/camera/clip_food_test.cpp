// See-through food gives every renderer its own materials back: a building whose walls, roof and
// windows differ looks as it did before it stood between the camera and the player, whether it
// leaves the sight line or the player outgrows it.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/camera/CameraViewPoint.h"
#include "game/camera/ClipFood.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Material;
using engine::Vector3;
using Zelvo::Avatar::Slime;

namespace {

using Materials = std::vector<std::shared_ptr<Material>>;

class ClipFoodMaterials : public testsupport::EngineTest {
protected:
    aitest::Battle battle;
    Slime* player = nullptr;
    std::shared_ptr<Material> walls = std::make_shared<Material>("Walls");
    std::shared_ptr<Material> roof = std::make_shared<Material>("Roof");
    std::shared_ptr<Material> glass = std::make_shared<Material>("Glass");
    std::shared_ptr<Material> frame = std::make_shared<Material>("Frame");

    void SetUp() override {
        CameraViewPoint::SetCoefficient(1);
        player = battle.Player(2);  // size 2: RealVolume 1.571, FakeVolume 2
    }

    Vector3 OnSightLine(float share) const {
        const Vector3 cam = battle.rig.camera->transform().position();
        return cam + (player->position() - cam) * share;
    }

    // A 2 × 2 × 2 building (bigger than the player): walls, a roof, windows with two materials
    // on one renderer, and a bare part without any material.
    FoodStuff* Building(const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create("Tower");
        o->layer = 8;
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(2, 2, 2));
        auto part = [&](const char* name) {
            return engine::GameObject::Create(name, &o->transform())->AddComponent<engine::MeshRenderer>();
        };
        part("Walls")->SetSharedMaterial(walls);
        part("Roof")->SetSharedMaterial(roof);
        part("Windows")->SetSharedMaterials({glass, frame});
        part("Bare");
        auto* f = o->AddComponent<FoodStuff>();
        f->Initialize();
        f->body()->SetIsKinematic(true);
        return f;
    }

    static Materials Slots(FoodStuff* f, size_t i) { return f->allRenderers()[i]->sharedMaterials(); }
    void ExpectOwn(FoodStuff* f) {
        EXPECT_EQ(Slots(f, 0), Materials{walls});
        EXPECT_EQ(Slots(f, 1), Materials{roof});
        EXPECT_EQ(Slots(f, 2), (Materials{glass, frame}));
        EXPECT_EQ(Slots(f, 3), Materials{battle.rig.standard}) << "a part without a material gets the standard one";
    }
    void ExpectSeeThrough(FoodStuff* f) {
        const auto& alpha = battle.rig.alpha;
        EXPECT_EQ(Slots(f, 0), Materials{alpha});
        EXPECT_EQ(Slots(f, 1), Materials{alpha});
        EXPECT_EQ(Slots(f, 2), (Materials{alpha, alpha}));
        EXPECT_EQ(Slots(f, 3), Materials{alpha});
    }
};

TEST_F(ClipFoodMaterials, EveryRendererGetsItsOwnMaterialsBack) {
    FoodStuff* tower = Building(OnSightLine(0.5f));
    ASSERT_EQ(tower->allRenderers().size(), 4u);
    Frames(3);
    ExpectSeeThrough(tower);
    EXPECT_TRUE(tower->MaterialReplaced());
    Frames(3);  // still in the way: stays see-through, and its own materials stay kept
    ExpectSeeThrough(tower);

    // The player outgrows it while it is in the way (volume 12.6 at size 4): drawn as it was.
    player->SetLevel(4);
    Frames(2);  // a physics step surely runs in two frames of 1/60 s
    ExpectOwn(tower);
    EXPECT_FALSE(tower->MaterialReplaced());
    player->SetLevel(2);
    Frames(2);
    ExpectSeeThrough(tower);

    // It leaves the capsule: drawn as it was at once.
    tower->transform().SetPosition(Vector3(-30, 1.5f, 0));
    Frames(2);
    ExpectOwn(tower);
    EXPECT_TRUE(battle.rig.clip->inColission.empty());

    // And the next time round the same.
    tower->transform().SetPosition(OnSightLine(0.5f));
    Frames(4);  // the step that sees it enter, then the step that clips it
    ExpectSeeThrough(tower);
    tower->transform().SetPosition(Vector3(-30, 1.5f, 0));
    Frames(2);
    ExpectOwn(tower);
}

TEST_F(ClipFoodMaterials, RestoringWithoutAReplacementChangesNothing) {
    FoodStuff* tower = Building(Vector3(30, 1.5f, 0));
    tower->RestoreMaterials(battle.rig.standard);
    EXPECT_EQ(Slots(tower, 0), Materials{walls});
    EXPECT_TRUE(Slots(tower, 3).empty()) << "the bare part keeps having none";
}

}  // namespace
