#pragma once
// Lights. The game uses one directional sun per scene; it shines along its transform's forward.
// Data: {"type": "Light", "color": "#fff4e0", "intensity": 1.1, "shadows": "Soft"}.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

template <>
struct EnumNames<LightShadows> {
    static const std::vector<std::pair<const char*, LightShadows>>* Get() {
        static const std::vector<std::pair<const char*, LightShadows>> names = {
            {"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}};
        return &names;
    }
};
template <>
struct EnumNames<LightType> {
    static const std::vector<std::pair<const char*, LightType>>* Get() {
        static const std::vector<std::pair<const char*, LightType>> names = {{"Directional", LightType::Directional}};
        return &names;
    }
};

class Light final : public Component {
public:
    LightType lightType = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    // The performance adaptation switches these off on low-memory devices.
    LightShadows shadows = LightShadows::None;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldSet<Light>& f);
};

}  // namespace engine
