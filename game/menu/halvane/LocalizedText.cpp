/*
 * Copies the localised text for a key into the Text on the same object, looking that component up
 * afresh on each refresh.
 */
#include "game/menu/halvane/LocalizedText.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(Halvane::Localization::LocalizedText, "LocalizedText");

namespace Halvane::Localization {

void LocalizedText::Describe(engine::FieldSet<LocalizedText>& f) { f.Field("key", &LocalizedText::key); }

void LocalizedText::Refresh() {
    auto* text = GetComponent<engine::Text>();
    if (!text) throw std::logic_error("LocalizedText on '" + gameObject().Path() + "': no Text on the object");
    // Leaves the Text as it is, so whatever the layout put there stays visible. A missing Text has
    // already thrown by now, even with an empty key.
    if (key.empty() || !Loc::Loaded()) return;
    text->text = Loc::Text(key);
}

}  // namespace Halvane::Localization
