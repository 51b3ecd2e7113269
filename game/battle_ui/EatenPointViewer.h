#pragma once
// "+points" pop-ups: a pooled text placed at the player's screen point that springs out along
// authored curves and disappears after a second.
#include <memory>
#include <string>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/city/RuntimePool.h"

namespace engine {
class Camera;
class Text;
}  // namespace engine

namespace Zelvo::GameUI {

class EatenPointViewer final : public engine::Component {
public:
    // ---- scene data
    engine::Text* textTemplate = nullptr;
    engine::AnimationCurve scale = engine::AnimationCurve::Constant(0, 1, 1);
    engine::AnimationCurve moveX = engine::AnimationCurve::Constant(0, 1, 0);
    engine::AnimationCurve moveY = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float multiplerX = 100;
    float multiplerY = 100;
    engine::Vector2 randomX{1, 1};  // inclusive range
    engine::Vector2 randomY{1, 1};
    engine::Camera* camera = nullptr;  // the main camera when none is set

    // A share pop-up younger than this (game seconds) takes the next share into its own number.
    float mergeSeconds = 0.35f;

    static constexpr int kPoolSize = 10;

    // Shows `value`; `point` makes the text larger (100 points: twice the size of 0). Returns
    // the pop-up's text.
    engine::Text* ShowPoint(const std::string& value, float point, engine::Vector3 worldPosition);
    // The same with the text "+" and the points.
    void ShowPoint(float point, engine::Vector3 worldPosition);

    // "+<value><suffix>" in the player's reading of the number ("+0.013%"). Bites that come
    // faster than mergeSeconds add up in the youngest pop-up instead of piling a new one on it.
    void ShowAmount(float value, const std::string& suffix, float point, engine::Vector3 worldPosition);

    engine::Routine PopupPoint(engine::Text* text, float point);

    // The pool, made on first use (tests look at it).
    const RuntimePool<engine::Text>* Pool() const { return pool.get(); }

    static void Describe(engine::FieldSet<EatenPointViewer>& f);

private:
    std::unique_ptr<RuntimePool<engine::Text>> pool;
    // The youngest pop-up of ShowAmount, while it may still take more.
    engine::Text* youngest = nullptr;
    float youngestBorn = 0;
    float youngestValue = 0;
    std::string youngestSuffix;
};

}  // namespace Zelvo::GameUI
