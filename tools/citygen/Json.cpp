/*
 * Turns numbers into tidy JSON values and JSON trees into file text. Print hands the root to
 * Pretty, which first asks Compact for a one-line form and breaks an object or array over several
 * lines only when that form is too wide, then treats each child the same way.
 */
#include "tools/citygen/Json.h"

#include <cmath>

namespace citygen {

Json Num(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    if (r == 0) r = 0;  // no "-0"
    // The bound keeps llround within the range of long long; larger values, and NaN, which fails
    // the comparison, stay doubles. So 2.9996 rounds to 3.0 and becomes the integer 3, while
    // 1.23456 becomes 1.235.
    if (std::fabs(r - std::round(r)) < 1e-9 && std::fabs(r) < 1e15)
        return Json(static_cast<long long>(std::llround(r)));
    return Json(r);
}

Json Vec(double x, double y, double z) { return Json::array({Num(x), Num(y), Num(z)}); }
Json Vec2(double x, double y) { return Json::array({Num(x), Num(y)}); }

namespace {

constexpr size_t kLineWidth = 110;

std::string Compact(const Json& j) {
    if (j.is_object()) {
        if (j.empty()) return "{}";
        std::string s = "{ ";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) s += ", ";
            first = false;
            s += Json(it.key()).dump() + ": " + Compact(it.value());
        }
        return s + " }";
    }
    if (j.is_array()) {
        if (j.empty()) return "[]";
        std::string s = "[";
        bool first = true;
        for (const auto& e : j) {
            if (!first) s += ", ";
            first = false;
            s += Compact(e);
        }
        return s + "]";
    }
    return j.dump();
}

void Pretty(const Json& j, size_t indent, size_t prefix, std::string& out) {
    std::string compact = Compact(j);
    // prefix is the width of the key already written on this line, so a value is measured together
    // with its key. A comma added afterwards is not counted, and a scalar is written whole however
    // long it is.
    if ((!j.is_structured()) || indent + prefix + compact.size() <= kLineWidth) {
        out += compact;
        return;
    }
    const std::string pad(indent + 2, ' ');
    if (j.is_object()) {
        out += "{\n";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            std::string key = Json(it.key()).dump() + ": ";
            out += pad + key;
            Pretty(it.value(), indent + 2, key.size(), out);
        }
        out += "\n" + std::string(indent, ' ') + "}";
        return;
    }
    out += "[\n";
    bool first = true;
    for (const auto& e : j) {
        if (!first) out += ",\n";
        first = false;
        out += pad;
        Pretty(e, indent + 2, 0, out);
    }
    out += "\n" + std::string(indent, ' ') + "]";
}

}  // namespace

std::string Print(const Json& j) {
    std::string out;
    Pretty(j, 0, 0, out);
    out += "\n";
    return out;
}

}  // namespace citygen
