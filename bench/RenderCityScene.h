#pragma once
// The render benchmark's city: 5,000 boxes in five pastel colours (one material each, so nothing
// is shared but the mesh) on a grass floor, seen whole from the battle camera's angle (60 degrees
// down, 45 degrees of view) far enough up that the whole city is in view: the worst case. The
// image comparison test draws the same scene.
#include <memory>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace benchscene {

struct RenderCity {
    engine::Engine engine;
    engine::Light* sun = nullptr;

    RenderCity(int width, int height, int count) {
        using namespace engine;
        engine.screen.width = width;
        engine.screen.height = height;
        auto box = Mesh::Shared(PrimitiveType::Box);
        const char* palette[] = {"#f28b82", "#fbd38d", "#a8e6cf", "#9fc5f8", "#c3aed6"};
        std::shared_ptr<Material> materials[5];
        for (int i = 0; i < 5; ++i) {
            materials[i] = std::make_shared<Material>("Standard");
            materials[i]->SetColor(*Color::FromHex(palette[i]));
        }
        int side = 1;
        while (side * side < count) ++side;
        for (int i = 0; i < count; ++i) {
            GameObject* o = engine.CreateGameObject("Building");
            const float x = static_cast<float>(i % side - side / 2) * 3.0f;
            const float z = static_cast<float>(i / side - side / 2) * 3.0f;
            const float h = 1.0f + static_cast<float>((i * 7) % 9);
            o->transform().SetPosition(Vector3(x, h * 0.5f, z));
            o->transform().SetLocalScale(Vector3(2.2f, h, 2.2f));
            o->AddComponent<MeshFilter>()->mesh = box;
            o->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[i % 5]);
        }
        GameObject* floor = engine.CreateGameObject("Floor");
        floor->AddComponent<MeshFilter>()->mesh = Mesh::Shared(PrimitiveType::Plane, PrimitiveParams{Vector3(240, 1, 240)});
        auto grass = std::make_shared<Material>("Standard");
        grass->SetColor(*Color::FromHex("#7fc46a"));
        floor->AddComponent<MeshRenderer>()->SetSharedMaterial(grass);

        GameObject* cam = engine.CreateGameObject("Camera");
        cam->transform().SetPosition(Vector3(0, 200, -115));
        cam->transform().SetRotation(Quaternion::Euler(60, 0, 0));
        auto* camera = cam->AddComponent<Camera>();
        camera->fieldOfView = 45;
        camera->farClipPlane = 400;
        GameObject* light = engine.CreateGameObject("Sun");
        light->transform().SetRotation(Quaternion::Euler(50, -30, 0));
        sun = light->AddComponent<Light>();
        sun->shadows = LightShadows::Soft;
    }
};

}  // namespace benchscene
