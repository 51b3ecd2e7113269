/*
 * Keeps each overlapping pair in a recycled array slot, found by key through a hash map and by
 * collider through a list of pair indices. See adds a pair to all three and Drop takes it out
 * again, so they must change together. Both ends of a pair's life are queued as events, which
 * Deliver sorts and hands to the host one at a time. Handlers may change pairs and queue while
 * that runs, so the code works with indices, copies and life tokens and checks the serials again
 * before each enter call.
 */
#include "engine/physics/TriggerPairs.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

namespace {

// The smaller id goes in the high half, so the order of the arguments does not matter: (7, 3) and
// (3, 7) both give 0x0000000300000007.
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

// Handlers may destroy objects: every call checks that both ends are still alive and that the
// pair still stands.
template <class Valid>
void DeliverSide(GameObject& object, Collider& other, bool enter, const Valid& valid) {
    // Holding the tokens keeps the alive flags readable after a handler has destroyed the object
    // they belong to.
    std::shared_ptr<LifeToken> objectLife = object.Life();
    std::shared_ptr<LifeToken> otherLife = other.Life();
    const auto& components = object.Components();
    // The life checks come before components.size(), because the list belongs to the object. An
    // index is used since a handler may add components and move the list's storage.
    for (size_t i = 0; objectLife->alive && otherLife->alive && i < components.size() && valid(); ++i) {
        Component* c = components[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (enter) c->OnTriggerEnter(other);
        else c->OnTriggerExit(other);
    }
}

}  // namespace

// Open-addressing map from a pair key to the pair's index (linear probing, backward-shift
// deletion): no allocation once it has grown to the scene's number of pairs.
class TriggerPairs::PairMap {
public:
    // The size must stay a power of two, because the probes wrap with size - 1 as a mask.
    PairMap() : keys(64, kEmpty), values(64, 0) {}

    // Ends at a match or an empty slot; Insert keeps at least half the slots empty, so the probe
    // cannot run forever.
    uint32_t Find(uint64_t key) const {
        const size_t mask = keys.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            if (keys[i] == kEmpty) return kNone;
            if (keys[i] == key) return values[i];
        }
    }
    // Does not look for an equal key, so the caller must know it is absent; See calls Find first.
    // With 64 slots the 33rd key grows the table, as 33 * 2 > 64.
    void Insert(uint64_t key, uint32_t value) {
        if ((count + 1) * 2 > keys.size()) Grow();
        const size_t mask = keys.size() - 1;
        size_t i = Hash(key) & mask;
        while (keys[i] != kEmpty) i = (i + 1) & mask;
        keys[i] = key;
        values[i] = value;
        ++count;
    }
    void Erase(uint64_t key) {
        const size_t mask = keys.size() - 1;
        size_t i = Hash(key) & mask;
        while (keys[i] != key) {
            if (keys[i] == kEmpty) return;
            i = (i + 1) & mask;
        }
        // Emptying the slot alone would cut the probe chains that run through it, so later entries
        // are pulled back into the hole until an empty slot ends the run.
        for (size_t j = i;;) {
            j = (j + 1) & mask;
            if (keys[j] == kEmpty) break;
            size_t home = Hash(keys[j]) & mask;
            // An entry stays if its home lies after the hole, up to its own slot, going round the
            // end. With the hole at 5 and an entry at 7, home 6 stays and home 5 moves; with the
            // hole at 62 and an entry at 1, home 63 stays and home 60 moves.
            bool stays = i < j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                keys[i] = keys[j];
                values[i] = values[j];
                i = j;
            }
        }
        keys[i] = kEmpty;
        --count;
    }
    size_t Size() const { return count; }

private:
    static constexpr uint64_t kEmpty = ~0ull;  // a < b, so no real key has both halves all ones
    // The mask uses only low bits, so the shifts fold the high half, which holds one of the ids,
    // down into them.
    static size_t Hash(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }
    void Grow() {
        std::vector<uint64_t> oldKeys(keys.size() * 2, kEmpty);
        std::vector<uint32_t> oldValues(values.size() * 2, 0);
        oldKeys.swap(keys);
        oldValues.swap(values);
        // Insert counts every key again as it goes into the larger table.
        count = 0;
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i] != kEmpty) Insert(oldKeys[i], oldValues[i]);
    }
    std::vector<uint64_t> keys;
    std::vector<uint32_t> values;
    size_t count = 0;
};

