/*
 * Turns numbers and templates into text for the player, without using the locale. ShownNumber
 * rounds a value for reading and ShownSigned adds a sign to its result. FormatArg instead keeps
 * the full default form of a value and converts it up front, so CompositeFormat has only finished
 * strings to pad and insert.
 */
#include "game/common/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/data/JsonWriter.h"

namespace Zelvo {

namespace {
// Bytes outside A to Z come back unchanged, including those of UTF-8 letters beyond ASCII.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The JSON layout keeps a ".0" on integral values; plain text does not.
std::string PlainNumber(std::string text) {
    // "3.0" becomes "3" and "0.5" stays; a text with an exponent is left alone.
    if (text.size() > 2 && text.ends_with(".0") && text.find('E') == std::string::npos) text.resize(text.size() - 2);
    return text;
}
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Equal sizes are also what keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string ShownNumber(float value) {
    if (!std::isfinite(value)) return "0";
    // Negative zero compares equal to 0 and so loses its sign here.
    if (value == 0) return "0";
    // Values this close to the given one are the same number to a reader: a few float steps.
    constexpr int kSlackSteps = 4;
    const float magnitude = std::fabs(value);
    // The gap to the next float grows with the value, so the slack does too: near 3.15 a step is
    // about 0.00000024, and four steps are just under 0.000001.
    const float slack = (std::nextafter(magnitude, INFINITY) - magnitude) * kSlackSteps;
    char buffer[64];
    std::to_chars_result result{};
    double shown = value;
    // Tries one significant digit, then two, and so on, until the text reads back close enough.
    // 41.250004f gives 40, 41, 41.3 and then 41.25, which is within the slack. If no attempt fits,
    // the seven-digit one stands.
    for (int digits = 1; digits <= 7; ++digits) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                               std::chars_format::scientific, digits - 1);
        std::from_chars(buffer, result.ptr, shown);
        if (std::fabs(static_cast<float>(shown) - value) <= slack) break;
    }
    // Plain notation of the rounded value, trailing zeros dropped.
    const int exponent = shown == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(shown))));
    // Enough places for seven significant digits: 41.25 has exponent 1, so 5 places give
    // "41.25000". From exponent 6 upwards no places are needed.
    const int decimals = std::max(0, 6 - exponent);
    result = std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed, std::min(decimals, 15));
    std::string text(buffer, result.ptr);
    // Only zeros behind a point may go; without this test "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A tiny negative value such as -1e-20f has only zeros within the 15 places and would
    // otherwise read "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string ShownSigned(float value) {
    std::string text = ShownNumber(value);
    return text.front() == '-' ? text : "+" + text;
}

FormatArg::FormatArg(float v) : text(PlainNumber(engine::FormatFloat(v))) {}
FormatArg::FormatArg(double v) : text(PlainNumber(engine::FormatDouble(v))) {}

std::optional<std::string> CompositeFormat(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    // Short results stay in the string itself (a level label formatted mid-play allocates nothing).
    if (format.size() > out.capacity()) out.reserve(format.size() + 16);
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Outside a placeholder a closing brace is legal only when doubled.
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The nearest closing brace ends the placeholder, so in "{0}}}" the first one closes it
        // and the other two give a literal brace.
        const size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view item = format.substr(i + 1, close - i - 1);
        // An opening brace inside means an earlier one was never closed, as in "{0 and {1}".
        if (item.find(':') != std::string_view::npos || item.find('{') != std::string_view::npos) return std::nullopt;
        int width = 0;
        if (const size_t comma = item.find(','); comma != std::string_view::npos) {
            std::string_view w = item.substr(comma + 1);
            while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
            while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
            // The number must fill the whole trimmed part: "{0, -5 }" is accepted, while "{0,5x}"
            // and "{0,}" are not.
            auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), width);
            if (w.empty() || ec != std::errc() || p != w.data() + w.size()) return std::nullopt;
            item = item.substr(0, comma);
        }
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        size_t index = 0;
        // from_chars skips no spaces and takes no minus for an unsigned type, so "{0 }" passes
        // thanks to the trimming above, but "{ 0}" and "{-1}" fail.
        auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || ec != std::errc() || p != item.data() + item.size() || index >= args.size())
            return std::nullopt;
        const std::string& text = args[index].text;
        // Width counts bytes and never cuts a longer text. "7" becomes "  7" at width 3 and "7  "
        // at width -3.
        const size_t pad = static_cast<size_t>(width < 0 ? -width : width);
        if (width > 0 && text.size() < pad) out.append(pad - text.size(), ' ');
        out += text;
        if (width < 0 && text.size() < pad) out.append(pad - text.size(), ' ');
        i = close + 1;
    }
    return out;
}

}  // namespace Zelvo
