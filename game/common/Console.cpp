/*
 * Collects log messages and shows them in an in-game window. The log functions send each message
 * to the engine's debug log, the window or both, by two separate switches; the first write builds
 * the window on demand. The view keeps a bounded list of lines, and LateUpdate copies just the
 * part that fits into the label. Hiding deactivates the view's own object, so the keys and touches
 * that toggle it are polled by Console::Update on a separate object. Both objects are kept across
 * scene loads.
 */
#include "game/common/Console.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/UI.h"
#include "game/GameSettings.h"
#include "game/common/DateTime.h"

GLOOPOLIS_COMPONENT(Zelvo::UI::ConsoleView, "ConsoleView");

namespace Zelvo::UI {

namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

constexpr int kFontSize = 30;
// Line advance of the console font as a share of its size (DejaVu Sans: 1.164).
constexpr float kLineAdvance = 1.17f;

// Where the anchors span the parent, callers pass size as a difference from the parent's size, so
// negative numbers shrink the rectangle.
RectTransform* Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
    RectTransform& r = engine::RequireRectTransform(o);
    r.SetAnchorMin(anchorMin);
    r.SetAnchorMax(anchorMax);
    r.SetPivot(pivot);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    return &r;
}

engine::Image* Fill(GameObject& o, Color color, engine::SpriteShape shape = engine::SpriteShape::Rect, float corner = 0) {
    auto* image = o.AddComponent<engine::Image>();
    image->color = color;
    image->sprite.shape = shape;
    image->sprite.cornerRadius = corner;
    return image;
}

// Labels don't take raycasts, so one lying on a button leaves the press to the button's own image.
engine::Text* Label(GameObject& o, const std::string& text, int size, engine::TextAnchor alignment) {
    auto* t = o.AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = alignment;
    t->color = Color::white();
    t->raycastTarget = false;
    return t;
}

// Anchors and pivot all sit at the parent's upper right corner, so negative positions move the
// button inward from there.
engine::Button* MakeButton(GameObject& parent, const char* name, Vector2 position, Vector2 size, Color color) {
    GameObject* o = GameObject::Create(name, &parent.transform());
    Place(*o, {1, 1}, {1, 1}, {1, 1}, position, size);
    Fill(*o, color, engine::SpriteShape::RoundedRect, 18);
    return o->AddComponent<engine::Button>();
}

}  // namespace

void ConsoleView::Describe(engine::FieldSet<ConsoleView>& f) {
    f.Field("text", &ConsoleView::textLabel);
    f.Field("close", &ConsoleView::close);
    f.Field("clear", &ConsoleView::clear);
    f.Field("scrollbar", &ConsoleView::scrollbar);
}

