#pragma once
// The contract of objects driven by the scene's updater (Nanny) instead of engine callbacks of
// their own. An object asks to be updated by raising AddToUpdateList with itself and to stop by
// raising RemoveFromUpdateList.
#include "engine/core/Event.h"

class DynamicObject {
public:
    virtual ~DynamicObject() = default;

    // The updater runs LogicFixedUpdate only while this is true.
    virtual bool Active() const = 0;
    // One frame of logic.
    virtual void LogicUpdate() = 0;
    // One physics step of logic.
    virtual void LogicFixedUpdate() = 0;

    engine::Event<DynamicObject&> AddToUpdateList;
    engine::Event<DynamicObject&> RemoveFromUpdateList;
};
