#pragma once
// A window that appears and disappears by playing the "Show" and "Hide" clips of its animation
// controller, running a completion when the clip's length (scaled time) has passed. A missing
// clip counts as 0 s: the completion runs on the next frame.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/animation/Animator.h"
#include "engine/data/FieldsFwd.h"
#include "engine/ui/CanvasGroup.h"

namespace Halvane::UI {

class AnimatedWindow : public engine::Component {
public:
    engine::Animator* animator = nullptr;        // defaults to the animator on this object
    engine::CanvasGroup* canvasGroup = nullptr;  // defaults to the group on this object

    virtual void Show();
    virtual void Hide();
    virtual void Show(std::function<void()> onShowComplete);
    virtual void Hide(std::function<void()> onHideComplete);

    void Awake() override;

protected:
    AnimatedWindow() = default;

    template <class T>
    static void DescribeAnimated(engine::FieldSet<T>& f) {
        f.Field("animator", &AnimatedWindow::animator);
        f.Field("canvasGroup", &AnimatedWindow::canvasGroup);
    }

    void SetInteractable(bool value);
    void Require() const;

private:
    void PlayClip(const char* clip, std::function<void()> onComplete);
    engine::RoutineHandle playing;
};

}  // namespace Halvane::UI