void ConsoleView::BuildWindow() {
    // The window's own canvas (this object is what shows and hides).
    GameObject& root = gameObject();
    // A canvas already on the object is kept along with its own sorting order.
    if (!GetComponent<engine::Canvas>()) root.AddComponent<engine::Canvas>()->sortingOrder = kSortingOrder;

    GameObject* panel = GameObject::Create("Panel", &root.transform());
    // The anchors run from half height to full height, so the panel covers the upper half of the
    // canvas.
    Place(*panel, {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Fill(*panel, Color(0.04f, 0.05f, 0.08f, 0.86f));

    GameObject* title = GameObject::Create("Title", &panel->transform());
    Place(*title, {0, 1}, {1, 1}, {0, 1}, {30, -20}, {-560, 90});
    Label(*title, "Console", 44, engine::TextAnchor::MiddleLeft)->fontStyle = engine::FontStyle::Bold;

    close = MakeButton(*panel, "Close", {-24, -20}, {110, 90}, Color(0.85f, 0.3f, 0.3f, 1));
    GameObject* cross = GameObject::Create("Icon", &close->transform());
    Place(*cross, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    auto* icon = cross->AddComponent<engine::Image>();
    icon->sprite.shape = engine::SpriteShape::Icon;
    icon->sprite.icon = "close";
    icon->raycastTarget = false;
    close->cancel = true;

    // Close takes 24 to 134 units from the right edge, so starting at 154 leaves a gap of 20.
    clear = MakeButton(*panel, "Clear", {-154, -20}, {220, 90}, Color(0.35f, 0.38f, 0.45f, 1));
    GameObject* clearLabel = GameObject::Create("Label", &clear->transform());
    Place(*clearLabel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Label(*clearLabel, "Clear", 36, engine::TextAnchor::MiddleCenter);

    // The lines: below the header, left of the scrollbar.
    GameObject* text = GameObject::Create("Text", &panel->transform());
    // The width of -110 with a left offset of 30 ends the text 80 units from the right edge, clear
    // of the scrollbar, which takes 16 to 56. The height of -150 with a bottom offset of 20 leaves
    // 130 at the top, below the buttons that end at 110.
    Place(*text, {0, 0}, {1, 1}, {0, 0}, {30, 20}, {-110, -150});
    textLabel = Label(*text, "", kFontSize, engine::TextAnchor::UpperLeft);
    // Long lines run on instead of wrapping, because VisibleLineCount and LateUpdate count one row
    // per list entry.
    textLabel->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    textLabel->verticalOverflow = engine::VerticalWrapMode::Truncate;

    GameObject* track = GameObject::Create("Scrollbar", &panel->transform());
    Place(*track, {1, 0}, {1, 1}, {1, 0}, {-16, 20}, {40, -150});
    Fill(*track, Color(1, 1, 1, 0.12f), engine::SpriteShape::RoundedRect, 20);
    scrollbar = track->AddComponent<engine::Scrollbar>();
    scrollbar->direction = engine::Scrollbar::Direction::BottomToTop;
    GameObject* area = GameObject::Create("Sliding Area", &track->transform());
    Place(*area, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject* handle = GameObject::Create("Handle", &area->transform());
    RectTransform* handleRect = Place(*handle, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Fill(*handle, Color(1, 1, 1, 0.55f), engine::SpriteShape::RoundedRect, 20)->raycastTarget = false;
    scrollbar->handleRect = handleRect;
    scrollbar->SetSize(1);
    scrollbar->SetValueWithoutNotify(0);
}

// The first call wires the controls; a later call just empties and hides the window, so the
// listeners are not added twice.
void ConsoleView::Initialize() {
    if (!wired) {
        wired = true;
        // The window is built in code only if none of the four parts is set. A layout that sets
        // some of them is used as it is, and the null checks here and below cover the rest.
        if (!textLabel && !close && !clear && !scrollbar) BuildWindow();
        if (close) close->onClick.Add(this, [this] { Hide(); });
        if (clear) clear->onClick.Add(this, [this] { Clear(); });
        if (scrollbar) scrollbar->onValueChanged.Add(this, [this](float value) { OnScrollbarChanged(value); });
        // A new console follows the newest lines.
        scrollDown = true;
    }
    Clear();
    Hide();
}

// Divides the label's height by the line advance: at size 30 and spacing 1 a row takes 35.1 units,
// so a height of 400 gives 11 rows. The spacing floor of 0.1 keeps the divisor above zero, and a
// label lower than one row still counts as one. Without a label the full capacity counts as
// visible.
size_t ConsoleView::VisibleLineCount() const {
    if (!textLabel) return maxLines;
    const float advance = static_cast<float>(textLabel->fontSize) * kLineAdvance * std::max(0.1f, textLabel->lineSpacing);
    const float height = textLabel->rectTransform().rect().height;
    return std::max<size_t>(1, static_cast<size_t>(std::floor(height / advance)));
}

size_t ConsoleView::FirstShownLine() const {
    const size_t visible = VisibleLineCount();
    if (lineList.size() <= visible) return 0;
    const size_t hidden = lineList.size() - visible;
    if (scrollDown || !scrollbar) return hidden;
    // The scrollbar runs from the newest lines (0, bottom) to the oldest (1, top).
    const float back = std::clamp(scrollbar->value(), 0.0f, 1.0f);
    return hidden - static_cast<size_t>(std::lround(back * static_cast<float>(hidden)));
}

void ConsoleView::LateUpdate() {
    if (!textLabel) return;
    const size_t visible = VisibleLineCount();
    const size_t first = FirstShownLine();
    slice.clear();
    for (size_t i = first; i < lineList.size() && i < first + visible; ++i) {
        if (i > first) slice += '\n';
        slice += lineList[i];
    }
    // The label is assigned only when the slice differs, so an unchanged console leaves it
    // untouched.
    if (textLabel->text != slice) textLabel->text = slice;
    if (scrollbar) {
        // The handle shows the visible share of the list: 11 rows of 100 lines give 0.11, and a
        // list that fits gives 1.
        const float size = lineList.size() <= visible ? 1.0f : static_cast<float>(visible) / static_cast<float>(lineList.size());
        if (scrollbar->size() != size) scrollbar->SetSize(size);
        // While following the newest lines the bar is held at the bottom, without notifying, so
        // that this is not handled as the user scrolling.
        if (scrollDown && scrollbar->value() != 0) scrollbar->SetValueWithoutNotify(0);
    }
}

void ConsoleView::Write(std::string_view msg) { AddLine(std::string(msg)); }

void ConsoleView::Write(std::string_view msg, const engine::Color& color) { AddLine(Colored(msg, color)); }

std::string ConsoleView::Colored(std::string_view msg, const engine::Color& color) {
    return "<color=" + engine::Color::ToHex(color, true) + ">" + std::string(msg) + "</color>";
}

// Lines are collected while the window is hidden too, and the oldest go first once maxLines is
// exceeded. The text is not rebuilt while hidden; SwitchVisibility does that on opening.
void ConsoleView::AddLine(std::string line) {
    lineList.push_back(std::move(line));
    while (lineList.size() > maxLines) lineList.pop_front();
    if (Showed()) Refresh();
}

// shownText joins the whole list, unlike the label, which gets its visible slice from LateUpdate.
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

// Reads the object's own flag, the same one Hide and SwitchVisibility set, whatever the state of
// its parents.
bool ConsoleView::Showed() const { return gameObject().activeSelf(); }

void ConsoleView::Clear() {
    lineList.clear();
    shownText.clear();
    // Empties the label at once instead of leaving the old lines there until the next LateUpdate.
    if (textLabel) textLabel->text.clear();
}

}  // namespace Zelvo::UI

namespace Zelvo {

void Console::Log(std::string_view message) {
    if (useDebugLog) engine::Debug::Log(message);
    if (consoleEnabled) Write(message);
}

// The stamp becomes part of the message, so it appears in both outputs.
void Console::LogTimeStamped(std::string_view message) { Log(TimeStamp() + std::string(message)); }

void Console::LogColored(std::string_view message, const engine::Color& color) {
    // The debug log gets the bare message; the colour tag is added only on the way into the
    // window.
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
    // Zero padding keeps the stamps aligned: 9:05:03 and 42 ms gives "[09:05:03.042] ", 15
    // characters, well within the buffer.
    std::snprintf(buffer, sizeof buffer, "[%02d:%02d:%02d.%03d] ", now.Hour(), now.Minute(), now.Second(),
                  now.Millisecond());
    return buffer;
}

// Runs before every write, so the console needs no explicit start and is built again if its
// instance or view is gone.
void Console::CheckInitialization() {
    if (!initialized || !instance || !instance->view()) Initialize();
}

void Console::Initialize() {
    // The console lives in the running engine; without one there is nowhere to show it.
    engine::Engine* current = engine::Engine::CurrentOrNull();
    // initialized stays false here, so the next write tries again once an engine is running.
    if (!current) return;
    engine::GameObject* logger = current->CreateGameObject("Logger");
    Console* console = logger->AddComponent<Console>();
    instance = console;

    UI::ConsoleView* view = nullptr;
    const std::string layout = "templates/ConsoleView";
    std::error_code ec;
    // The error_code overload makes a failed file check count as "not there" instead of throwing,
    // which leads to the window built in code.
    if (std::filesystem::exists(engine::DataLoader::ResolveFile(layout), ec)) {
        engine::GameObject* copy = engine::DataLoader::BuildTemplate(*current, layout, nullptr, true);
        view = copy->GetComponentInChildren<UI::ConsoleView>(true);
        current->DontDestroyOnLoad(copy);
    }
    // Reached without a layout file, and also when the layout holds no ConsoleView.
    if (!view) {
        engine::GameObject* object = current->CreateGameObject("ConsoleView");
        view = engine::AddRegistered<UI::ConsoleView>(*object);
        current->DontDestroyOnLoad(object);
    }
    console->viewRef = view;
    view->Initialize();
    current->DontDestroyOnLoad(logger);
    // Set last, so a set-up cut short by an exception is tried again on the next write.
    initialized = true;
}

void Console::Write(std::string_view message) {
    CheckInitialization();
    // Tested again because initialisation does nothing without an engine; the message is then
    // dropped from the window.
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
    // didShow makes a four-finger touch toggle once, however many frames it is held. Dropping
    // below four fingers arms it again.
    if (engine::Input::touchCount() >= 4) {
        if (!didShow) {
            v->SwitchVisibility();
            didShow = true;
        }
    } else {
        didShow = false;
    }
    // Only the test keys depend on cheats; the toggles above work regardless.
    if (!Zelvo::Game::CheatsEnabled) return;  // the test lines are debug keys
    if (engine::Input::GetKeyDown(engine::KeyCode::Alpha2)) v->Write("Console test line");
    if (engine::Input::GetKeyDown(engine::KeyCode::Alpha3))
        v->Write("Console test line in colour", engine::Random::ColorHSV());
}

}  // namespace Zelvo
