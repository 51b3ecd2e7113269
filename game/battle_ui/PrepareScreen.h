#pragma once
// The pre-start countdown: each number springs from `scale` times its size to its normal size
// in half a second and stays for the rest of the second; then the ready caption does the same.
// Counted on scaled time, so it stops while the game is paused.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace Zelvo::GameUI {

class PrepareScreen final : public engine::Component {
public:
    engine::CanvasGroup* canvasGroup = nullptr;  // opacity of the whole screen
    engine::Text* digit = nullptr;
    engine::Text* ready = nullptr;
    engine::Vector3 digitsStartScale{1, 1, 1};
    engine::Vector3 readyStartScale{1, 1, 1};
    float scale = 2.3f;

    // Fully opaque, the digit showing `seconds` at its start scale, the screen active.
    void Show(int seconds);
    // Shows the screen when it is not active, then runs DoCount on it.
    void StartCounting(int seconds, std::function<void()> onComplete);
    engine::Routine DoCount(int count, std::function<void()> onComplite);

    static void Describe(engine::FieldSet<PrepareScreen>& f);

private:
};

}  // namespace Zelvo::GameUI
