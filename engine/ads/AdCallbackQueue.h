#pragma once
// Timed callbacks of an ad SDK implementation: run in time order (ties in the order they were
// queued) once the real time passed to RunDue has reached them.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class AdCallbackQueue {
public:
    void At(double time, std::function<void()> action) {
        items.push_back({time, nextSequence++, std::move(action)});
    }

    // Runs everything due at `now`, including callbacks that earlier ones queue for a time
    // already reached.
    void RunDue(double now) {
        for (;;) {
            size_t best = items.size();
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].time > now + 1e-9) continue;  // steps of real time add up inexactly
                if (best == items.size() || Before(items[i], items[best])) best = i;
            }
            if (best == items.size()) return;
            std::function<void()> action = std::move(items[best].action);
            items.erase(items.begin() + static_cast<long>(best));
            action();
        }
    }

    void Clear() { items.clear(); }
    size_t Pending() const { return items.size(); }

private:
    struct Item {
        double time;
        uint64_t sequence;
        std::function<void()> action;
    };
    static bool Before(const Item& a, const Item& b) {
        return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
    }

    std::vector<Item> items;
    uint64_t nextSequence = 0;
};

}  // namespace engine
