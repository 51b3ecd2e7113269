/*
 * Draws the share eaten as a fill width and a percent text. SetSteps turns thresholds into marks
 * and into the tiers that BarPosition reads, so marks and fill follow one scale. A fill already
 * drawn keeps its width until the next SetProgress.
 */
#include "game/battle_ui/EatProgress.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::EatProgress, "EatProgress");

namespace Zelvo::GameUI {

// The required references are used without a null check; only the step template may be absent.
void EatProgress::Describe(engine::FieldSet<EatProgress>& f) {
    f.Field("sizeReference", &EatProgress::sizeReference).Required();
    f.Field("fill", &EatProgress::fill).Required();
    f.Field("stepTemplate", &EatProgress::stepTemplate);
    f.Field("percent", &EatProgress::percent).Required();
}

// Finds the tier holding the share and interpolates inside it. With marks at 10 and 50 percent,
// 0.3 is halfway through the second of three tiers, so it sits at (1 + 0.5) / 3 = 0.5.
float EatProgress::BarPosition(float progress) const {
    const float p = engine::Mathf::Clamp01(progress);
    if (tiers.size() < 2) return p;
    const size_t segments = tiers.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        // The last tier is taken without a comparison, so a share of 1 always finds a place.
        if (p > tiers[i + 1] && i + 1 < segments) continue;
        const float within = (p - tiers[i]) / (tiers[i + 1] - tiers[i]);
        return (static_cast<float>(i) + engine::Mathf::Clamp01(within)) / static_cast<float>(segments);
    }
    return 1;
}

float EatProgress::MinimumFill() const {
    const engine::Rect bar = sizeReference->rect();
    const float firstTier = tiers.size() >= 2 ? bar.width / static_cast<float>(tiers.size() - 1) : bar.width;
    // The 0.75 keeps the stub short of the first mark, even on a bar with many narrow tiers.
    return std::min(bar.height * 0.6f, firstTier * 0.75f);
}

void EatProgress::SetProgress(float progress) {
    float width = sizeReference->rect().width * BarPosition(progress);
    if (progress > 0) width = std::max(width, MinimumFill());
    fill->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
    // The text takes the unclamped share, and 0.004 reads "0%" although the stub is already drawn.
    percent->text = std::to_string(engine::Mathf::RoundToInt(progress * 100.0f)) + "%";
}

void EatProgress::SetSteps(const std::vector<int32_t>& thresholds) {
    if (!stepTemplate) return;
    for (engine::GameObject* step : steps) engine::Destroy(step);
    steps.clear();
    std::vector<int32_t> inner;
    for (int32_t p : thresholds)
        if (p > 0 && p < 100) inner.push_back(p);  // the ends of the bar need no mark
    std::sort(inner.begin(), inner.end());
    // Repeated thresholds would make a tier of zero width, and BarPosition divides by that width.
    inner.erase(std::unique(inner.begin(), inner.end()), inner.end());
    tiers.assign(1, 0.0f);
    for (int32_t p : inner) tiers.push_back(static_cast<float>(p) * 0.01f);
    tiers.push_back(1.0f);
    for (size_t i = 0; i < inner.size(); ++i) {
        engine::GameObject* copy = engine::Instantiate(stepTemplate->gameObject(), stepTemplate->transform().parent());
        auto* rect = copy->GetComponent<engine::RectTransform>();
        // Mark i closes tier i: two marks stand at 1/3 and 2/3, just where BarPosition puts their
        // thresholds.
        const float x = static_cast<float>(i + 1) / static_cast<float>(inner.size() + 1);
        rect->SetAnchorMin(engine::Vector2(x, rect->anchorMin().y));
        // Equal left and right anchors tie the mark to a fraction of its parent's width, so it
        // keeps its place when the bar is resized.
        rect->SetAnchorMax(engine::Vector2(x, rect->anchorMax().y));
        rect->SetAnchoredPosition(engine::Vector2(0, rect->anchoredPosition().y));
        copy->name = "Step" + std::to_string(inner[i]);
        copy->SetActive(true);
        steps.push_back(copy);
    }
}

}  // namespace Zelvo::GameUI
