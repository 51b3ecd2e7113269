/*
 * Describes a label's data fields and splits its source text into coloured runs. Tokenise cuts the
 * source into literals and candidate tags, then ParseRichText pairs the tags and copies the
 * visible pieces out under a stack of colours. Runs and displayedText both go through Refresh,
 * which repeats this only when an input differs from its cached copy. The runs are views into the
 * cached display string, so the two are always rebuilt together.
 */
#include "engine/ui/Text.h"

#include <array>

#include "engine/data/ComponentRegistry.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Text, "Text");

const std::vector<std::pair<const char*, TextAnchor>>* EnumNames<TextAnchor>::Get() {
    static const std::vector<std::pair<const char*, TextAnchor>> names = {
        {"UpperLeft", TextAnchor::UpperLeft},   {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},   {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},
    };
    return &names;
}

const std::vector<std::pair<const char*, FontStyle>>* EnumNames<FontStyle>::Get() {
    static const std::vector<std::pair<const char*, FontStyle>> names = {
        {"Normal", FontStyle::Normal},
        {"Bold", FontStyle::Bold},
        {"Italic", FontStyle::Italic},
        {"BoldAndItalic", FontStyle::BoldAndItalic},
    };
    return &names;
}

const std::vector<std::pair<const char*, HorizontalWrapMode>>* EnumNames<HorizontalWrapMode>::Get() {
    static const std::vector<std::pair<const char*, HorizontalWrapMode>> names = {
        {"Wrap", HorizontalWrapMode::Wrap},
        {"Overflow", HorizontalWrapMode::Overflow},
    };
    return &names;
}

const std::vector<std::pair<const char*, VerticalWrapMode>>* EnumNames<VerticalWrapMode>::Get() {
    static const std::vector<std::pair<const char*, VerticalWrapMode>> names = {
        {"Truncate", VerticalWrapMode::Truncate},
        {"Overflow", VerticalWrapMode::Overflow},
    };
    return &names;
}

void Text::Describe(FieldSet<Text>& f) {
    DescribeGraphic(f);
    f.Field("text", &Text::text);
    f.Custom("fontSize", [](Text& t, const Json& j, const ReadContext& c) {
        FieldIO<int>::Read(j, t.fontSize, c);
        if (t.fontSize <= 0) c.Fail("fontSize must be positive");
    });
    f.Field("alignment", &Text::alignment);
    f.Field("fontStyle", &Text::fontStyle);
    f.Field("supportRichText", &Text::supportRichText);
    f.Custom("lineSpacing", [](Text& t, const Json& j, const ReadContext& c) {
        FieldIO<float>::Read(j, t.lineSpacing, c);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(t.lineSpacing > 0)) c.Fail("lineSpacing must be positive");
    });
    f.Field("horizontalOverflow", &Text::horizontalOverflow);
    f.Field("verticalOverflow", &Text::verticalOverflow);
}

// ---------------------------------------------------------------- rich text

namespace {

struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};

// The colour names rich text accepts.
constexpr std::array<NamedColor, 23> kNamedColors = {{
    {"aqua", 0x00ffff},   {"black", 0x000000},   {"blue", 0x0000ff},     {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},    {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},     {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080},  {"red", 0xff0000},      {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},   {"yellow", 0xffff00},
}};

