#pragma once
// A window that opens and closes through a Transition (alpha, position, scale tweens on real
// time). Its canvas group is not interactable while a transition runs.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/ui/CanvasGroup.h"
#include "game/menu/halvane/Transition.h"

namespace Halvane::UI {

class TransitionalWindow : public engine::Component {
public:
    engine::CanvasGroup* canvasGroup = nullptr;  // defaults to the group on this object
    Halvane::Transition* transition = nullptr;   // defaults to the transition on this object

    // Non-interactable, plays forward (interactable again at the end), then activates the object.
    void Open();
    // Non-interactable, plays backward, then deactivates the object.
    void Close();
    // With true the same backward play leaves the object active at the end.
    void Close(bool ActiveOnDone);

    static void Describe(engine::FieldSet<TransitionalWindow>& f);
    void Awake() override;

protected:
    bool Interactable() const;
    void SetInteractable(bool value);

    template <class T>
    static void DescribeTransitional(engine::FieldSet<T>& f) {
        f.Field("canvasGroup", &TransitionalWindow::canvasGroup);
        f.Field("transition", &TransitionalWindow::transition);
    }

    void OnOpened();
    void OnClosed();
    void Require() const;
};

}  // namespace Halvane::UI
