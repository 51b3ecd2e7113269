#pragma once
// The key-value store of the browser build: the page's local storage, one item per key under
// the prefix "gloopolis/". Each write is one setItem, which the browser stores whole or not at
// all (a full quota refuses it: LastWriteOk() turns false and the error is logged), so a saved
// profile is never half-written. Values are kept byte for byte (one character per byte).
// Only the browser build has it (the file compiles to nothing elsewhere).
#include <memory>

#include "engine/storage/KeyValueStore.h"

namespace engine::backend {

#ifdef __EMSCRIPTEN__
// The page's local storage, or nullptr when the browser refuses it (storage disabled, some
// private modes): the caller keeps a memory store and says the profile will not be kept.
std::unique_ptr<KeyValueStore> OpenBrowserStore();
#endif

}  // namespace engine::backend
