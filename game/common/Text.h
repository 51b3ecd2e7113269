#pragma once
// Small text helpers shared by the game: ASCII case-insensitive comparison (stored JSON keys are
// matched this way) and "{0}"-style composite formatting for localised texts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Zelvo {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// One argument of CompositeFormat, already turned into its default text: integers in decimal,
// floating-point values in shortest round-trip form ("3", "0.5", "1E-07").
struct FormatArg {
    std::string text;

    FormatArg(int v) : text(std::to_string(v)) {}
    FormatArg(long v) : text(std::to_string(v)) {}
    FormatArg(long long v) : text(std::to_string(v)) {}
    FormatArg(unsigned v) : text(std::to_string(v)) {}
    FormatArg(unsigned long v) : text(std::to_string(v)) {}
    FormatArg(unsigned long long v) : text(std::to_string(v)) {}
    FormatArg(float v);
    FormatArg(double v);
    FormatArg(const char* v) : text(v ? v : "") {}
    FormatArg(std::string_view v) : text(v) {}
    FormatArg(const std::string& v) : text(v) {}
};

// A number as the player reads it: the shortest decimal (at most 7 significant digits, no
// exponent) that reads back to the same float32 or to one a few units in the last place away,
// so arithmetic noise drops out: 3.1499999f -> "3.15", 41.250004f -> "41.25", 0.013f -> "0.013",
// 1e-7f -> "0.0000001". NaN and infinities read "0".
std::string ShownNumber(float value);
// The same with a sign in front of positive values and zero ("+3.15", "-2").
std::string ShownSigned(float value);

// Replaces {N} by args[N] and {N,W} by args[N] padded to width |W| (right-aligned when W > 0,
// left-aligned when W < 0); "{{" and "}}" give single braces. Returns nullopt for a malformed
// format: an unmatched brace, a bad index, an index without an argument, or a ":format" part
// (no text of this game uses one).
std::optional<std::string> CompositeFormat(std::string_view format, std::span<const FormatArg> args);

}  // namespace Zelvo
