// Every avatar of the collection, built from its template: a complete, playable slime (and a
// menu preview), distinct in looks, and data the validator accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/data/Fields.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "game/avatar/CurrencyCoefficient.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/avatar/Trigger.h"
#include "game/avatar/effects/BodyParts.h"
#include "game/avatar/effects/Coloration.h"
#include "game/avatar/effects/Crown.h"
#include "game/avatar/effects/Effects.h"
#include "game/avatar/effects/Eyes.h"
#include "game/avatar/effects/FlatAnim.h"
#include "game/avatar/effects/Magnet.h"
#include "game/avatar/effects/Shift.h"
#include "game/avatar/sound/AteSound.h"
#include "game/avatar/sound/DieSound.h"
#include "game/avatar/sound/MoveSound.h"
#include "game/avatar/sound/SlimeSounds.h"
#include "game/avatar/sound/Speaker.h"
#include "game/city/FoodSlime.h"
#include "game/profile/SlimeCollection.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace Zelvo::Avatar;
using engine::Vector3;

namespace {

// Builds the slimes of the real avatar collection, once as players and once as menu previews, and
// checks their parts, looks, motion and the way accessories follow the deformed body. The fixture
// prepares settings, sounds and a walkable floor before it loads the collection, and the tests
// then create, initialise and enable slimes in that order. The last two tests work on temporary
// data trees instead: one runs the validator over a copy of the avatar data, the other feeds small
// tables to the collection loader. That loader test swaps the process-wide resource root and has
// to put it back.
class AvatarTemplates : public testsupport::EngineTest {
protected:
    std::shared_ptr<const SlimeCollection> collection;

    void SetUp() override {
        // Comes before the floor is made, because the floor's layer is looked up by name.
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        // Drops navigation data kept from earlier tests, which had other floors.
        engine::NavMeshModule::ClearCache();
        RegisterSlimeSounds();
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->layer = engine::LayerMask::NameToLayer("Ground");
        floor->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Plane(engine::Vector2(200, 200));
        collection = SlimeCollection::Load("tables/SlimeCollection");
        // With an empty collection the loops below would check nothing and still pass.
        ASSERT_GT(collection->SkinsAmount(), 0);
    }

