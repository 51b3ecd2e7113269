#pragma once
// Reading component fields from JSON. A component type describes its fields once, declared in
// its header (which needs only FieldsFwd.h) and written in its .cpp (which includes this file):
//
//     void Mover::Describe(engine::FieldSet<Mover>& f) {
//         f.Field("speed", &Mover::speed);
//         f.Field("target", &Mover::target).Required();   // Ref<T>, T* or GameObject*: an object path
//     }
//
// Values are checked on read; a mismatch is a DataError naming the JSON path.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/data/DataError.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// Where a value is being read from, and a way to ask for references to be resolved later.
struct ReadContext {
    std::string file;
    std::string path;  // JSON pointer of the value being read
    // Registers a reference fix-up: `objectPath` is resolved once the whole tree exists and
    // `apply` gets the object (it throws a DataError itself if the object lacks what it needs).
    std::function<void(const std::string& objectPath, std::string jsonPath,
                       std::function<void(GameObject&, const std::string& jsonPath)> apply)>
        deferReference;

    [[noreturn]] void Fail(const std::string& message) const { throw DataError(file, path, message); }
    ReadContext At(const std::string& key) const {
        ReadContext c = *this;
        c.path += "/" + key;
        return c;
    }
    ReadContext At(size_t index) const { return At(std::to_string(index)); }
};

const char* JsonTypeName(const Json& j);

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::Describe(std::declval<FieldSet<T>&>()))>> : std::true_type {};

// Reads a plain struct that has a Describe (table rows, settings blocks).
template <class T>
void ReadStruct(const Json& j, T& out, const ReadContext& ctx);

// ---- scalars
template <>
struct FieldIO<bool> {
    static void Read(const Json& j, bool& v, const ReadContext& c) {
        if (!j.is_boolean()) c.Fail(std::string("expected true or false, found ") + JsonTypeName(j));
        v = j.get<bool>();
    }
};

template <class I>
struct FieldIO<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static void Read(const Json& j, I& v, const ReadContext& c) {
        // Whole numbers that fit the field: 1e12 in an int is an error, not a wrapped value.
        constexpr double lo = static_cast<double>(std::numeric_limits<I>::lowest());
        constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
        if (!j.is_number()) c.Fail(std::string("expected a whole number, found ") + JsonTypeName(j));
        if (j.is_number_unsigned()) {
            if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<I>::max()))
                c.Fail("the number " + std::to_string(j.get<uint64_t>()) + " does not fit here");
            v = static_cast<I>(j.get<uint64_t>());
            return;
        }
        if (j.is_number_integer()) {
            const int64_t n = j.get<int64_t>();
            if (static_cast<double>(n) < lo || static_cast<double>(n) > hi ||
                (std::is_unsigned_v<I> && n < 0))
                c.Fail("the number " + std::to_string(n) + " does not fit here");
            v = static_cast<I>(n);
            return;
        }
        const double d = j.get<double>();
        if (!(d >= lo && d <= hi) || std::floor(d) != d)
            c.Fail(std::string("expected a whole number that fits here, found ") + JsonTypeName(j));
        v = static_cast<I>(d);
    }
};

template <class F>
struct FieldIO<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static void Read(const Json& j, F& v, const ReadContext& c) {
        if (!j.is_number()) c.Fail(std::string("expected a number, found ") + JsonTypeName(j));
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<F>::max()))
            c.Fail("expected a finite number, found one out of range");
        v = static_cast<F>(d);
    }
};

template <>
struct FieldIO<std::string> {
    static void Read(const Json& j, std::string& v, const ReadContext& c) {
        if (!j.is_string()) c.Fail(std::string("expected a string, found ") + JsonTypeName(j));
        v = j.get<std::string>();
    }
};

