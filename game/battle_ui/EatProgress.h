#pragma once
// The eat-all progress bar: a fill rectangle whose width is the share of a reference width,
// and the share in whole percent.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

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

    // Width = reference width × progress clamped to [0, 1]; text = progress × 100 rounded
    // (halves to even) followed by "%".
    void SetProgress(float progress);
    // Marks each threshold (in percent) on the bar with a copy of the step template; without a
    // template it does nothing.
    void SetSteps(const std::vector<int32_t>& percent);

    static void Describe(engine::FieldSet<EatProgress>& f);

private:
    void Require() const;
    std::vector<engine::GameObject*> steps;
};

}  // namespace Zelvo::GameUI
