/*
 * Keeps string values in the page's local storage through small JavaScript functions compiled in
 * with EM_JS. Those functions catch whatever the browser throws and hand back an integer code,
 * which the store class turns into a default value, a logged error or the last-write flag. A read
 * takes two calls, first the size and then the bytes into a buffer of that size. OpenBrowserStore
 * tries the storage once before it hands out a store.
 */
#include "engine/backend/web/BrowserStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

#include "engine/core/Debug.h"

namespace {

// All calls return -1 when the browser threw (no storage, quota, security).
EM_JS(int, gloopolis_storage_probe, (), {
    try {
        // A real write is tried, because storage can be present and still refuse items; removing
        // the key leaves nothing behind.
        const k = "gloopolis/.probe";
        localStorage.setItem(k, "1");
        localStorage.removeItem(k);
        return 1;
    } catch (e) {
        console.warn("local storage: " + e);
        return -1;
    }
});

EM_JS(int, gloopolis_storage_size, (const char* key), {
    try {
        const v = localStorage.getItem("gloopolis/" + UTF8ToString(key));
        // -2 tells a missing key apart from the -1 of a failure. One character holds one byte, so
        // the length is also the byte count.
        return v === null ? -2 : v.length;
    } catch (e) {
        console.error("local storage: " + e);
        return -1;
    }
});

EM_JS(int, gloopolis_storage_read, (const char* key, unsigned char* out, int size), {
    try {
        const v = localStorage.getItem("gloopolis/" + UTF8ToString(key));
        // The caller sized the buffer from an earlier call; an item that has changed length since
        // then is refused rather than written past the end.
        if (v === null || v.length != size) return -1;
        for (let i = 0; i < size; ++i) HEAPU8[out + i] = v.charCodeAt(i) & 255;
        return size;
    } catch (e) {
        console.error("local storage: " + e);
        return -1;
    }
});

EM_JS(int, gloopolis_storage_write, (const char* key, const unsigned char* data, int size), {
    try {
        let parts = [];
        // apply passes each byte as an argument and engines limit how many a call may take, hence
        // the pieces: 20000 bytes go as 8192, 8192 and 3616.
        for (let i = 0; i < size; i += 8192)
            parts.push(String.fromCharCode.apply(null, HEAPU8.subarray(data + i, data + Math.min(size, i + 8192))));
        localStorage.setItem("gloopolis/" + UTF8ToString(key), parts.join(""));
        return 1;
    } catch (e) {
        console.error("local storage: " + e);
        return -1;
    }
});

EM_JS(int, gloopolis_storage_remove, (const char* key), {
    try {
        localStorage.removeItem("gloopolis/" + UTF8ToString(key));
        return 1;
    } catch (e) {
        console.error("local storage: " + e);
        return -1;
    }
});

EM_JS(int, gloopolis_storage_clear, (), {
    try {
        // Keys are gathered before any is removed, since removal shifts the indices that key(i)
        // counts by.
        let keys = [];
        for (let i = 0; i < localStorage.length; ++i) {
            const k = localStorage.key(i);
            if (k !== null && k.startsWith("gloopolis/")) keys.push(k);
        }
        for (const k of keys) localStorage.removeItem(k);
        return 1;
    } catch (e) {
        console.error("local storage: " + e);
        return -1;
    }
});

class BrowserStore final : public engine::KeyValueStore {
public:
    // An empty value has size 0 and counts as present; a missing key and a failed lookup both
    // count as absent.
    bool HasKey(const std::string& key) const override { return gloopolis_storage_size(key.c_str()) >= 0; }

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override {
        const int size = gloopolis_storage_size(key.c_str());
        if (size < 0) {
            // A missing key is an ordinary case and stays silent; only a failure is logged.
            if (size == -1) engine::Debug::LogError("local storage: cannot read key '" + key + "'");
            return defaultValue;
        }
        std::string value(static_cast<size_t>(size), '\0');
        if (size > 0 && gloopolis_storage_read(key.c_str(), reinterpret_cast<unsigned char*>(value.data()), size) != size) {
            engine::Debug::LogError("local storage: cannot read key '" + key + "'");
            return defaultValue;
        }
        return value;
    }

    void SetString(const std::string& key, const std::string& value) override {
        lastWriteOk = gloopolis_storage_write(key.c_str(), reinterpret_cast<const unsigned char*>(value.data()),
                                              static_cast<int>(value.size())) == 1;
        if (!lastWriteOk) engine::Debug::LogError("local storage: cannot write key '" + key + "' (storage full or refused)");
    }

    void DeleteKey(const std::string& key) override {
        lastWriteOk = gloopolis_storage_remove(key.c_str()) == 1;
        if (!lastWriteOk) engine::Debug::LogError("local storage: cannot delete key '" + key + "'");
    }

    void DeleteAll() override {
        lastWriteOk = gloopolis_storage_clear() == 1;
        if (!lastWriteOk) engine::Debug::LogError("local storage: cannot delete the saved keys");
    }

    bool LastWriteOk() const override { return lastWriteOk; }

private:
    // Outcome of the latest set, delete or clear; reads leave it alone.
    bool lastWriteOk = true;
};

}  // namespace

namespace engine::backend {

std::unique_ptr<KeyValueStore> OpenBrowserStore() {
    if (gloopolis_storage_probe() != 1) return nullptr;
    return std::make_unique<BrowserStore>();
}

}  // namespace engine::backend
#endif