// Leaves `out` untouched when it returns false. Quotes come off only as a pair, and the size test
// keeps a lone quote from counting as both ends. Names must match exactly, in lower case.
bool ParseColorValue(std::string_view v, Color& out) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.empty()) return false;
    if (v.front() == '#') {
        // The lengths include the '#': 7 for #rrggbb, 9 for #rrggbbaa.
        if (v.size() != 7 && v.size() != 9) return false;
        auto c = Color::FromHex(v);
        if (!c) return false;
        out = *c;
        return true;
    }
    for (const auto& n : kNamedColors)
        if (n.name == v) {
            // Unpacks one byte per channel: orange, 0xffa500, gives 255, 165 and 0, so about (1,
            // 0.647, 0) with full alpha.
            out = Color(((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f, (n.rgb & 0xff) / 255.0f, 1.0f);
            return true;
        }
    return false;
}

enum class TokenKind { Literal, Open, Close };

// Holds offsets into the source, end excluded. A tag keeps its whole range so that it can be shown
// verbatim if it stays unmatched.
struct Token {
    TokenKind kind;
    size_t begin, end;  // source range
    Color color;        // Open
    bool matched = false;
};

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

// The tokens cover the source in order without gaps. "a<color=red>b</color>" gives Literal [0,1),
// Open [1,12), Literal [12,13) and Close [13,21).
void Tokenise(std::string_view s, std::vector<Token>& tokens) {
    size_t literalStart = 0;
    size_t i = 0;
    auto flushLiteral = [&](size_t upTo) {
        if (upTo > literalStart) tokens.push_back({TokenKind::Literal, literalStart, upTo, Color(), false});
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        if (s.substr(i, kClose.size()) == kClose) {
            flushLiteral(i);
            tokens.push_back({TokenKind::Close, i, i + kClose.size(), Color(), false});
            i += kClose.size();
            literalStart = i;
            continue;
        }
        if (s.substr(i, kOpen.size()) == kOpen) {
            const size_t valueStart = i + kOpen.size();
            // Stopping at '<' as well as '>' keeps an unfinished tag from swallowing the next one:
            // in "<color=<color=red>" the first part stays literal and the second is still found.
            const size_t gt = s.find_first_of("<>", valueStart);
            Color c;
            if (gt != std::string_view::npos && s[gt] == '>' && ParseColorValue(s.substr(valueStart, gt - valueStart), c)) {
                flushLiteral(i);
                tokens.push_back({TokenKind::Open, i, gt + 1, c, false});
                i = gt + 1;
                literalStart = i;
                continue;
            }
        }
        // literalStart stays put, so this character remains part of the literal being collected.
        ++i;  // an ordinary '<'
    }
    flushLiteral(s.size());
}

// Records where a run starts as an offset, because appending can move the buffer of `display` and
// would leave views dangling. An empty piece returns before a start is recorded, so no run has
// zero length.
void AppendRun(std::string& display, std::vector<std::pair<size_t, Color>>& starts, std::string_view piece,
               const Color& color) {
    if (piece.empty()) return;
    if (starts.empty() || starts.back().second != color) starts.emplace_back(display.size(), color);
    display.append(piece);
}

}  // namespace

void ParseRichText(std::string_view source, Color baseColor, std::string& display, std::vector<TextRun>& runs) {
    display.clear();
    runs.clear();
    // Working lists kept between calls (a label changing mid-play allocates nothing); the parse
    // calls nothing that parses again.
    thread_local std::vector<Token> tokens;
    thread_local std::vector<size_t> open;
    thread_local std::vector<Color> stack;
    thread_local std::vector<std::pair<size_t, Color>> starts;  // run start offsets in `display`
    tokens.clear();
    open.clear();
    // The base colour stays at the bottom: only a matched closing tag pops, and its opening tag
    // has pushed before it, so back() is valid throughout.
    stack.assign(1, baseColor);
    starts.clear();
    Tokenise(source, tokens);

    // Pair closing tags with the nearest open tag; whatever stays unpaired is plain text.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Open) {
            open.push_back(i);
        } else if (tokens[i].kind == TokenKind::Close && !open.empty()) {
            // In "<color=red><color=blue>x</color>" the closing tag takes the blue one. The red
            // tag stays unmatched and is shown as text in the base colour, followed by a blue x.
            tokens[open.back()].matched = true;
            tokens[i].matched = true;
            open.pop_back();
        }
    }

    for (const Token& t : tokens) {
        std::string_view piece = source.substr(t.begin, t.end - t.begin);
        if (t.kind == TokenKind::Literal || !t.matched) {
            AppendRun(display, starts, piece, stack.back());
        } else if (t.kind == TokenKind::Open) {
            // Multiplies by the base alpha, not the enclosing tag's, so nested tags do not fade
            // each other: a base alpha of 0.5 and a tag alpha of 0.5 give 0.25 at any depth.
            stack.push_back(Color(t.color.r, t.color.g, t.color.b, t.color.a * baseColor.a));
        } else {
            stack.pop_back();
        }
    }
    // Views are taken only now that `display` has its final size. Each run ends where the next
    // starts, and the last ends with the string: starts at 0 and 1 in "ab" give "a" and "b".
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t from = starts[i].first;
        const size_t to = i + 1 < starts.size() ? starts[i + 1].first : display.size();
        runs.push_back({std::string_view(display).substr(from, to - from), starts[i].second});
    }
}

void Text::Refresh() const {
    // `parsed` forces the first parse, when the cached copies do not yet describe any result. Any
    // new field that affects the runs must be compared and stored here too.
    if (parsed && parsedSource == text && parsedColor == color && parsedRich == supportRichText) return;
    parsed = true;
    parsedSource = text;
    parsedColor = color;
    parsedRich = supportRichText;
    if (supportRichText) {
        ParseRichText(text, color, display, runs);
    } else {
        // Assigning can move or overwrite the characters the old runs point at, so they are
        // cleared and rebuilt before the function returns.
        display = text;
        runs.clear();
        if (!display.empty()) runs.push_back({std::string_view(display), color});
    }
}

// The result refers to this label's own cache, so a later call here or to displayedText after a
// field change rewrites it in place.
const std::vector<TextRun>& Text::Runs() const {
    Refresh();
    return runs;
}

const std::string& Text::displayedText() const {
    Refresh();
    return display;
}

}  // namespace engine
