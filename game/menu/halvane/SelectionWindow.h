#pragma once
// A pop-up with a text, an optional topic and two buttons. Prepare fills it with the two actions
// and the texts (shown verbatim); a button press calls its action once and closes the window.
// A button made inactive is dimmed to 30 % through a canvas group of its own and does not react.
#include <functional>
#include <string>

#include "engine/data/FieldsFwd.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/menu/halvane/TransitionalWindow.h"

namespace Halvane::UI {

class SelectionWindow : public TransitionalWindow {
public:
    // ---- scene data
    engine::Button* okButton = nullptr;
    engine::Button* refuseButton = nullptr;
    engine::Text* content = nullptr;
    engine::Text* ok = nullptr;
    engine::Text* refuse = nullptr;
    engine::Text* topic = nullptr;  // optional

    // ---- state
    std::function<void()> OkClicked;
    std::function<void()> RefuseClicked;

    // Wires the two buttons (once; a second call adds nothing).
    void Init();
    void Prepare(std::function<void()> OkClicked, std::function<void()> RefuseClicked,
                 const std::string& contentText, const std::string& topicText, const std::string& okText,
                 const std::string& refuseTExt);
    void Prepare(std::function<void()> OkClicked, std::function<void()> RefuseClicked,
                 const std::string& contentText, const std::string& okText, const std::string& refuseText);
    void OkButtonActive(bool active);
    void RefuseButtonActive(bool active);

    static void Describe(engine::FieldSet<SelectionWindow>& f);

protected:
    template <class T>
    static void DescribeSelection(engine::FieldSet<T>& f) {
        DescribeTransitional(f);
        f.Field("okButton", &SelectionWindow::okButton).Required();
        f.Field("refuseButton", &SelectionWindow::refuseButton).Required();
        f.Field("content", &SelectionWindow::content).Required();
        f.Field("ok", &SelectionWindow::ok).Required();
        f.Field("refuse", &SelectionWindow::refuse).Required();
        f.Field("topic", &SelectionWindow::topic).Required();
    }

    void OnOkClicked();
    void OnRefuseClicked();

private:
    static void ButtonActive(engine::Button* button, bool active);
    bool initialized = false;
};

}  // namespace Halvane::UI
