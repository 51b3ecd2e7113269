/*
 * Turns JSON values into vectors, rotations, colours, curves and object references, and words the
 * errors for values that do not fit. The array readers check the shape with ExpectArray, then take
 * each number through ReadFloatAt, so an error path ends at the array or at the bad element.
 * Checks made while reading fail through ReadContext::Fail, which throws, so the lines after a
 * check can rely on it. Object references finish later: ReadObjectReference hands a callback to
 * deferReference, and the field is set when that callback runs.
 */
#include "engine/data/Fields.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

namespace engine {

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "an unreadable value";
    }
}

std::string TypeDisplayName(const std::type_info& t) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : t.name();
    // The demangler allocates its result with malloc, so it is freed here, after the copy into
    // name; on failure the pointer is null and free does nothing.
    std::free(demangled);
    return name;
}

// The caller must have checked that arr is an array with more than i elements, because operator[]
// on a const Json does no bounds check.
float ReadFloatAt(const Json& arr, size_t i, const ReadContext& c) {
    const Json& v = arr[i];
    if (!v.is_number()) c.At(i).Fail(std::string("expected a number, found ") + JsonTypeName(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1e9) c.At(i).Fail("expected a finite number within 1e9");
    return static_cast<float>(d);
}

namespace {
// Both bounds are inclusive. Given [1, 2], the Vector3 reader fails with "expected [x, y, z],
// found an array of 2 values".
void ExpectArray(const Json& j, size_t minSize, size_t maxSize, const ReadContext& c, const char* what) {
    if (!j.is_array() || j.size() < minSize || j.size() > maxSize)
        c.Fail(std::string("expected ") + what + ", found " + JsonTypeName(j) +
               (j.is_array() ? " of " + std::to_string(j.size()) + " values" : ""));
}
}  // namespace

void FieldIO<Vector2>::Read(const Json& j, Vector2& v, const ReadContext& c) {
    ExpectArray(j, 2, 2, c, "[x, y]");
    v = Vector2(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c));
}

void FieldIO<Vector3>::Read(const Json& j, Vector3& v, const ReadContext& c) {
    ExpectArray(j, 3, 3, c, "[x, y, z]");
    v = Vector3(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c), ReadFloatAt(j, 2, c));
}

void FieldIO<Vector4>::Read(const Json& j, Vector4& v, const ReadContext& c) {
    ExpectArray(j, 4, 4, c, "[x, y, z, w]");
    v = Vector4(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c), ReadFloatAt(j, 2, c), ReadFloatAt(j, 3, c));
}

void FieldIO<Quaternion>::Read(const Json& j, Quaternion& v, const ReadContext& c) {
    ExpectArray(j, 3, 4, c, "Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    if (j.size() == 3) {
        v = Quaternion::Euler(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c), ReadFloatAt(j, 2, c));
    } else {
        v = Quaternion(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c), ReadFloatAt(j, 2, c), ReadFloatAt(j, 3, c));
        // The limit applies to the squared length, so lengths up to about 1e-6 are refused before
        // Normalize would divide by them. [0, 0, 0, 2] has 4 here and becomes [0, 0, 0, 1].
        const double lengthSquared = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z + double(v.w) * v.w;
        if (!(lengthSquared > 1e-12)) c.Fail("a quaternion of length 0 is no rotation");
        v.Normalize();
    }
}

void FieldIO<Color>::Read(const Json& j, Color& v, const ReadContext& c) {
    if (j.is_string()) {
        auto parsed = Color::FromHex(j.get<std::string>());
        if (!parsed) c.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found '" + j.get<std::string>() + "'");
        v = *parsed;
        return;
    }
    ExpectArray(j, 3, 4, c, "a colour \"#rrggbb\" or [r, g, b, a]");
    v = Color(ReadFloatAt(j, 0, c), ReadFloatAt(j, 1, c), ReadFloatAt(j, 2, c), j.size() == 4 ? ReadFloatAt(j, 3, c) : 1.0f);
}

void FieldIO<AnimationCurve>::Read(const Json& j, AnimationCurve& v, const ReadContext& c) {
    const Json* keys = &j;
    // kc follows the array actually read, so a bad key in the object form is reported under
    // "/keys/3", not "/3".
    ReadContext kc = c;
    if (j.is_object()) {
        auto it = j.find("keys");
        if (it == j.end()) c.Fail("a curve object needs \"keys\"");
        keys = &*it;
        kc = c.At("keys");
    }
    if (!keys->is_array()) kc.Fail(std::string("expected curve keys [[time, value, inTangent, outTangent], ...], found ") +
                                   JsonTypeName(*keys));
    std::vector<Keyframe> frames;
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        ReadContext ic = kc.At(i);
        ExpectArray(k, 2, 4, ic, "[time, value] or [time, value, inTangent, outTangent]");
        Keyframe f{};
        f.time = ReadFloatAt(k, 0, ic);
        f.value = ReadFloatAt(k, 1, ic);
        f.inTangent = k.size() > 2 ? ReadFloatAt(k, 2, ic) : 0.0f;
        // A lone third number serves both sides: [0, 1, 2] gives both tangents 2, and [0, 1] gives
        // both 0.
        f.outTangent = k.size() > 3 ? ReadFloatAt(k, 3, ic) : f.inTangent;
        // Only a step back in time fails; two keys may share the same time.
        if (!frames.empty() && f.time < frames.back().time) ic.Fail("curve keys must be in time order");
        frames.push_back(f);
    }
    v = AnimationCurve(frames);
}

// Looks one level deep, and an empty list passes. A key that is absent altogether is caught at the
// end of ReadFields.
void CheckRequiredValue(const Json& j, const ReadContext& at) {
    if (j.is_null()) at.Fail(kRequiredNotSet);
    if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i)
            if (j[i].is_null()) at.At(i).Fail(kRequiredNotSet);
}

void ReadObjectReference(const Json& j, const ReadContext& c, std::function<void(GameObject*)> set,
                         std::function<std::string(GameObject&)> check) {
    if (j.is_null()) {
        set(nullptr);
        return;
    }
    if (!j.is_string()) c.Fail(std::string("expected an object path, found ") + JsonTypeName(j));
    if (!c.deferReference) c.Fail("references cannot be read here");
    std::string path = j.get<std::string>();
    // The callback can run after this function has returned, so it captures copies, the file name
    // included, and nothing from c by reference. The pointer and Ref readers pass a set that holds
    // the field's address, so the field must stay in place until then. check runs before set, so
    // an unsuitable object is never stored.
    c.deferReference(path, c.path, [set, check, path, file = c.file](GameObject& target, const std::string& jsonPath) {
        std::string missing = check(target);
        if (!missing.empty()) throw DataError(file, jsonPath, "object '" + path + "' has no " + missing);
        set(&target);
    });
}

}  // namespace engine
