#pragma once
// A text label. With `supportRichText`, colour tags split it into coloured runs:
//   <color=#rrggbb>..</color>, <color=#rrggbbaa>..</color>, <color=red>..</color>
//   (also quoted: <color="red">); tags nest, the innermost colour wins.
// A tag that is not well formed (unknown colour, bad hex, an opening tag without its closing
// tag, a closing tag without an opening one) is shown as the literal text it is; any other
// '<...>' is ordinary text too.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// One stretch of displayed text in one colour.
struct TextRun {
    std::string_view text;
    Color color;
};

// Splits `source` into runs. `display` receives the displayed characters (tags removed) and
// the runs view into it. Adjacent runs of the same colour are merged; empty runs are dropped.
// A tag's colour replaces the base colour, its alpha multiplies the base alpha.
void ParseRichText(std::string_view source, Color baseColor, std::string& display, std::vector<TextRun>& runs);

class Text final : public Graphic {
public:
    std::string text;
    int fontSize = 32;  // reference pixels
    TextAnchor alignment = TextAnchor::MiddleCenter;
    FontStyle fontStyle = FontStyle::Normal;
    bool supportRichText = true;
    float lineSpacing = 1;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;

    // The coloured runs of the current text (one run in `color` for plain text, none for an
    // empty text). Parsed again only when the text, colour or rich-text flag changed; the
    // views stay valid until then.
    const std::vector<TextRun>& Runs() const;
    // The text as displayed: tags removed.
    const std::string& displayedText() const;

    static void Describe(FieldSet<Text>& f);

private:
    void Refresh() const;

    mutable std::string parsedSource;
    mutable Color parsedColor;
    mutable bool parsedRich = false;
    mutable bool parsed = false;
    mutable std::string display;
    mutable std::vector<TextRun> runs;
};

template <>
struct EnumNames<TextAnchor> {
    static const std::vector<std::pair<const char*, TextAnchor>>* Get();
};
template <>
struct EnumNames<FontStyle> {
    static const std::vector<std::pair<const char*, FontStyle>>* Get();
};
template <>
struct EnumNames<HorizontalWrapMode> {
    static const std::vector<std::pair<const char*, HorizontalWrapMode>>* Get();
};
template <>
struct EnumNames<VerticalWrapMode> {
    static const std::vector<std::pair<const char*, VerticalWrapMode>>* Get();
};

}  // namespace engine
