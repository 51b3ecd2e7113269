#pragma once
// What a header needs to declare readable fields without the JSON library: the field set and
// the reader to specialise, the enum names, and the JSON type by its forward declaration.
//
//     static void Describe(engine::FieldSet<Mover>& f);   // the body, in the .cpp, includes Fields.h
//
// An EnumNames specialisation belongs beside its enum (every reader of the enum must see it).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/DataError.h"

namespace engine {

using Json = nlohmann::json;

struct ReadContext;

template <class T>
class FieldSet;

template <class V, class = void>
struct FieldIO;

// Enum names for reading enums from strings: specialise EnumNames<E>::Get().
template <class E>
struct EnumNames {
    static const std::vector<std::pair<const char*, E>>* Get() { return nullptr; }
};

}  // namespace engine
