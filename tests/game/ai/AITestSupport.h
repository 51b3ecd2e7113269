#pragma once
// Bots, the battle camera rig and food built in code for the AI and camera tests.
//
// Slimes use the five-level table of the avatar tests (sizes 1..5, radius = size / 2). The
// battle camera looks down 50 degrees from 15 units behind its rig (coefficient 30 for the
// level-1 player), so a bot's field of view is about 60 units deep and scales with its size.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIEnemy.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/avatar/Trigger.h"
#include "game/battle/IBattleMembersInfo.h"
#include "game/camera/AICamera.h"
#include "game/camera/CameraViewPoint.h"
#include "game/camera/ClipFood.h"
#include "game/city/Field.h"
#include "game/city/FoodStuff.h"
#include "tests/game/avatar/SlimeTestSupport.h"

namespace aitest {

using engine::Vector3;
using Zelvo::Avatar::Slime;

struct Members final : IBattleMembersInfo {
    Slime* player = nullptr;
    std::vector<Slime*> all;
    std::vector<Slime*> enemys;

    Slime* Player() const override { return player; }
    const std::vector<Slime*>& All() const override { return all; }
    const std::vector<Slime*>& Enemys() const override { return enemys; }
};

struct Rig {
    CameraViewPoint* point = nullptr;
    engine::Camera* camera = nullptr;
    ClipFood* clip = nullptr;
    std::shared_ptr<engine::Material> alpha = std::make_shared<engine::Material>("Alpha");
    std::shared_ptr<engine::Material> standard = std::make_shared<engine::Material>("Food");
};

inline constexpr float kCameraPitch = 50.0f;
inline constexpr float kCameraDistance = 15.0f;

// The battle camera rig: root with CameraViewPoint, child camera with a capsule trigger (on a
// kinematic body) and ClipFood.
inline Rig BuildRig() {
    using namespace engine;
    Rig rig;
    GameObject* root = GameObject::Create("CameraRig");
    rig.point = root->AddComponent<CameraViewPoint>();
    GameObject* cam = GameObject::Create("Camera", &root->transform());
    cam->transform().SetLocalRotation(Quaternion::Euler(kCameraPitch, 0, 0));
    cam->transform().SetLocalPosition(-cam->transform().forward() * kCameraDistance);
    rig.camera = cam->AddComponent<Camera>();
    rig.camera->fieldOfView = 60;
    auto* body = cam->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* capsule = cam->AddComponent<CapsuleCollider>();
    capsule->SetIsTrigger(true);
    capsule->SetDirection(2);
    rig.clip = cam->AddComponent<ClipFood>();
    rig.clip->alphaMaterial = rig.alpha;
    rig.clip->standardMaterial = rig.standard;
    rig.point->camera = rig.camera;
    return rig;
}

// The avatar tree of the avatar tests with a sphere mesh on the body, a Move on the root and the
// size's sphere (radius 0.5). A `live` slime also walks (navigation agent) and eats (the sphere
// is its trigger, on the slime layer); otherwise the sphere is kept out of physics.
inline Slime* BuildBody(const std::string& name, const Vector3& at, bool live = false) {
    Slime* s = slimetest::BuildBareSlime(name, at);
    engine::GameObject& root = s->gameObject();
    s->slimeRenderer->gameObject().AddComponent<engine::MeshFilter>()->mesh =
        engine::Mesh::Shared(engine::PrimitiveType::Sphere);
    root.AddComponent<Zelvo::Avatar::Move>();
    engine::GameObject* sphere = engine::GameObject::Create("Sphere", &root.transform());
    auto* collider = sphere->AddComponent<engine::SphereCollider>();
    root.GetComponent<Zelvo::Avatar::Size>()->triggerSphere = collider;
    if (live) {
        root.AddComponent<engine::NavMeshAgent>();
        sphere->layer = 9;
        collider->SetIsTrigger(true);
        sphere->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        sphere->AddComponent<Zelvo::Avatar::Trigger>();
    } else {
        collider->SetEnabled(false);
    }
    return s;
}

inline std::shared_ptr<Zelvo::Avatar::AI::AIBehavior> Behaviour(float angree, float hunger, float curiosity) {
    auto b = std::make_shared<Zelvo::Avatar::AI::AIBehavior>();
    b->angree = angree;
    b->hunger = hunger;
    b->curiosity = curiosity;
    return b;
}

// A small battle: the rig, the members, and a field of 4 x 4 chunks of 10 (−20 .. 20).
struct Battle {
    Rig rig = BuildRig();
    Members members;
    Field* field = nullptr;
    std::shared_ptr<const SlimeProgress> table = slimetest::FiveLevels();

    Battle() {
        engine::GameObject* entry = engine::GameObject::Create("Entry");
        field = entry->AddComponent<Field>();
        field->chunkSize = 10;
        field->sideChunks = 4;
        field->Create();
    }

    // The player, initialised and followed by the camera; Coefficient becomes 30 at level 1.
    Slime* Player(int level = 1, const Vector3& at = Vector3::zero(), bool live = false) {
        Slime* s = BuildBody("Player", at, live);
        s->Level = level;
        s->Initialize("Player", table);
        members.player = s;
        members.all.push_back(s);
        rig.point->Init(*s);
        return s;
    }

    // A slime with a camera point and, when a behaviour is given, an AI; initialised.
    Slime* Bot(const std::string& name, int level, const Vector3& at,
               std::shared_ptr<Zelvo::Avatar::AI::AIBehavior> behaviour = nullptr, bool live = false) {
        Slime* s = BuildBody("SlimeAI_" + name, at, live);
        s->Level = level;
        auto* camera = s->gameObject().AddComponent<Zelvo::Avatar::AICamera>();
        camera->SetCameraInfo(rig.point->GetInfo(name));
        if (behaviour) s->gameObject().AddComponent<Zelvo::Avatar::AI::AIEnemy>()->Setup(members, *field, behaviour);
        members.all.push_back(s);
        members.enemys.push_back(s);
        s->Initialize(name, table);
        return s;
    }

    // A slime in the members list without camera or AI (a target, a threat).
    Slime* Other(const std::string& name, int level, const Vector3& at) {
        Slime* s = BuildBody(name, at);
        s->Level = level;
        s->Initialize(name, table);
        members.all.push_back(s);
        return s;
    }
};

// Static food: a box of edge `edge` (eaten size edge × 0.9999) standing still (kinematic); with
// a material it is drawn by a renderer on a child.
inline FoodStuff* Food(const std::string& name, float edge, const Vector3& at,
                       std::shared_ptr<engine::Material> material = nullptr) {
    engine::GameObject* o = engine::GameObject::Create(name);
    o->layer = 8;
    o->transform().SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(edge, edge, edge));
    if (material) {
        engine::GameObject* mesh = engine::GameObject::Create("Mesh", &o->transform());
        mesh->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    }
    auto* f = o->AddComponent<FoodStuff>();
    f->Initialize();
    f->body()->SetIsKinematic(true);
    return f;
}

// Turns a slime's moving body to face a point on the ground.
inline void Face(Slime& s, const Vector3& point) {
    Vector3 d = point - s.position();
    d.y = 0;
    s.Move->transform().SetRotation(engine::Quaternion::LookRotation(d));
}

}  // namespace aitest