template <class E>
struct FieldIO<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, const ReadContext& c) {
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
            return;
        }
        if (j.is_string()) {
            if (auto* names = EnumNames<E>::Get()) {
                for (auto& [n, e] : *names)
                    if (j.get<std::string>() == n) {
                        v = e;
                        return;
                    }
                std::string all;
                for (auto& [n, e] : *names) all += (all.empty() ? "" : ", ") + std::string(n);
                c.Fail("unknown value '" + j.get<std::string>() + "' (one of: " + all + ")");
            }
        }
        c.Fail(std::string("expected an enum value, found ") + JsonTypeName(j));
    }
};

// ---- math
float ReadFloatAt(const Json& arr, size_t i, const ReadContext& c);

template <>
struct FieldIO<Vector2> {
    static void Read(const Json& j, Vector2& v, const ReadContext& c);
};
template <>
struct FieldIO<Vector3> {
    static void Read(const Json& j, Vector3& v, const ReadContext& c);
};
template <>
struct FieldIO<Vector4> {
    static void Read(const Json& j, Vector4& v, const ReadContext& c);
};
// Quaternions are authored as Euler angles in degrees [x, y, z] (or [x, y, z, w]).
template <>
struct FieldIO<Quaternion> {
    static void Read(const Json& j, Quaternion& v, const ReadContext& c);
};
// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
template <>
struct FieldIO<Color> {
    static void Read(const Json& j, Color& v, const ReadContext& c);
};
// Curves: [[time, value, inTangent, outTangent], ...] or {"keys": [...]}; tangents optional.
template <>
struct FieldIO<AnimationCurve> {
    static void Read(const Json& j, AnimationCurve& v, const ReadContext& c);
};

// ---- containers
template <class V>
struct FieldIO<std::vector<V>> {
    static void Read(const Json& j, std::vector<V>& v, const ReadContext& c) {
        if (!j.is_array()) c.Fail(std::string("expected an array, found ") + JsonTypeName(j));
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldIO<V>::Read(j[i], v[i], c.At(i));
    }
};

template <class V>
struct FieldIO<std::optional<V>> {
    static void Read(const Json& j, std::optional<V>& v, const ReadContext& c) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        V value{};
        FieldIO<V>::Read(j, value, c);
        v = std::move(value);
    }
};

// ---- references: an object path string (null for none)
void ReadObjectReference(const Json& j, const ReadContext& c, std::function<void(GameObject*)> set,
                         std::function<std::string(GameObject&)> check);

template <class T>
struct ReferenceTarget {
    static T* From(GameObject& o) {
        if constexpr (std::is_same_v<T, GameObject>) return &o;
        else if constexpr (std::is_same_v<T, Transform>) return &o.transform();
        else return o.GetComponent<T>();
    }
};

std::string TypeDisplayName(const std::type_info& t);

template <class T>
struct FieldIO<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static void Read(const Json& j, T*& v, const ReadContext& c) {
        v = nullptr;
        T** slot = &v;
        ReadObjectReference(
            j, c, [slot](GameObject* o) { *slot = o ? ReferenceTarget<T>::From(*o) : nullptr; },
            [](GameObject& o) { return ReferenceTarget<T>::From(o) ? std::string() : TypeDisplayName(typeid(T)); });
    }
};

template <class T>
struct FieldIO<Ref<T>> {
    static void Read(const Json& j, Ref<T>& v, const ReadContext& c) {
        v.reset();
        Ref<T>* slot = &v;
        ReadObjectReference(
            j, c, [slot](GameObject* o) { *slot = o ? Ref<T>(ReferenceTarget<T>::From(*o)) : Ref<T>(); },
            [](GameObject& o) { return ReferenceTarget<T>::From(o) ? std::string() : TypeDisplayName(typeid(T)); });
    }
};

// ---- described structs
template <class S>
struct FieldIO<S, std::enable_if_t<HasDescribe<S>::value && !std::is_base_of_v<Object, S>>> {
    static void Read(const Json& j, S& v, const ReadContext& c) { ReadStruct(j, v, c); }
};

