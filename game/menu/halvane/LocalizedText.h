#pragma once
// A fixed caption of a layout given by its text key: the text on the same object shows
// Loc.Text(key) each time the object is enabled (the texts are loaded once per process, so a
// caption enabled before they are loaded shows them from its next enabling on).
#include <string>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

namespace Halvane::Localization {

class LocalizedText final : public engine::Component {
public:
    std::string key;

    // Puts the localised text into the Text of this object.
    void Refresh();

    void OnEnable() override { Refresh(); }
    static void Describe(engine::FieldSet<LocalizedText>& f);
};

}  // namespace Halvane::Localization
