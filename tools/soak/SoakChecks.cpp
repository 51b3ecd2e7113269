/*
 * Judges a headless battle while it plays and its stored profile afterwards. The first frame that
 * has a round binds the checker to it, which subscribes handlers to the round, its slimes and its
 * foods. Those handlers run between checks and only write into a shared record; the next frame's
 * check empties that record into the violations, beside the checks that read the live state
 * directly. The first check that finds the round ended freezes the outcome and the statistics. The
 * closing call then judges how often the round ended, and the profile comparison uses the frozen
 * outcome to work out what each counter should have become.
 */
#include "tools/soak/SoakChecks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/core/Core.h"
#include "engine/navigation/NavMesh.h"
#include "game/ai/AIEnemy.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"
#include "game/battle/EatAllRound.h"
#include "game/city/Food.h"
#include "game/city/FoodSlime.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/SlimeKeeper.h"
#include "game/battle/SlimeSorting.h"
#include "game/city/FoodCourt.h"

namespace soak {

namespace {

constexpr size_t kMessagesPerKind = 5;

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Str(const engine::Vector3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return text;
}

std::string At(uint64_t frame) { return "frame " + std::to_string(frame) + ": "; }

}  // namespace

void Violations::Add(const std::string& kind, const std::string& message) {
    // The post-increment compares the count before this violation, so a kind stores its messages 1
    // to 5, and the sixth compares 5 < 5 and is only counted. A new kind starts at 0 because the
    // map's operator[] creates it so.
    if (counts[kind]++ < kMessagesPerKind) messages.push_back(kind + ": " + message);
}

uint64_t Violations::Total() const {
    uint64_t n = 0;
    // Sums the counts rather than the stored messages, because the messages stop at the cap.
    for (const auto& [kind, count] : counts) n += count;
    return n;
}

// What the event handlers leave for CheckRules. The handlers capture it by shared_ptr instead of
// capturing the checker, so an event raised after the checker is gone still writes to live memory.
struct BattleChecker::Heard {
    std::vector<std::string> broken;  // "kind: message"
    bool roundEnded = false;
    bool botAteBig = false;
    uint64_t frame = 0;  // the frame being played (the last one checked, plus one)
    // Frame of the latest death and rebirth by slime. The pointers serve as keys and are not
    // dereferenced through these maps.
    std::map<const Zelvo::Avatar::Slime*, uint64_t> diedAt, rebornAt;
    void Break(const std::string& kind, const std::string& message) {
        // The tab separates kind from message, and CheckRules cuts at the first one, so a kind
        // must not contain a tab. At most 64 lines wait for one drain; further ones are dropped
        // uncounted.
        if (broken.size() < 64) broken.push_back(kind + "\t" + message);
    }
};

// The counter and the record exist before any round is bound, so RoundEnds() and Finish() can
// dereference the counter even when Frame() never saw a round.
BattleChecker::BattleChecker(Violations& o, Settings s)
    : out(o), settings(s), ends(std::make_shared<int>(0)), heard(std::make_shared<Heard>()) {}
BattleChecker::~BattleChecker() = default;

void BattleChecker::Bind(GameRound& round) {
    // Set once per round object: Frame() compares against it and binds again only when another
    // round appears. The end counter is not reset here, so a second round's end would add to the
    // first's.
    bound = &round;
    // Raised once per round end; the handler lives as long as the round's event.
    std::shared_ptr<int> counter = ends;
    round.RoundEnded.Add(&round, [counter] { ++*counter; });
    boards = engine::FindObjectsOfType<SlimeSorting>(true);
    if (auto* entry = engine::FindObjectOfType<EntryPointGame>()) {
        foodCourt = entry->foodCourt;
        keeper = entry->slimeKeeper;
    }
    // Without a keeper the end-of-round statistics are never gathered, as CheckRules returns
    // early; the round-end, object and food checks still run.
    if (!keeper) out.Add("setup", "the battle has no slime keeper");
    WatchEating();
}

// Subscribes to the slimes and foods that exist at binding time. The handlers get the record as a
// copied shared_ptr and never touch the checker itself.
void BattleChecker::WatchEating() {
    if (!keeper) return;
    std::shared_ptr<Heard> h = heard;
    // Every swallow of a slime: the eater alive and of a strictly higher level.
    for (Zelvo::Avatar::Slime* victim : keeper->All()) {
        // The food side of a slime, whose Eaten event tells that the slime was swallowed. A slime
        // without one is skipped for the rest of this loop.
        FoodSlime* face = victim->SlimeAsFood;
        if (!face) continue;
        // The three eater rules form one chain, so a swallow breaks at most one of them: no eater,
        // a dead eater, or a level that is not higher. Level 6 eating level 5 passes, 5 eating 5
        // is reported. The end-of-round rule is tested separately and can add a second line.
        face->Eaten.Add(face, [h, victim](Food& f) {
            Zelvo::Avatar::Slime* e = f.eater.get();
            if (!e) h->Break("swallow", "'" + victim->Nickname + "' swallowed with no eater");
            else if (e->IsDead()) h->Break("swallow", "'" + victim->Nickname + "' swallowed by the dead '" + e->Nickname + "'");
            else if (e->Level <= victim->Level)
                h->Break("swallow", "'" + victim->Nickname + "' (level " + std::to_string(victim->Level) +
                                        ") swallowed by '" + e->Nickname + "' of level " + std::to_string(e->Level));
            if (h->roundEnded) h->Break("after-end", "'" + victim->Nickname + "' swallowed after the end of the round");
        });
        // Stamps the event with the frame in progress, which CheckRules has set ahead of time. A
        // later death overwrites the earlier one, so the sensor rule works from the latest.
        victim->Died.Add(victim, [h](Zelvo::Avatar::Slime& s) { h->diedAt[&s] = h->frame; });
        victim->Resurected.Add(victim, [h](Zelvo::Avatar::Slime& s) { h->rebornAt[&s] = h->frame; });
        victim->Ate.Add(victim, [h, victim](float) {
            if (h->roundEnded) h->Break("after-end", "'" + victim->Nickname + "' ate after the end of the round");
        });
    }
    // Feeds the balance report only; a bot eating something big breaks no rule. Once set, the flag
    // stays set.
    for (Zelvo::Avatar::Slime* bot : keeper->Enemys())
        bot->FoodEaten.Add(bot, [h](FoodType t) {
            if (t == FoodType::Car || t == FoodType::Building) h->botAteBig = true;
        });
    // Every other food: never digested to the end by a dead slime.
    if (foodCourt)
        for (const engine::Ref<Food>& ref : foodCourt->foods())
            if (Food* food = ref.get())
                food->Eaten.Add(food, [h](Food& f) {
                    // A food swept up below the city was not eaten by anybody.
                    if (f.transform().position().y < -15.0f) return;
                    Zelvo::Avatar::Slime* e = f.eater.get();
                    // Unlike a swallowed slime, a food may finish without an eater, so a null
                    // eater is passed over here instead of being reported.
                    if (e && e->IsDead())
                        h->Break("dead-eater", "'" + f.gameObject().name + "' eaten by the dead '" + e->Nickname + "'");
                    if (e && h->roundEnded)
                        h->Break("after-end", "'" + f.gameObject().name + "' eaten after the end of the round");
                });
}

void BattleChecker::Frame(engine::Engine& engine, GameRound* round) {
    if (!round) return;
    if (round != bound) {
        if (bound) out.Add("round", At(engine.time.frameCount) + "the battle's round changed");
        Bind(*round);
    }
    ++frames;
    const uint64_t frame = engine.time.frameCount;
    // The count starts at 1, so with the default of 15 the costly checks run on checked frames 1,
    // 16, 31 and so on, the first one included.
    const bool heavy = frames % static_cast<uint64_t>(settings.heavyEvery) == 1;
    // The count never goes down, so a double end is reported again on every later frame; the cap
    // on messages keeps the output short while the total grows.
    if (*ends > 1) out.Add("round-ends", At(frame) + "the round ended " + std::to_string(*ends) + " times");
    // The flag and the event must agree in the same frame, in both directions: ended without an
    // event, or an event while the flag still says running.
    if (round->IsEnded() != (*ends > 0))
        out.Add("round-ends", At(frame) + "IsEnded() is " + (round->IsEnded() ? "true" : "false") + " after " +
                                  std::to_string(*ends) + " RoundEnded events");
    // The completed flag makes this a one-time capture on the first ended frame.
    // CheckProfileCounters later relies on these values to know what the profile should have
    // gained.
    if (round->IsEnded() && !outcome.completed) {
        outcome.completed = true;
        if (Zelvo::Avatar::Slime* player = round->player) {
            outcome.place = player->Place;
            outcome.earnedCurrency = player->EarnedCurrency;
        }
        outcome.wasDead = round->wasDead;
    }
    if (keeper && round->IsStarted()) CheckBoards(frame);
    if (keeper) CheckSlimes(frame, heavy);
    if (heavy) CheckObjects(engine, frame);
    CheckFood(frame);
    // Comes last, because it moves the record's frame number on to the next frame.
    CheckRules(frame);
}

void BattleChecker::CheckRules(uint64_t frame) {
    for (const std::string& line : heard->broken) {
        const size_t tab = line.find('\t');
        out.Add(line.substr(0, tab), At(frame) + line.substr(tab + 1));
    }
    // The drain happens before the null test below, so lines heard from the foods or slimes are
    // not left to pile up whatever that test decides.
    heard->broken.clear();
    heard->frame = frame + 1;
    if (!keeper || !bound) return;
    // The bots' eyes see only the living (a slime eaten late in a frame is dropped on the next).
    for (Zelvo::Avatar::Slime* bot : keeper->Enemys()) {
        auto* ai = bot->GetAvatarComponent<Zelvo::Avatar::AI::AIEnemy>();
        // A bot reborn this frame has not looked yet: its lists are from before its death.
        if (!ai || !ai->sensor || bot->IsDead() || (heard->rebornAt.count(bot) && heard->rebornAt[bot] + 1 >= frame))
            continue;
        for (const auto* list : {&ai->sensor->dangerousSlimes(), &ai->sensor->weakSlimes()})
            for (Zelvo::Avatar::Slime* s : *list)
                if (s->IsDead() && heard->diedAt.count(s) && heard->diedAt[s] + 1 < frame)
                    out.Add("sensor", At(frame) + "'" + bot->Nickname + "' fears or hunts the dead '" + s->Nickname + "' (eaten in frame " + std::to_string(heard->diedAt[s]) + ")");
    }
    // Eat All shares when the 120 s of the round are up.
    if (foodCourt && bound->timeCounter && stats.shareAt120 < 0 &&
        (bound->timeCounter->CurTime() >= 120.0f - 1e-3f || bound->IsEnded())) {
        stats.shareAt120 = foodCourt->EatProgress();
        stats.allEatenBy120 = foodCourt->IsAllEaten();
    }
    if (bound->IsEnded() && !endSeen) EndOfRound(frame);
}

// Runs once per checker, guarded by endSeen. It uses the round and the keeper without testing
// them, since its caller has already returned if either is null.
void BattleChecker::EndOfRound(uint64_t frame) {
    endSeen = true;
    // Set after this frame's events were drained, so a swallow in the ending frame itself is not
    // blamed; only events raised from now on are.
    heard->roundEnded = true;
    stats.ended = true;
    stats.won = bound->Won();
    stats.reason = bound->Reason();
    if (Zelvo::Avatar::Slime* player = bound->player) {
        stats.playerPlace = player->Place;
        stats.playerLevel = player->Level;
    }
    for (Zelvo::Avatar::Slime* s : keeper->All()) {
        if (!s->IsDead()) ++stats.aliveAtEnd;
        if (s->Move && s->Move->NormalizeSpeed != 0)
            out.Add("after-end", At(frame) + "'" + s->Nickname + "' still moves after the end of the round");
    }
    for (Zelvo::Avatar::Slime* bot : keeper->Enemys()) stats.botLevels.push_back(bot->Level);
    stats.botAteBig = heard->botAteBig;
    // Food never leaves the field uncounted: whatever fell off the city is swept up as eaten.
    if (foodCourt)
        for (const engine::Ref<Food>& ref : foodCourt->foods()) {
            Food* food = ref.get();
            if (food && food->Active() && food->transform().position().y < -40.0f)
                out.Add("lost-food", At(frame) + "'" + food->gameObject().name + "' fell off the city and was never counted");
        }
    if (engine::Time::timeScale() != 1)
        out.Add("offer-open", At(frame) + "the round ended with the battle paused (time scale " +
                                  std::to_string(engine::Time::timeScale()) + ")");
    if (auto* eatAll = dynamic_cast<EatAllRound*>(bound); eatAll && foodCourt) {
        stats.allEaten = foodCourt->IsAllEaten();
        // Winning and having eaten the whole city must go together, so both a win with leftovers
        // and a loss with nothing left are reported.
        if (stats.won != stats.allEaten)
            out.Add("eatall-win", At(frame) + std::string(stats.won ? "won with " : "lost with ") +
                                      std::to_string(foodCourt->EatenCount()) + " of " +
                                      std::to_string(foodCourt->foods().size()) + " foods eaten");
        if (stats.won && stats.playerPlace != 0)
            out.Add("eatall-win", At(frame) + "won in place " + std::to_string(stats.playerPlace));
        // A player who ate nothing belongs in the last tier, the highest index. With nine
        // thresholds that is place 8.
        if (!stats.won && bound->player && bound->player->EatenPoint <= 0 &&
            stats.playerPlace != static_cast<int>(eatAll->eatCounter->PercentPerPlace().size()) - 1)
            out.Add("eatall-win", At(frame) + "nothing eaten, yet place " + std::to_string(stats.playerPlace));
    }
}

// Expects each board to hold the keeper's slimes exactly once. Size alone would miss a swap: for
// slimes A, B, C a board of A, A, B has the right size, but A is found twice and C zero times.
void BattleChecker::CheckBoards(uint64_t frame) {
    const std::vector<Zelvo::Avatar::Slime*>& all = keeper->All();
    const SlimeSorting* main = bound->Board();
    for (SlimeSorting* board : boards) {
        const std::vector<Zelvo::Avatar::Slime*>& b = board->slimes;
        if (b.size() != all.size())
            out.Add("board", At(frame) + board->gameObject().name + " holds " + std::to_string(b.size()) + " of " +
                                 std::to_string(all.size()) + " slimes");
        for (Zelvo::Avatar::Slime* s : all) {
            const auto n = std::count(b.begin(), b.end(), s);
            if (n != 1)
                out.Add("board", At(frame) + board->gameObject().name + " holds '" + s->Nickname + "' " +
                                     std::to_string(n) + " times");
        }
        // Place is one value on the slime, not one per board, so its range is tested only against
        // the round's own board.
        if (board != main) continue;
        // Eat-all places are medals by the share eaten, one per threshold; the others rank the board.
        const auto* medals = dynamic_cast<const EatCounter*>(board);
        const int places = medals ? static_cast<int>(medals->PercentPerPlace().size()) : static_cast<int>(b.size());
        for (Zelvo::Avatar::Slime* s : b)
            if (s->Place < 0 || s->Place >= places)
                out.Add("place", At(frame) + "'" + s->Nickname + "' has place " + std::to_string(s->Place) + " of " +
                                     std::to_string(places));
    }
}

void BattleChecker::CheckSlimes(uint64_t frame, bool heavy) {
    for (Zelvo::Avatar::Slime* s : keeper->All()) {
        const engine::Vector3 p = s->transform().position();
        if (!Finite(p)) out.Add("nan", At(frame) + "slime '" + s->Nickname + "' at " + Str(p));
        if (!std::isfinite(s->EatenPoint) || s->EatenPoint < 0)
            out.Add("nan", At(frame) + "slime '" + s->Nickname + "' has " + std::to_string(s->EatenPoint) + " points");
        if (s->Level < 1) out.Add("level", At(frame) + "slime '" + s->Nickname + "' at level " + std::to_string(s->Level));
        // The mesh query is kept for heavy frames and for living, active slimes. A non-finite
        // position was already reported above and would mean nothing to the query.
        if (!heavy || s->IsDead() || !s->gameObject().activeInHierarchy() || !Finite(p)) continue;
        engine::NavMeshHit hit;
        if (!engine::NavMesh::SamplePosition(p, hit, settings.meshTolerance))
            out.Add("off-mesh", At(frame) + "slime '" + s->Nickname + "' at " + Str(p) + " is farther than " +
                                    std::to_string(settings.meshTolerance) + " from the walkable mesh");
    }
}

void BattleChecker::CheckObjects(engine::Engine& engine, uint64_t frame) {
    engine.ForEachObject([&](engine::GameObject& o) {
        const engine::Vector3 p = o.transform().position();
        if (!Finite(p)) out.Add("nan", At(frame) + "object '" + o.name + "' at " + Str(p));
    });
}

void BattleChecker::CheckFood(uint64_t frame) {
    if (!foodCourt) return;
    const float eaten = foodCourt->EatenPoint(), all = foodCourt->AllPoint();
    // The slack is relative plus absolute to allow for float summing: for a city of 10000 points
    // the limit is about 10000.1, and the fixed part still leaves room when the city's total is 0.
    if (!std::isfinite(eaten) || eaten < 0 || eaten > all * (1 + 1e-5f) + 1e-3f)
        out.Add("eaten", At(frame) + "eaten points " + std::to_string(eaten) + " of the city's " + std::to_string(all));
}

void BattleChecker::Finish(bool stopped) {
    if (!bound) {
        out.Add("round", "the battle never had a round");
        return;
    }
    // Frame() reports surplus ends as they happen; this also catches a full run whose round never
    // ended.
    if (!stopped && *ends != 1) out.Add("round-ends", "the round ended " + std::to_string(*ends) + " times");

    if (stopped && *ends != 0) out.Add("round-ends", "a stopped run's round ended " + std::to_string(*ends) + " times");
}

void CheckProfileCounters(const PlayerData& before, const PlayerData& after, const RoundOutcome& r, Violations& out,
                          const std::string& battle) {
    // Reports a counter only when it differs from the wanted value. The old value appears in the
    // message and takes no part in the test.
    auto expect = [&](const char* name, long long was, long long now, long long want) {
        if (now != want)
            out.Add("profile", battle + ": " + name + " went from " + std::to_string(was) + " to " + std::to_string(now) +
                                   ", expected " + std::to_string(want));
    };
    if (!r.completed) {
        // A run stopped by its time cap: the round may have started (one game played), no more.
        if (after.gamesPlayed != before.gamesPlayed && after.gamesPlayed != before.gamesPlayed + 1)
            expect("gamesPlayed", before.gamesPlayed, after.gamesPlayed, before.gamesPlayed + 1);
        expect("playLevelCount", before.playLevelCount, after.playLevelCount, before.playLevelCount);
        expect("passedLevel", before.passedLevel, after.passedLevel, before.passedLevel);
        expect("currency", before.currency, after.currency, before.currency);
        return;
    }
    expect("gamesPlayed", before.gamesPlayed, after.gamesPlayed, before.gamesPlayed + 1);
    expect("playLevelCount", before.playLevelCount, after.playLevelCount, before.playLevelCount + 1);
    expect("passedLevel", before.passedLevel, after.passedLevel, before.passedLevel + (r.wasDead ? 0 : 1));
    expect("firstPlace", before.firstPlace, after.firstPlace, before.firstPlace + (r.place == 0 ? 1 : 0));
    expect("firstSecondThirdPlace", before.firstSecondThirdPlace, after.firstSecondThirdPlace,
           before.firstSecondThirdPlace + (r.place <= 2 ? 1 : 0));
    // The purse saturates instead of wrapping: 2147483640 plus 100 is expected to read 2147483647.
    // Widening before the addition keeps the sum itself from overflowing.
    const long long currency = std::min<long long>(INT32_MAX, static_cast<long long>(before.currency) + r.earnedCurrency);
    expect("currency", before.currency, after.currency, currency);
    // Written as a negated >= because any comparison with NaN is false: a NaN on either side is
    // reported, where a plain < would let it through.
    if (!(after.gameplayTime >= before.gameplayTime) || !std::isfinite(after.gameplayTime) ||
        !std::isfinite(after.distance) || after.distance < before.distance)
        out.Add("profile", battle + ": gameplayTime or distance went down or is not a number");
}

}  // namespace soak
