#pragma once
// Ordered multicast events. Handlers run in the order they were added. A raise walks the
// handler list as it stood when the raise began: handlers added during it run from the next
// raise on, handlers removed during it still run in this one. Removal is by identity (object +
// member function, or the token that Add returned for a callable). A handler whose target
// object was destroyed is skipped. Raising allocates nothing.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SmallPool.h"

namespace engine {

using EventToken = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // A callable with no identity but its token.
    EventToken Add(Handler handler) { return Insert(nullptr, {}, std::move(handler)); }

    // A callable tied to a target: skipped once the target is destroyed.
    EventToken Add(const Object* target, Handler handler) { return Insert(target, {}, std::move(handler)); }

    // A member function: identity is (object, function).
    template <class T, class R, class... P>
    EventToken Add(T* target, R (T::*method)(P...)) {
        Key key = MakeKey(target, method);
        const Object* life = AsObject(target);
        return Insert(life, key, [target, method](Args... args) { (target->*method)(args...); });
    }

    template <class T, class R, class... P>
    bool Remove(T* target, R (T::*method)(P...)) {
        return RemoveWhere([&](const Entry& e) { return e.hasKey && e.key == MakeKey(target, method); });
    }

    bool Remove(EventToken token) {
        return RemoveWhere([&](const Entry& e) { return e.token == token; });
    }

    void Clear() {
        ++version;
        for (auto& e : entries)
            if (e->removedAt == kNever) e->removedAt = version;
        Compact();
    }

    // Number of live handlers (those a raise started now would call, destroyed targets aside).
    size_t Count() const {
        size_t n = 0;
        for (const auto& e : entries)
            if (e->removedAt == kNever) ++n;
        return n;
    }

    void Raise(Args... args) {
        const uint64_t at = version;
        const size_t count = entries.size();
        ++depth;
        struct DepthGuard {
            Event* self;
            ~DepthGuard() {
                if (--self->depth == 0) self->Compact();
            }
        } guard{this};
        for (size_t i = 0; i < count; ++i) {
            // Entries are heap-held so a handler stays put while the list grows under it.
            Entry& e = *entries[i];
            if (e.addedAt > at || e.removedAt <= at) continue;
            if (e.life && !e.life->alive) continue;
            e.handler(args...);
        }
    }

    void operator()(Args... args) { Raise(args...); }

private:
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    using Key = std::array<unsigned char, 24>;

    struct Entry {
        Handler handler;
        std::shared_ptr<LifeToken> life;
        Key key{};
        bool hasKey = false;
        EventToken token = 0;
        uint64_t addedAt = 0;
        uint64_t removedAt = kNever;

        // Subscriptions made and dropped during play reuse recycled blocks.
        static void* operator new(std::size_t size) { return pool::Allocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept { pool::Free(p, size); }
    };

    template <class T>
    static const Object* AsObject(T* target) {
        if constexpr (std::is_base_of_v<Object, T>) return target;
        else return nullptr;
    }

    template <class T, class M>
    static Key MakeKey(T* target, M method) {
        static_assert(sizeof(M) + sizeof(void*) <= sizeof(Key), "member pointer too large");
        Key key{};
        const void* p = target;
        std::memcpy(key.data(), &p, sizeof(p));
        std::memcpy(key.data() + sizeof(p), &method, sizeof(M));
        return key;
    }

    EventToken Insert(const Object* target, Key key, Handler handler) {
        auto e = std::make_unique<Entry>();
        e->handler = std::move(handler);
        if (target) e->life = target->Life();
        e->key = key;
        e->hasKey = key != Key{};
        e->token = ++nextToken;
        e->addedAt = ++version;
        if (depth == 0) Compact();
        entries.push_back(std::move(e));
        return entries.back()->token;
    }

    // Like multicast delegates elsewhere, removal takes the most recently added match.
    template <class Pred>
    bool RemoveWhere(Pred pred) {
        for (size_t i = entries.size(); i-- > 0;) {
            Entry& e = *entries[i];
            if (e.removedAt == kNever && pred(e)) {
                e.removedAt = ++version;
                if (depth == 0) Compact();
                return true;
            }
        }
        return false;
    }

    void Compact() {
        if (depth != 0) return;
        std::erase_if(entries, [](const std::unique_ptr<Entry>& e) {
            return e->removedAt != kNever || (e->life && !e->life->alive);
        });
    }

    std::vector<std::unique_ptr<Entry>> entries;
    uint64_t version = 0;
    uint64_t nextToken = 0;
    int depth = 0;
};

}  // namespace engine
