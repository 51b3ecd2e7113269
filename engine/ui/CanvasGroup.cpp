/*
 * Works out the opacity and input state of an object by walking from it up to the root. Nothing is
 * cached, so a changed group counts at the next query, and a query costs one pass over the
 * components of the ancestors. The three queries share ForEachGroup and differ in what they
 * combine and when they end the walk.
 */
#include "engine/ui/CanvasGroup.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::CanvasGroup, "CanvasGroup");

void CanvasGroup::Describe(FieldSet<CanvasGroup>& f) {
    f.Custom("alpha", [](CanvasGroup& g, const Json& j, const ReadContext& c) {
        float a = 1;
        FieldIO<float>::Read(j, a, c);
        if (!(a >= 0 && a <= 1)) c.Fail("alpha must be between 0 and 1");
        g.alphaValue = a;
    });
    f.Field("interactable", &CanvasGroup::interactable);
    f.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    f.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void CanvasGroup::SetAlpha(float value) { alphaValue = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

namespace {
// Visits the enabled groups that apply to `object`, nearest first; stops after a group that
// ignores its parents, or when `visit` returns false.
template <class F>
void ForEachGroup(const GameObject& object, F&& visit) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject().Components()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            if (!visit(*g)) return;
            // Only noted, not acted on, so that other groups on the same object still count before
            // the walk ends.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject& object) {
    float a = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // A group at 0.5 inside one at 0.8 gives 0.4; with no groups the result stays 1.
        a *= g.alpha();
        return true;
    });
    return a;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject& object) {
    bool allow = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // Overwriting is enough: the walk ends at the first false, so a true result means that all
        // visited groups allowed it.
        allow = g.interactable;
        return allow;
    });
    return allow;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        blocks = g.blocksRaycasts;
        return blocks;
    });
    return blocks;
}

}  // namespace engine