// Defined here because the unique_ptr needs the complete PairMap to delete it.
TriggerPairs::TriggerPairs() : map(std::make_unique<PairMap>()) {}
TriggerPairs::~TriggerPairs() = default;

// Must run before the slot is used elsewhere, since the other methods index pairsOf without a
// bounds check.
void TriggerPairs::Track(uint32_t id) {
    if (id >= pairsOf.size()) pairsOf.resize(id + 1);
    pairsOf[id].reserve(16);
}

size_t TriggerPairs::Count() const { return map->Size(); }

// The lookup goes by slots without serials, so a slot's old pairs must be gone before another
// collider takes it. A pair already known only has its step refreshed.
void TriggerPairs::See(uint32_t m, uint64_t serialM, uint32_t c, uint64_t serialC, uint32_t step) {
    uint64_t key = PairKey(m, c);
    uint32_t index = map->Find(key);
    if (index != kNone) {
        pairs[index].lastSeen = step;
        return;
    }
    if (freePairs.empty()) {
        index = static_cast<uint32_t>(pairs.size());
        pairs.emplace_back();
        // The free list never holds more than every pair: room for that now, not mid-play.
        if (freePairs.capacity() < pairs.capacity()) freePairs.reserve(pairs.capacity());
    } else {
        index = freePairs.back();
        freePairs.pop_back();
    }
    Pair& p = pairs[index];
    // The side enabled first comes first, in the event order and in delivery.
    bool mFirst = serialM < serialC;
    p.a = mFirst ? m : c;
    p.b = mFirst ? c : m;
    p.serialA = mFirst ? serialM : serialC;
    p.serialB = mFirst ? serialC : serialM;
    p.lastSeen = step;
    p.alive = true;
    // A recycled slot still carries the flags of its previous pair.
    p.sentA = p.sentB = false;
    map->Insert(key, index);
    pairsOf[p.a].push_back(index);
    pairsOf[p.b].push_back(index);
    events.push_back({true, false, true, true, p.a, p.b, p.serialA, p.serialB, index, End{}, End{}});
}

// Call once per live pair: the erase relies on finding the index in both lists. The freed slot may
// be reused at once, which is why Stands compares serials too.
void TriggerPairs::Drop(uint32_t index) {
    Pair& p = pairs[index];
    map->Erase(PairKey(p.a, p.b));
    for (uint32_t end : {p.a, p.b}) {
        auto& list = pairsOf[end];
        list.erase(std::find(list.begin(), list.end(), index));
    }
    p.alive = false;
    freePairs.push_back(index);
}

void TriggerPairs::EndUnseen(uint32_t m, uint32_t step, const Host& host) {
    auto& list = pairsOf[m];
    // Drop erases from this same list, so going backwards shifts only entries already visited.
    for (size_t i = list.size(); i-- > 0;) {
        uint32_t index = list[i];
        const Pair& p = pairs[index];
        if (p.lastSeen == step) continue;
        Event e{false, false, p.sentA, p.sentB, p.a, p.b, p.serialA, p.serialB, kNone, host.EndOf(p.a), host.EndOf(p.b)};
        Drop(index);
        if (e.toA || e.toB) events.push_back(e);
    }
}

bool TriggerPairs::Stands(uint32_t pair, uint64_t serialA, uint64_t serialB) const {
    const Pair& p = pairs[pair];
    return p.alive && p.serialA == serialA && p.serialB == serialB;
}

void TriggerPairs::Heard(uint32_t pair, bool sideB) {
    if (sideB) pairs[pair].sentB = true;
    else pairs[pair].sentA = true;
}

void TriggerPairs::Deliver(Host& host) {
    if (events.empty()) return;
    // Exits first, then enters; each by the order in which the colliders were enabled.
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (x.enter != y.enter) return !x.enter;
        if (x.serialA != y.serialA) return x.serialA < y.serialA;
        return x.serialB < y.serialB;
    });
    delivering = true;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].done) continue;
        // Marked before the host is called, so a Leave from inside a handler passes over the event
        // being sent.
        events[i].done = true;
        // A copy, because handlers may queue events and move the vector's storage; those new
        // events are sent later in this same loop, unsorted.
        Event e = events[i];
        if (!e.enter) host.Exit(e);
        else if (Stands(e.pair, e.serialA, e.serialB)) host.Enter(e);
    }
    delivering = false;
    events.clear();
}

