/*
 * Drives a progress bar from a share between 0 and 1 and puts marks at chosen percentages. The
 * fill is resized against the reference rectangle's current width on each call, while the marks
 * are copies of a template that are thrown away and rebuilt whenever new thresholds arrive.
 */
#include "game/battle_ui/EatProgress.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::EatProgress, "EatProgress");

namespace Zelvo::GameUI {

void EatProgress::Describe(engine::FieldSet<EatProgress>& f) {
    f.Field("sizeReference", &EatProgress::sizeReference);
    f.Field("fill", &EatProgress::fill);
    f.Field("stepTemplate", &EatProgress::stepTemplate);
    f.Field("percent", &EatProgress::percent);
}

// Leaves stepTemplate out because a bar without marks is valid.
void EatProgress::Require() const {
    if (!sizeReference) throw std::logic_error(gameObject().Path() + ": sizeReference is not set");
    if (!fill) throw std::logic_error(gameObject().Path() + ": fill is not set");
    if (!percent) throw std::logic_error(gameObject().Path() + ": percent is not set");
}

void EatProgress::SetProgress(float progress) {
    Require();
    // Only the width is clamped: with a reference of 400, progress 0.5 gives 200, and 1.2 gives
    // 400 while the text reads 120%.
    fill->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                    sizeReference->rect().width * engine::Mathf::Clamp01(progress));
    percent->text = std::to_string(engine::Mathf::RoundToInt(progress * 100.0f)) + "%";
}

void EatProgress::SetSteps(const std::vector<int32_t>& thresholds) {
    if (!stepTemplate) return;
    // The list holds only the copies, so the template survives to be copied again.
    for (engine::GameObject* step : steps) engine::Destroy(step);
    steps.clear();
    for (int32_t p : thresholds) {
        if (p <= 0 || p >= 100) continue;  // the ends of the bar need no mark
        engine::GameObject* copy = engine::Instantiate(stepTemplate->gameObject(), stepTemplate->transform().parent());
        auto* rect = copy->GetComponent<engine::RectTransform>();
        const float x = static_cast<float>(p) * 0.01f;
        // Equal left and right anchors pin the mark to a fraction of its parent's width, 25
        // becoming 0.25, so it follows a resize. The parent has to span the same width as the bar
        // for marks and fill to agree.
        rect->SetAnchorMin(engine::Vector2(x, rect->anchorMin().y));
        rect->SetAnchorMax(engine::Vector2(x, rect->anchorMax().y));
        rect->SetAnchoredPosition(engine::Vector2(0, rect->anchoredPosition().y));
        copy->name = "Step" + std::to_string(p);
        copy->SetActive(true);
        steps.push_back(copy);
    }
}

}  // namespace Zelvo::GameUI
