#include "game/common/Console.h"

#include <filesystem>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "game/common/DateTime.h"

GLOOPOLIS_COMPONENT(Zelvo::UI::ConsoleView, "ConsoleView");

namespace Zelvo::UI {

void ConsoleView::Initialize() {
    // TODO(ui): bind the window's close button to Hide, the clear button to Clear, the
    // scrollbar to OnScrollbarChanged and the text widget to text() once the console layout
    // template exists; until then this component is the whole view.
    Clear();
    Hide();
}

void ConsoleView::Write(std::string_view msg) { AddLine(std::string(msg)); }

void ConsoleView::Write(std::string_view msg, const engine::Color& color) { AddLine(Colored(msg, color)); }

std::string ConsoleView::Colored(std::string_view msg, const engine::Color& color) {
    return "<color=" + engine::Color::ToHex(color, true) + ">" + std::string(msg) + "</color>";
}

void ConsoleView::AddLine(std::string line) {
    lineList.push_back(std::move(line));
    while (lineList.size() > maxLines) lineList.pop_front();
    if (Showed()) Refresh();
}

void ConsoleView::Refresh() {
    shownText.clear();
    for (size_t i = 0; i < lineList.size(); ++i) {
        if (i > 0) shownText += '\n';
        shownText += lineList[i];
    }
    if (scrollDown) textAnchoredY = 0;
}

void ConsoleView::SwitchVisibility() {
    const bool show = !Showed();
    gameObject().SetActive(show);
    if (show) Refresh();
}

void ConsoleView::Hide() { gameObject().SetActive(false); }

bool ConsoleView::Showed() const { return gameObject().activeSelf(); }

void ConsoleView::Clear() {
    lineList.clear();
    shownText.clear();
}

}  // namespace Zelvo::UI

namespace Zelvo {

void Console::Log(std::string_view message) {
    if (useDebugLog) engine::Debug::Log(message);
    if (consoleEnabled) Write(message);
}

void Console::LogTimeStamped(std::string_view message) { Log(TimeStamp() + std::string(message)); }

void Console::LogColored(std::string_view message, const engine::Color& color) {
    if (useDebugLog) engine::Debug::Log(message);
    if (consoleEnabled) Write(message, color);
}

void Console::LogWarning(std::string_view message) {
    if (useDebugLog) engine::Debug::LogWarning(message);
    if (consoleEnabled) Write(message, warnColor);
}

void Console::LogError(std::string_view message) {
    if (useDebugLog) engine::Debug::LogWarning(message);
    if (consoleEnabled) Write(message, errorColor);
}

std::string Console::TimeStamp() {
    const DateTime now = Clock::Now();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%02d:%02d:%02d.%03d] ", now.Hour(), now.Minute(), now.Second(),
                  now.Millisecond());
    return buffer;
}

void Console::CheckInitialization() {
    if (!initialized || !instance || !instance->view()) Initialize();
}

void Console::Initialize() {
    // The console lives in the running engine; without one there is nowhere to show it.
    engine::Engine* current = engine::Engine::CurrentOrNull();
    if (!current) return;
    engine::GameObject* logger = current->CreateGameObject("Logger");
    Console* console = logger->AddComponent<Console>();
    instance = console;

    UI::ConsoleView* view = nullptr;
    const std::string layout = "templates/ConsoleView";
    std::error_code ec;
    if (std::filesystem::exists(engine::DataLoader::ResolveFile(layout), ec)) {
        engine::GameObject* copy = engine::DataLoader::BuildTemplate(*current, layout, nullptr, true);
        view = copy->GetComponentInChildren<UI::ConsoleView>(true);
        current->DontDestroyOnLoad(copy);
    }
    if (!view) {
        engine::GameObject* object = current->CreateGameObject("ConsoleView");
        view = engine::AddRegistered<UI::ConsoleView>(*object);
        current->DontDestroyOnLoad(object);
    }
    console->viewRef = view;
    view->Initialize();
    current->DontDestroyOnLoad(logger);
    initialized = true;
}

void Console::Write(std::string_view message) {
    CheckInitialization();
    if (instance && instance->view()) instance->view()->Write(message);
}

void Console::Write(std::string_view message, const engine::Color& color) {
    CheckInitialization();
    if (instance && instance->view()) instance->view()->Write(message, color);
}

void Console::Update() {
    UI::ConsoleView* v = view();
    if (!v) return;
    if (engine::Input::GetKeyUp(engine::KeyCode::BackQuote)) v->SwitchVisibility();
    if (engine::Input::touchCount() >= 4) {
        if (!didShow) {
            v->SwitchVisibility();
            didShow = true;
        }
    } else {
        didShow = false;
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::Alpha2)) v->Write("Console test line");
    if (engine::Input::GetKeyDown(engine::KeyCode::Alpha3))
        v->Write("Console test line in colour", engine::Random::ColorHSV());
}

}  // namespace Zelvo