    // Counts inactive objects too, so the hidden crown is part of the number.
    static int Renderers(const Slime& s) {
        return static_cast<int>(s.GetComponentsInChildren<engine::MeshRenderer>(true).size());
    }
};

TEST_F(AvatarTemplates, EveryAvatarBuildsAsAPlayableSlime) {
    std::set<std::string> looks;
    int magnets = 0, coefficients = 0;
    // The slimes stand in a row 9 units apart (-80, -71, -62 and so on), so a much longer
    // collection would need a larger floor.
    float x = -80;
    for (const AvatarAndCost& entry : collection->avatarAndCosts) {
        const std::string skin = collection->SkinName(entry.AvatarID);
        SCOPED_TRACE(skin);
        engine::GameObject* o = collection->CreateSlimeWithID(entry.AvatarID);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->name, "Slime_" + skin);
        // Placed before Initialize and Enable, so the slime starts play at its own spot in the row
        // and not on top of the others.
        o->transform().SetPosition(Vector3(x, 0, 0));
        x += 9;
        auto* s = o->GetComponent<Slime>();
        ASSERT_NE(s, nullptr);
        s->Initialize(skin, slimetest::FiveLevels());
        s->Enable();

        // Body, eating, being eaten, walking.
        ASSERT_NE(s->Size, nullptr);
        ASSERT_NE(s->Move, nullptr);
        EXPECT_NE(s->Move->agent(), nullptr);
        auto* trigger = s->GetAvatarComponent<Trigger>();
        ASSERT_NE(trigger, nullptr);
        // A kinematic body with a trigger sphere notices overlaps without being pushed around by
        // physics.
        EXPECT_TRUE(trigger->body()->isKinematic());
        EXPECT_TRUE(trigger->sphere()->isTrigger());
        EXPECT_FLOAT_EQ(s->Size->Radius(), 0.5f);
        ASSERT_NE(s->SlimeAsFood, nullptr);
        EXPECT_EQ(s->SlimeAsFood->type(), FoodType::Slime);
        // Effects on the body's own material.
        auto* shift = s->GetAvatarComponent<Shift>();
        auto* flat = s->GetAvatarComponent<FlatAnim>();
        ASSERT_TRUE(shift && flat);
        // Both effects must write to the renderer that draws the body; on another one their
        // material values would have no visible result.
        EXPECT_EQ(shift->renderer(), s->slimeRenderer);
        EXPECT_EQ(flat->renderer(), s->slimeRenderer);
        ASSERT_NE(s->GetAvatarComponent<Coloration>(), nullptr);
        EXPECT_FLOAT_EQ(s->color.a, 1);
        // The colour has to reach the shader property as well as the slime's field.
        EXPECT_EQ(s->slimeRenderer->material()->GetColor("_SlimeColor"), s->color);
        auto* effects = s->GetAvatarComponent<Effects>();
        ASSERT_NE(effects, nullptr);
        EXPECT_TRUE(effects->slimeTrail->isPlaying());
        auto* crown = s->GetAvatarComponent<Crown>();
        ASSERT_NE(crown, nullptr);
        EXPECT_FALSE(crown->gameObject().activeSelf());
        auto* eyes = s->GetComponentInChildren<Eyes>();
        ASSERT_NE(eyes, nullptr);
        ASSERT_NE(eyes->eyasMesh, nullptr);
        // Sounds.
        auto* speaker = s->GetAvatarComponent<Speaker>();
        ASSERT_NE(speaker, nullptr);
        // The speaker has no parent, so it does not move with the slime's transform and a search
        // through the slime's children would miss it; it is fetched through the slime instead.
        EXPECT_EQ(speaker->transform().parent(), nullptr);
        auto* moveSound = s->GetAvatarComponent<MoveSound>();
        auto* ateSound = s->GetAvatarComponent<AteSound>();
        auto* dieSound = s->GetAvatarComponent<DieSound>();
        ASSERT_TRUE(moveSound && ateSound && dieSound);
        EXPECT_EQ(moveSound->sound->name(), kMoveClip);
        EXPECT_EQ(ateSound->sound->name(), kGulpClip);
        ASSERT_EQ(dieSound->sounds.size(), 3u);
        // A set drops duplicates, so a clip used twice would leave a size of 2.
        EXPECT_EQ(std::set<std::string>({dieSound->sounds[0]->name(), dieSound->sounds[1]->name(),
                                         dieSound->sounds[2]->name()})
                      .size(),
                  3u);
        // Only some skins carry a magnet or a coefficient, so a missing one is no error here; the
        // counters check after the loop that at least one skin has each.
        if (auto* m = s->GetAvatarComponent<Magnet>()) {
            ++magnets;
            EXPECT_TRUE(m->GetComponent<engine::Collider>()->isTrigger());
        }
        if (s->GetAvatarComponent<CurrencyCoefficient>()) ++coefficients;

        // Looks: the accessory's objects and the fixed colour tell the skins apart.
        std::string look = s->GetAvatarComponent<Coloration>()->RandomColor
                               ? std::string("random")
                               : s->GetAvatarComponent<Coloration>()->color.ToHex();
        // Adds the names of direct children that have children of their own, leaving out the four
        // groups that are not accessories. A randomly coloured slime with such a child named Hat
        // would give "random/Hat".
        for (engine::Transform* child : o->transform().children())
            if (child->gameObject().name != "Eyes" && child->gameObject().name != "Look" &&
                child->childCount() > 0 && child->gameObject().name != "Effects" && child->gameObject().name != "Crown")
                look += "/" + child->gameObject().name;
        // insert reports false when the key is already there, so two skins may share a colour or
        // an accessory but not both.
        EXPECT_TRUE(looks.insert(look).second) << "two skins look alike: " << look;
        // The sum is 10, so at least one renderer beyond the common parts is required.
        EXPECT_GT(Renderers(*s), 1 + 3 + 6) << "body, eyes with pupils, crown, and an accessory";
    }
    EXPECT_GT(magnets, 0);
    EXPECT_GT(coefficients, 0);

    // They all walk, blink and wobble for a while without trouble.
    std::vector<Slime*> all = engine::FindObjectsOfType<Slime>();
    // Set by hand, since no joystick or bot steers these slimes.
    for (Slime* s : all) s->Move->NormalizeSpeed = 1;
    std::map<Slime*, Vector3> start;
    for (Slime* s : all) start[s] = s->transform().position();
    // At 60 frames per second this is two seconds, so the distance check below asks for an average
    // of more than 1 unit per second.
    Frames(120);
    for (Slime* s : all) {
        EXPECT_GT((s->transform().position() - start[s]).magnitude(), 2.0f) << s->gameObject().name;
        EXPECT_NE(s->slimeRenderer->material()->GetFloat("_Flatten"), 0.0f);
    }
}

