#pragma once
// Persistent key-value store of texts: the interface, an in-memory store for tests and the
// static facade the game talks to (`Prefs`).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace engine {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual bool HasKey(const std::string& key) const = 0;
    // The stored text, or defaultValue when the key is absent or cannot be read.
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;

    // False when the most recent SetString/DeleteKey/DeleteAll did not reach the store (the
    // reason was logged as an error). Stores that cannot fail keep the default.
    virtual bool LastWriteOk() const { return true; }
    // Why the most recent write failed (the store's own words); empty after a write that worked.
    virtual std::string LastWriteError() const { return {}; }
};

// Keeps everything in memory; nothing survives the process. For tests and as a fallback.
class MemoryStore final : public KeyValueStore {
public:
    bool HasKey(const std::string& key) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

private:
    std::map<std::string, std::string> values;
};

// Opens (creating if needed) the SQLite database `file` as a key-value store. Throws
// std::runtime_error naming the file and the reason when it cannot be opened for writing
// (folder missing or unwritable, file read-only, file is not a database, ...).
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::filesystem::path& file);

// Process-wide access to the one store. The app installs the SQLite store at start-up; tests
// install a MemoryStore. Without one, first use creates a MemoryStore and warns once.
class Prefs {
public:
    static void SetStore(std::unique_ptr<KeyValueStore> store);  // nullptr drops the current one
    static KeyValueStore& Store();

    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static std::string GetString(const std::string& key, const std::string& defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool LastWriteOk() { return Store().LastWriteOk(); }
    static std::string LastWriteError() { return Store().LastWriteError(); }
};

}  // namespace engine
