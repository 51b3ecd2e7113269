/*
 * Shows short-lived texts for points gained. ShowAmount either adds to its youngest pop-up or asks
 * ShowPoint for a new one; ShowPoint takes a text from the pool, fills it and starts PopupPoint,
 * which animates it and switches it off. That inactive state both frees the text for the pool and
 * tells ShowAmount that the pop-up is over.
 */
#include "game/battle_ui/EatenPointViewer.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/battle_ui/ScreenSpace.h"
#include "game/common/Text.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::EatenPointViewer, "EatenPointViewer");

namespace Zelvo::GameUI {

void EatenPointViewer::Describe(engine::FieldSet<EatenPointViewer>& f) {
    f.Field("textTemplate", &EatenPointViewer::textTemplate).Required();
    f.Field("scale", &EatenPointViewer::scale);
    f.Field("moveX", &EatenPointViewer::moveX);
    f.Field("moveY", &EatenPointViewer::moveY);
    f.Field("multiplerX", &EatenPointViewer::multiplerX);
    f.Field("multiplerY", &EatenPointViewer::multiplerY);
    f.Field("randomX", &EatenPointViewer::randomX);
    f.Field("randomY", &EatenPointViewer::randomY);
    f.Field("camera", &EatenPointViewer::camera);
    f.Field("mergeSeconds", &EatenPointViewer::mergeSeconds);
}

void EatenPointViewer::ShowPoint(float point, engine::Vector3 worldPosition) {
    ShowPoint(Zelvo::ShownSigned(point), point, worldPosition);
}

void EatenPointViewer::ShowAmount(float value, const std::string& suffix, float point, engine::Vector3 worldPosition) {
    const float now = engine::Time::time();
    if (youngest && youngest->gameObject().activeSelf() && suffix == youngestSuffix &&
        now - youngestBorn < mergeSeconds) {
        // The birth time stays that of the first bite, so a steady stream can't keep one pop-up
        // growing: with 0.35 s, bites at 0 and 0.2 s share a number and one at 0.4 s starts anew.
        // A merged bite's point and position go unused.
        youngestValue += value;
        youngest->text = Zelvo::ShownSigned(youngestValue) + suffix;
        return;
    }
    youngest = ShowPoint(Zelvo::ShownSigned(value) + suffix, point, worldPosition);
    youngestBorn = now;
    youngestValue = value;
    youngestSuffix = suffix;
}

engine::Text* EatenPointViewer::ShowPoint(const std::string& value, float point, engine::Vector3 worldPosition) {
    if (!pool) {
        // Made on first use, since the template is scene data that isn't set yet at construction.
        pool = std::make_unique<RuntimePool<engine::Text>>(*textTemplate, kPoolSize, &transform());
    }
    engine::Text* text = pool->Spawn();
    text->text = value;
    if (engine::Camera* cam = camera ? camera : engine::Camera::main())
        text->transform().SetPosition(CameraToOverlay(*cam, cam->WorldToScreenPoint(worldPosition)));
    text->gameObject().SetActive(true);
    if (gameObject().activeInHierarchy())
        StartRoutine(PopupPoint(text, point));
    else
        text->gameObject().SetActive(false);  // nothing would ever hand it back to the pool
    return text;
}

engine::Routine EatenPointViewer::PopupPoint(engine::Text* text, float point) {
    float s = 0;
    // Read once, so a pop-up under way doesn't follow the viewer if it moves.
    const engine::Vector3 o = transform().position();
    // Drawn once per pop-up: a new factor each frame would make the text jitter instead of
    // following its curve.
    const float x = engine::Random::Range(randomX.x, randomX.y);
    const float y = engine::Random::Range(randomY.x, randomY.y);
    while (s <= 1) {
        // Advanced before the curves are read, so the last step may evaluate them slightly past 1,
        // for example at 1.01 after 0.99.
        s += engine::Time::deltaTime();
        text->transform().SetPosition(
            o + engine::Vector3(moveX.Evaluate(s) * multiplerX * x, moveY.Evaluate(s) * multiplerY * y, 0));
        // A point of 50 gives 1.5 times the curve's scale.
        text->transform().SetLocalScale(engine::Vector3::one() * ((1 + point * 0.01f) * scale.Evaluate(s)));
        co_await engine::NextFrame{};
    }
    text->gameObject().SetActive(false);
}

}  // namespace Zelvo::GameUI
