/*
 * Turns each load or show request into a list of timed steps and replays them as SDK events. A
 * request takes the next queued answer, or a copy of the default; Play delivers the immediate
 * steps on the spot and queues the rest, and Update moves the clock and runs what is due. Deliver
 * is where a step becomes an event and where a load result changes readiness.
 */
#include "engine/ads/ScriptedAdSdk.h"

#include <algorithm>

namespace engine {

using Script = ScriptedAdSdk::ShowScript;
using CB = ScriptedAdSdk::Callback;

Script ScriptedAdSdk::Watched(double seconds) {
    // With seconds = 0 the whole list plays inside ShowRewardedAd in this order, so the reward
    // comes before hidden.
    return {{{CB::Displayed, 0}, {CB::RevenuePaid, 0}, {CB::RewardReceived, seconds}, {CB::Hidden, seconds}}};
}

Script ScriptedAdSdk::WatchedAndClicked(double seconds) {
    return {{{CB::Displayed, 0}, {CB::Clicked, 0}, {CB::RewardReceived, seconds}, {CB::Hidden, seconds}}};
}

Script ScriptedAdSdk::ClosedEarly(double seconds) { return {{{CB::Displayed, 0}, {CB::Hidden, seconds}}}; }

Script ScriptedAdSdk::DisplayFails(double delay) { return {{{CB::DisplayFailed, delay}}}; }

Script ScriptedAdSdk::NeverEnds() { return {{{CB::Displayed, 0}}}; }

Script ScriptedAdSdk::Throws() { return {{}, true}; }

Script ScriptedAdSdk::RewardAfterHidden(double seconds, double late) {
    return {{{CB::Displayed, 0}, {CB::Hidden, seconds}, {CB::RewardReceived, seconds + late}}};
}

void ScriptedAdSdk::InitializeSdk() {
    ++initCalls;
    if (initDelay < 0) return;
    // Consent is read when this runs, so a change made during the delay is what the event reports.
    auto complete = [this] {
        initialized = true;
        Initialized.Raise(AdSdkConfiguration{hasUserConsent});
    };
    if (initDelay == 0) complete();
    else queue.At(now + initDelay, complete);
}

void ScriptedAdSdk::LoadRewardedAd(const std::string& adUnitId) {
    ++loadCalls;
    requestedUnits.push_back(adUnitId);
    // A local copy: an immediate callback may make another request from its handler and alter the
    // script while Play is still iterating.
    std::vector<Answer> answer = defaultLoad;
    if (!loads.empty()) {
        answer = std::move(loads.front());
        loads.pop_front();
    }
    Play(adUnitId, answer);
}

bool ScriptedAdSdk::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = ready.find(adUnitId);
    return it != ready.end() && it->second;
}

void ScriptedAdSdk::ShowRewardedAd(const std::string& adUnitId) {
    ++showCalls;
    requestedUnits.push_back(adUnitId);
    ShowScript answer = defaultShow;
    if (!shows.empty()) {
        answer = std::move(shows.front());
        shows.pop_front();
    }
    // By now the call is counted and the script used up, but the unit keeps its readiness.
    if (answer.throws) throw std::runtime_error("scripted failure to show an ad");
    ready[adUnitId] = false;
    Play(adUnitId, answer.answers);
}

void ScriptedAdSdk::Update(double realTime) {
    now = std::max(now, realTime);
    queue.RunDue(now);
}

void ScriptedAdSdk::Play(const std::string& adUnitId, const std::vector<Answer>& answers) {
    for (const Answer& a : answers) {
        // Delays count from the last Update time: after Update(10) a delay of 2 is due at 12. The
        // queued step holds its own copy of the unit id, as the caller's string may be gone by
        // then.
        if (a.delay <= 0) Deliver(adUnitId, a.callback);
        else queue.At(now + a.delay, [this, adUnitId, cb = a.callback] { Deliver(adUnitId, cb); });
    }
}

void ScriptedAdSdk::Deliver(const std::string& adUnitId, Callback callback) {
    const AdInfo info{adUnitId, "Scripted", "scripted", 0.0};
    switch (callback) {
        case CB::Loaded:
            // Set before the event, so a handler that checks readiness already sees the new state.
            ready[adUnitId] = true;
            RewardedLoaded.Raise(adUnitId, info);
            break;
        case CB::LoadFailed:
            ready[adUnitId] = false;
            RewardedLoadFailed.Raise(adUnitId, AdErrorInfo{204, "No fill"});
            break;
        case CB::Displayed: RewardedDisplayed.Raise(adUnitId, info); break;
        case CB::DisplayFailed:
            RewardedDisplayFailed.Raise(adUnitId, AdErrorInfo{-4205, "scripted display failure"}, info);
            break;
        case CB::Clicked: RewardedClicked.Raise(adUnitId, info); break;
        case CB::Hidden: RewardedHidden.Raise(adUnitId, info); break;
        case CB::RewardReceived: RewardedRewardReceived.Raise(adUnitId, AdReward{"coins", 1}, info); break;
        case CB::RevenuePaid: RewardedRevenuePaid.Raise(adUnitId, info); break;
    }
}

}  // namespace engine
