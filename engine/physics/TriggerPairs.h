#pragma once
// Trigger pairs between colliders and the enter and exit events they raise. Colliders are known
// here by slot id and serial (the order in which they were enabled, which orders events and
// delivery); what stands at the ends of a pair is asked of the world through Host. No dynamics
// backend is involved, so this can be driven and checked on its own.
//
// Within a step the world reports the pairs it found overlapping (See), then ends the pairs of
// every collider that moved and was not seen again (EndUnseen), then Deliver sends exits first,
// then enters, each by the serials of their colliders. A pair whose enter is still queued when it
// ends leaves no exit; an exit goes only to the sides that heard the enter. A collider that leaves
// (Leave) takes its pairs and its queued events along and hands back the exits it owes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
struct LifeToken;

namespace physics {

class TriggerPairs {
public:
    static constexpr uint32_t kNone = 0xffffffffu;

    // One end of a pair as an exit needs it when it is delivered: the collider, and the body slot
    // it had when the pair ended (with the body's serial, so a body removed since is noticed).
    struct End {
        Collider* collider = nullptr;
        uint32_t body = kNone;
        uint64_t bodySerial = 0;
    };

    struct Event {
        bool enter;
        bool done;
        bool toA, toB;  // exits: the sides that heard the enter
        uint32_t a, b;  // a was enabled before b
        uint64_t serialA, serialB;
        uint32_t pair;  // enters: the pair, checked by serials
        End endA, endB;  // exits only
    };

    // An exit a leaving collider owes one partner. otherLife is left empty here: the world fills
    // it in from the collider before any handler runs.
    struct Exit {
        End other;
        std::shared_ptr<LifeToken> otherLife;
        uint64_t otherSerial;
        bool toSelf, toOther;
    };

    class Host {
    public:
        // The collider in slot id and its body, for the exit of a pair that ends now.
        virtual End EndOf(uint32_t id) const = 0;
        // An enter whose pair still stands. The host tells which sides heard it (Heard).
        virtual void Enter(const Event& e) = 0;
        virtual void Exit(const Event& e) = 0;

    protected:
        ~Host() = default;
    };

    TriggerPairs();
    ~TriggerPairs();
    TriggerPairs(const TriggerPairs&) = delete;
    TriggerPairs& operator=(const TriggerPairs&) = delete;

    // A collider was enabled in slot id: room for a few pairs, so steps do not allocate.
    void Track(uint32_t id);

    // m and c overlap in this step; a new pair queues its enter.
    void See(uint32_t m, uint64_t serialM, uint32_t c, uint64_t serialC, uint32_t step);
    // Ends the pairs of m that were not seen in this step, queueing exits for the sides that heard
    // the enter.
    void EndUnseen(uint32_t m, uint32_t step, const Host& host);
    // Sends the queued events; handlers may add and end pairs and make colliders leave.
    void Deliver(Host& host);
    bool Delivering() const { return delivering; }

    // The collider in slot id (with this serial) leaves: its queued events are dropped, its pairs
    // end, and the exits it owes go on the end of `out`, by the order their partners were enabled.
    void Leave(uint32_t id, uint64_t serial, const Host& host, std::vector<Exit>& out);

    // The pair still stands between the colliders of these serials.
    bool Stands(uint32_t pair, uint64_t serialA, uint64_t serialB) const;
    // Side a (or b) of the pair heard the enter, so it hears the exit.
    void Heard(uint32_t pair, bool sideB);

    size_t Count() const;
    const std::vector<uint32_t>& PairsOf(uint32_t id) const { return pairsOf[id]; }

    // Delivery to components, shared by the world's events: the colliders' objects, then their
    // bodies' objects, on both sides; every call checks that both ends are still alive.
    void DeliverEnter(const Event& e, Collider& a, Rigidbody* ra, Collider& b, Rigidbody* rb);
    static void DeliverExit(Collider& a, Rigidbody* ra, bool toA, Collider& b, Rigidbody* rb, bool toB);

private:
    struct Pair {
        uint32_t a = 0, b = 0;
        uint64_t serialA = 0, serialB = 0;
        uint32_t lastSeen = 0;
        bool alive = false;
        bool sentA = false, sentB = false;
    };
    class PairMap;

    void Drop(uint32_t index);

    std::vector<Pair> pairs;
    std::vector<uint32_t> freePairs;
    std::vector<std::vector<uint32_t>> pairsOf;  // by collider slot
    std::unique_ptr<PairMap> map;
    std::vector<Event> events;
    bool delivering = false;
};

}  // namespace physics
}  // namespace engine