void TriggerPairs::Leave(uint32_t id, uint64_t serial, const Host& host, std::vector<Exit>& out) {
    // `out` may already hold exits from earlier calls; only the part added here is sorted.
    const size_t first = out.size();
    if (delivering) {
        for (Event& e : events) {
            if (e.done || (e.a != id && e.b != id)) continue;
            if ((e.a == id && e.serialA != serial) || (e.b == id && e.serialB != serial)) continue;
            e.done = true;
            if (e.enter) continue;  // its pair is dropped below, unheard
            bool self = e.a == id;
            // The pair of a queued exit is already dropped, so the partner comes from the end
            // saved in the event.
            out.push_back({self ? e.endB : e.endA, nullptr, self ? e.serialB : e.serialA, self ? e.toA : e.toB,
                           self ? e.toB : e.toA});
        }
    }
    auto& list = pairsOf[id];
    // Drop removes the index from this list, which is what brings the loop to its end.
    while (!list.empty()) {
        uint32_t index = list.back();
        const Pair& p = pairs[index];
        bool self = p.a == id;
        bool toSelf = self ? p.sentA : p.sentB, toOther = self ? p.sentB : p.sentA;
        if (toSelf || toOther) out.push_back({host.EndOf(self ? p.b : p.a), nullptr, self ? p.serialB : p.serialA, toSelf, toOther});
        Drop(index);
    }
    // Partners in the order they were enabled.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const Exit& x, const Exit& y) { return x.otherSerial < y.otherSerial; });
}

void TriggerPairs::DeliverEnter(const Event& e, Collider& a, Rigidbody* ra, Collider& b, Rigidbody* rb) {
    const uint32_t pairIndex = e.pair;
    const uint64_t sa = e.serialA, sb = e.serialB;
    // Captures the index and serials, not a Pair reference, which would dangle if a handler made
    // `pairs` grow.
    auto valid = [this, pairIndex, sa, sb] { return Stands(pairIndex, sa, sb); };
    std::shared_ptr<LifeToken> aLife = a.Life(), bLife = b.Life();
    GameObject& ga = a.gameObject();
    GameObject& gb = b.gameObject();
    // A body on the collider's own object is left out, or that object's components would be called
    // twice.
    GameObject* gra = ra && &ra->gameObject() != &ga ? &ra->gameObject() : nullptr;
    GameObject* grb = rb && &rb->gameObject() != &gb ? &rb->gameObject() : nullptr;
    std::shared_ptr<LifeToken> graLife = gra ? gra->Life() : nullptr, grbLife = grb ? grb->Life() : nullptr;
    // Set before the calls, so if a handler ends the pair midway, this side is still owed its
    // exit. Side b is marked only when its turn comes and owes none if the pair ends before that.
    Heard(pairIndex, false);
    DeliverSide(ga, b, true, valid);
    if (gra && graLife->alive && valid()) DeliverSide(*gra, b, true, valid);
    if (!valid() || !aLife->alive || !bLife->alive) return;
    Heard(pairIndex, true);
    DeliverSide(gb, a, true, valid);
    if (grb && grbLife->alive && valid()) DeliverSide(*grb, a, true, valid);
}

void TriggerPairs::DeliverExit(Collider& a, Rigidbody* ra, bool toA, Collider& b, Rigidbody* rb, bool toB) {
    // The pair has already ended, so there is no standing pair to check; only the life tokens can
    // stop the calls.
    auto always = [] { return true; };
    std::shared_ptr<LifeToken> aLife = a.Life(), bLife = b.Life();
    GameObject& ga = a.gameObject();
    GameObject* gra = ra && &ra->gameObject() != &ga ? &ra->gameObject() : nullptr;
    GameObject& gb = b.gameObject();
    GameObject* grb = rb && &rb->gameObject() != &gb ? &rb->gameObject() : nullptr;
    std::shared_ptr<LifeToken> graLife = gra ? gra->Life() : nullptr, grbLife = grb ? grb->Life() : nullptr;
    if (toA) {
        DeliverSide(ga, b, false, always);
        if (gra && graLife->alive && aLife->alive) DeliverSide(*gra, b, false, always);
    }
    if (toB && aLife->alive && bLife->alive) {
        DeliverSide(gb, a, false, always);
        if (grb && grbLife->alive && aLife->alive) DeliverSide(*grb, a, false, always);
    }
}

}  // namespace engine::physics
