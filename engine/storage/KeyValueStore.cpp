/*
 * Implements the map-backed store and the single owner behind Prefs, which is filled on demand so
 * that its calls have a store to reach.
 */
#include "engine/storage/KeyValueStore.h"

#include "engine/core/Debug.h"

namespace engine {

bool MemoryStore::HasKey(const std::string& key) const { return values.count(key) != 0; }

std::string MemoryStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

void MemoryStore::SetString(const std::string& key, const std::string& value) { values[key] = value; }

void MemoryStore::DeleteKey(const std::string& key) { values.erase(key); }

void MemoryStore::DeleteAll() { values.clear(); }

namespace {
// A function-local static is built on first call, so it is ready even during other static
// initialisation.
std::unique_ptr<KeyValueStore>& CurrentStore() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}
}  // namespace

// Assigning destroys the previous store, so references obtained from Store() before this must not
// be used afterwards.
void Prefs::SetStore(std::unique_ptr<KeyValueStore> store) { CurrentStore() = std::move(store); }

KeyValueStore& Prefs::Store() {
    auto& store = CurrentStore();
    if (!store) {
        Debug::LogWarning("Prefs: no key-value store was set; using an in-memory store, nothing will be kept");
        store = std::make_unique<MemoryStore>();
    }
    return *store;
}

}  // namespace engine
