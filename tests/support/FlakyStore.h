#pragma once
// A profile store whose writes are refused while `refuse` is set, as on a full disk; reads and
// the rest go to an in-memory store. `writes` counts every write asked for.
#include <string>

#include "engine/storage/KeyValueStore.h"

namespace testsupport {

class FlakyStore final : public engine::KeyValueStore {
public:
    bool refuse = false;
    int writes = 0;
    bool HasKey(const std::string& key) const override { return inner.HasKey(key); }
    std::string GetString(const std::string& key, const std::string& fallback) const override {
        return inner.GetString(key, fallback);
    }
    void SetString(const std::string& key, const std::string& value) override {
        ++writes;
        ok = !refuse;
        if (ok) inner.SetString(key, value);
    }
    void DeleteKey(const std::string& key) override { inner.DeleteKey(key); }
    void DeleteAll() override { inner.DeleteAll(); }
    bool LastWriteOk() const override { return ok; }
    std::string LastWriteError() const override { return ok ? "" : "database or disk is full"; }

private:
    engine::MemoryStore inner;
    bool ok = true;
};

}  // namespace testsupport