TEST_F(AvatarTemplates, EveryAvatarBuildsAsAMenuPreview) {
    for (engine::GameObject* o : collection->CreateAllSlimes()) {
        SCOPED_TRACE(o->name);
        auto* s = o->GetComponent<Slime>();
        s->InitializeAsSkin(slimetest::FiveLevels());
        // Inactive objects are searched as well, so a part that is merely switched off still fails
        // the check.
        EXPECT_EQ(s->GetComponentInChildren<Trigger>(true), nullptr);
        EXPECT_EQ(s->GetComponentInChildren<engine::NavMeshAgent>(true), nullptr);
        EXPECT_EQ(s->GetComponentInChildren<engine::Collider>(true), nullptr);
        EXPECT_FLOAT_EQ(s->color.a, 1);
        s->Enable();
    }
    // Steps all previews together, to show that their updates run without the trigger, agent and
    // colliders that were just found absent.
    Frames(60);
}

// The eyes and the accessories stay on the jelly while it squashes and leans (the podium switch
// drags the body far behind, a hop squashes it), as the menu preview and in battle.
TEST_F(AvatarTemplates, EyesAndAccessoriesFollowTheBodysSquashAndLean) {
    // The middle of what a part draws, in the slime root's space.
    auto middle = [](const Slime& s, const engine::Transform& part) {
        // Averages the renderers' positions, not their mesh bounds. A part needs at least one
        // renderer, because their number is the divisor.
        Vector3 sum = Vector3::zero();
        const auto drawn = part.gameObject().GetComponentsInChildren<engine::MeshRenderer>(true);
        for (const engine::MeshRenderer* r : drawn) sum += s.transform().InverseTransformPoint(r->transform().position());
        return sum / static_cast<float>(drawn.size());
    };
    // The sideways scale that keeps the volume when the height shrinks to 0.75: about 1.1547, and
    // 0.75 × 1.1547² = 1.
    const float sxz = 1 / std::sqrt(0.75f);
    for (engine::GameObject* o : collection->CreateAllSlimes()) {
        SCOPED_TRACE(o->name);
        auto* s = o->GetComponent<Slime>();
        s->InitializeAsSkin(slimetest::FiveLevels());
        auto* follow = s->GetAvatarComponent<BodyParts>();
        ASSERT_NE(follow, nullptr);
        auto* eyes = s->GetComponentInChildren<Eyes>();
        ASSERT_NE(eyes, nullptr);
        ASSERT_GE(follow->parts.size(), 2u) << "the eyes and an accessory";
        // Taken before the material is touched, as both poses below are compared with these
        // positions.
        std::map<const engine::Transform*, Vector3> rest;
        for (const BodyParts::Part& p : follow->parts) rest[p.transform.get()] = middle(*s, *p.transform);
        ASSERT_TRUE(rest.count(&eyes->transform())) << "the eyes are a part";

        // At rest nothing moves.
        engine::Material& body = *s->slimeRenderer->material();
        // 0.5 is the undeformed value: with it and no shift, Follow must leave the parts where
        // they were.
        body.SetFloat("_Flatten", 0.5f);
        body.SetVector("_Shift", engine::Vector4(0, 0, 0, 0));
        // Called directly and without running a frame, so the slime's own animation cannot
        // overwrite the values just set.
        follow->Follow();
        for (const auto& [t, at] : rest) EXPECT_TRUE(Vector3::Approximately(middle(*s, *t), at, 1e-4f));

        // Squashed flat and leaning 0.3 to the side. The body's base is at 0 and its top at 1: a
        // part at height y drops to 0.75 y with the squashed body (a hat keeps sitting on the
        // lowered top), moves out with the widening sides and leans by y² of the top's lean
        // (whatever sits on top takes the full lean).
        body.SetFloat("_Flatten", 1.0f);
        body.SetVector("_Shift", engine::Vector4(0.3f, 0, 0, 0));
        follow->Follow();
        for (const auto& [t, at] : rest) {
            SCOPED_TRACE(t->gameObject().name);
            // The lean grows only up to the body's top. A part at height 0.5 shifts by 0.3 × 0.25
            // = 0.075; one at 1.2 shifts by the full 0.3, while its height still scales, to 0.9.
            const float h = std::clamp(at.y, 0.0f, 1.0f);
            const Vector3 now = middle(*s, *t);
            EXPECT_NEAR(now.y, 0.75f * at.y, 1e-3f);
            EXPECT_NEAR(now.z, at.z * sxz, 1e-3f);
            EXPECT_NEAR(now.x, at.x * sxz + 0.3f * h * h, 1e-3f);
        }
        // The leader's crown sits on the lowered, leaning top.
        auto* crown = s->GetAvatarComponent<Crown>();
        ASSERT_NE(crown, nullptr);
        // No frame runs here, so the crown has to be told to take up the new pose.
        crown->UpdatePosition();
        const engine::Transform* model = crown->transform().Find("Model");
        ASSERT_NE(model, nullptr);
        // The top of the resting body is (0, 1, 0): its height becomes 0.75 and it takes the whole
        // lean of 0.3.
        EXPECT_TRUE(Vector3::Approximately(s->transform().InverseTransformPoint(model->position()), Vector3(0.3f, 0.75f, 0), 1e-4f));
        for (const BodyParts::Part& p : follow->parts) {
            if (p.transform.get() != &eyes->transform()) continue;
            // p.scale is the scale the part had at rest, so the factor applies to that and does
            // not build up over repeated Follow calls.
            EXPECT_NEAR(eyes->transform().localScale().y, p.scale.y * 0.75f, 1e-4f) << "squashed with the body";
        }
        // The list was complete before the loop began, so removing this slime leaves the pointers
        // still to come valid.
        engine::Destroy(o);
    }
}

