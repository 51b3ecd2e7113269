#pragma once
// Opacity and input control of a whole subtree. A group applies to its own object and every
// descendant; nested groups combine (alphas multiply, any non-interactable or non-blocking
// group wins) up to and including a group with `ignoreParentGroups`, which shuts out the
// groups above it. Disabled groups do nothing.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

namespace engine {

class GameObject;

class CanvasGroup final : public Component {
public:
    float alpha() const { return alphaValue; }
    // Clamped to [0, 1]; NaN counts as 0.
    void SetAlpha(float value);

    // Buttons below react to the pointer.
    bool interactable = true;
    // Graphics below take part in hit tests (and so block what lies beneath them).
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The combined values of the groups that apply to `object`.
    static float GroupAlpha(const GameObject& object);
    static bool GroupsAllowInteraction(const GameObject& object);
    static bool GroupsBlockRaycasts(const GameObject& object);

    static void Describe(FieldSet<CanvasGroup>& f);

private:
    float alphaValue = 1;
};

}  // namespace engine