// ---- field sets
// What a field may be marked Required for: a reference (an object, a component, a shared
// resource) or a list of them. A required reference must be given and not null (each element
// of a required list too); the loader and the validator report "required reference is not set"
// at its JSON path. Rules between fields stay in the validators.
template <class M>
struct IsReferenceField : std::bool_constant<std::is_pointer_v<M>> {};
template <class R>
struct IsReferenceField<Ref<R>> : std::true_type {};
template <class R>
struct IsReferenceField<std::shared_ptr<R>> : std::true_type {};
template <class R>
struct IsReferenceField<std::vector<R>> : IsReferenceField<R> {};

inline constexpr const char* kRequiredNotSet = "required reference is not set";

template <class T>
class FieldSet {
public:
    using Reader = std::function<void(T&, const Json&, const ReadContext&)>;

    // The declaration of one field; `Required()` says the data must set it.
    template <class M>
    class Declared {
    public:
        Declared(FieldSet& set, std::string name) : set(set), name(std::move(name)) {}
        Declared& Required() {
            static_assert(IsReferenceField<M>::value, "only a reference or a list of references can be required");
            Entry& e = set.entries[name];
            if (!e.required) set.required.push_back(name);
            e.required = true;
            return *this;
        }

    private:
        FieldSet& set;
        std::string name;
    };

    template <class M, class Owner>
    Declared<M> Field(const std::string& name, M Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        entries[name].read = [member](T& self, const Json& j, const ReadContext& c) {
            FieldIO<M>::Read(j, static_cast<Owner&>(self).*member, c);
        };
        return Declared<M>(*this, name);
    }

    // A field with its own reader (for types that need a custom form); `void` lets it be
    // marked Required whatever it reads (its value must then be given and not null).
    Declared<void*> Custom(const std::string& name, Reader reader) {
        entries[name].read = std::move(reader);
        return Declared<void*>(*this, name);
    }

    struct Entry {
        Reader read;
        bool required = false;
    };

    const Entry* Find(const std::string& name) const {
        auto it = entries.find(name);
        return it == entries.end() ? nullptr : &it->second;
    }
    bool Empty() const { return entries.empty(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& [k, v] : entries) out.push_back(k);
        return out;
    }
    const std::vector<std::string>& RequiredNames() const { return required; }

private:
    std::map<std::string, Entry> entries;
    std::vector<std::string> required;
};

// A required value given as null, or a required list with a null element: a DataError at it.
void CheckRequiredValue(const Json& j, const ReadContext& at);

template <class T>
const FieldSet<T>& FieldsOf() {
    static const FieldSet<T> set = [] {
        FieldSet<T> s;
        if constexpr (HasDescribe<T>::value) T::Describe(s);
        return s;
    }();
    return set;
}

// Reads every key of an object into described fields; `skip` lists keys handled elsewhere.
template <class T>
void ReadFields(const Json& j, T& out, const ReadContext& ctx, std::initializer_list<const char*> skip = {}) {
    if (!j.is_object()) ctx.Fail(std::string("expected an object, found ") + JsonTypeName(j));
    const FieldSet<T>& fields = FieldsOf<T>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool skipped = false;
        for (const char* s : skip)
            if (it.key() == s) skipped = true;
        if (skipped) continue;
        const auto* field = fields.Find(it.key());
        ReadContext at = ctx.At(it.key());
        if (!field) {
            std::string known;
            for (auto& n : fields.Names()) known += (known.empty() ? "" : ", ") + n;
            at.Fail("unknown field '" + it.key() + "'" + (known.empty() ? " (this type has no fields)" : " (fields: " + known + ")"));
        }
        if (field->required) CheckRequiredValue(it.value(), at);
        field->read(out, it.value(), at);
    }
    for (const std::string& name : fields.RequiredNames())
        if (!j.contains(name)) ctx.At(name).Fail(kRequiredNotSet);
}

template <class T>
void ReadStruct(const Json& j, T& out, const ReadContext& ctx) {
    ReadFields(j, out, ctx);
}

}  // namespace engine