TEST_F(AvatarTemplates, TheAvatarDataValidatesAndABadClipNameIsReported) {
    testsupport::TempDir tmp;
    const std::filesystem::path source(GLOOPOLIS_SOURCE_DATA_DIR);
    // The folders are made first because copy_file does not create them.
    std::filesystem::create_directories(tmp.path() / "templates" / "avatars");
    std::filesystem::create_directories(tmp.path() / "tables");
    std::filesystem::copy_file(source / "layers.json", tmp.path() / "layers.json");
    std::filesystem::copy_file(source / "tables" / "SlimeCollection.json", tmp.path() / "tables" / "SlimeCollection.json");
    std::filesystem::copy(source / "templates" / "avatars", tmp.path() / "templates" / "avatars",
                          std::filesystem::copy_options::recursive);
    // The untouched copy must give no errors, so that the single error expected later can come
    // only from the added template.
    std::vector<std::string> errors = engine::ValidateDataTree(tmp.path());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());

    // Builds on a real base template and breaks just one thing, the clip name.
    tmp.Write("templates/avatars/Slime_Kazoo.json",
              R"({"template": "templates/avatars/base_body", "name": "Slime_Kazoo",
                  "children": [{"name": "Noise", "components": [{"type": "MoveSound", "sound": "kazoo"}]}]})");
    errors = engine::ValidateDataTree(tmp.path());
    // Stops the test on any other count, as the lines below read errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Slime_Kazoo.json"), std::string::npos) << errors[0];
    // The path counts from zero: first child, its first component, the field "sound".
    EXPECT_NE(errors[0].find("/children/0/components/0/sound"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("unknown audio clip 'kazoo'"), std::string::npos) << errors[0];
}

}  // namespace

namespace {

// The collection names real avatar templates: a missing template or one whose root is not named
// "<prefix>_<skin>" is a data error at that entry, through the base templates a skin builds on.
TEST(AvatarCollectionTemplates, EachEntryNamesAnExistingPrefixedTemplate) {
    testsupport::TempDir dir;
    dir.Write("templates/avatars/base.json", R"({"name": "Slime_Base"})");
    // Has no name of its own, so it passes only if the name "Slime_Base" is taken over from its
    // base.
    dir.Write("templates/avatars/Derived.json", R"({"template": "templates/avatars/base"})");
    dir.Write("templates/avatars/Plain.json", R"({"name": "Plain"})");
    // The root is shared by the whole process, so it is kept here and restored at the end.
    const std::filesystem::path previous = engine::Resources::Root();
    engine::Resources::SetRoot(dir.path());
    // Templates already loaded under the old root would otherwise be able to answer for the same
    // paths.
    engine::DataLoader::ClearCache();
    // The first entry is valid in each table, so an error must point at index 1. The path is
    // pasted into the JSON unescaped and must not contain quotes or backslashes.
    auto collection = [](const std::string& second) {
        return engine::Json::parse(R"({"avatarAndCosts": [
            {"slime": "templates/avatars/base", "AvatarID": 1},
            {"slime": ")" + second + R"(", "AvatarID": 2}]})");
    };
    EXPECT_NO_THROW(SlimeCollection::FromJson(collection("templates/avatars/Derived"), "tables/C.json"))
        << "the root's name comes from the base template";
    const std::pair<const char*, const char*> broken[] = {
        {"templates/avatars/Missing", "cannot be read"},
        {"templates/avatars/Plain", "must name its root <prefix>_<skin>, found 'Plain'"},
    };
    for (const auto& [resource, what] : broken) {
        SCOPED_TRACE(resource);
        try {
            SlimeCollection::FromJson(collection(resource), "tables/C.json");
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& e) {
            // The error must name the entry in the collection table, not a place inside the
            // template it refers to.
            EXPECT_EQ(e.jsonPath, "/avatarAndCosts/1/slime");
            EXPECT_NE(e.message.find(what), std::string::npos) << e.what();
        }
    }
    // Forgets the temporary templates before the real root returns, so later tests do not get
    // them.
    engine::DataLoader::ClearCache();
    engine::Resources::SetRoot(previous);
}

}  // namespace
