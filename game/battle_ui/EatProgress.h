#pragma once
// The eat-all progress bar: a fill rectangle over a reference width, and the share in whole
// percent. Without thresholds the fill is the share of the width. With the place thresholds
// marked (SetSteps) every tier between two marks gets the same width and the marks are evenly
// spaced, so the first tiers (5 %, 10 %, ...) read as real progress instead of a sliver.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

namespace engine {
class RectTransform;
class Text;
class GameObject;
}  // namespace engine

namespace Zelvo::GameUI {

class EatProgress final : public engine::Component {
public:
    engine::RectTransform* sizeReference = nullptr;  // its width is the full bar
    engine::RectTransform* fill = nullptr;
    engine::RectTransform* stepTemplate = nullptr;   // optional mark copied per threshold
    engine::Text* percent = nullptr;

    // Width = reference width × BarPosition(progress); text = progress × 100 rounded (halves to
    // even) followed by "%".
    void SetProgress(float progress);
    // Marks each threshold (in percent) on the bar with a copy of the step template, evenly
    // spaced, and makes the tiers between them equally wide. Without a template nothing changes.
    void SetSteps(const std::vector<int32_t>& percent);
    // Where `progress` (a share, clamped to [0, 1]) sits along the bar, from 0 to 1.
    float BarPosition(float progress) const;
    // The least fill drawn once anything is eaten: a short stub (0.6 of the bar's height, and
    // inside the first tier), so the first bites show instead of a hairline.
    float MinimumFill() const;

    static void Describe(engine::FieldSet<EatProgress>& f);

private:
    std::vector<engine::GameObject*> steps;
    std::vector<float> tiers;  // 0, the thresholds ascending, 1 (shares); empty: a linear bar
};

}  // namespace Zelvo::GameUI
