#pragma once
// JSON building and the one printer every generated file goes through: keys keep their order,
// numbers are rounded to millimetres (whole numbers print without a fraction), and an object or
// array goes on one line when it fits, so a city stays readable and diffs stay small.
#include <nlohmann/json.hpp>
#include <string>

namespace citygen {

using Json = nlohmann::ordered_json;

// A coordinate or size rounded to 0.001; integral values become integers.
Json Num(double v);
// [x, y, z] with Num() components.
Json Vec(double x, double y, double z);
Json Vec2(double x, double y);

// The file text: two-space indentation, lines up to about 110 characters, a final newline.
std::string Print(const Json& j);

}  // namespace citygen
