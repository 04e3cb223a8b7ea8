// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/costs.h"
#include "platform/machine_impl.h"

namespace vex::platform {

namespace {
constexpr GameTime kNever = std::numeric_limits<GameTime>::max();

// First time at or after `target` that a run of polls of `cost` each, starting now, reaches.
GameTime alignUp(GameTime now, GameTime target, GameTime cost) {
    if (target <= now) return now;
    if (cost <= 0) return target;
    GameTime steps = (target - now + cost - 1) / cost;
    return now + steps * cost;
}
}  // namespace

Machine::Machine(Font textFont8x16, Font graphicsFont8x8) {
    impl_->textFont = std::move(textFont8x16);
    impl_->graphicsFont = std::move(graphicsFont8x8);
    impl_->setBiosWord(kBufferHead, kBufferStart);
    impl_->setBiosWord(kBufferTail, kBufferStart);
}

Machine::~Machine() = default;

void Machine::attachHost(Host* host) {
    impl_->host = host;
}

void Machine::setIdleSkipping(bool on) {
    impl_->idleSkipping = on;
}

bool Machine::timerArmed() const {
    return impl_->timerArmed;
}

// ---- operation boundaries ----

void MachineState::finish(GameTime cost) {
    now += cost;
    idleRun = 0;
    pictureWhole = false;
    waitingForInputOnly = false;
    boundary();
}

void MachineState::finishPoll(GameTime cost, bool idle, PollKind kind) {
    now += cost;
    pictureWhole = true;
    if (kind != PollKind::Clock && !idle) ++inputNoticed;
    if (!idle) {
        idleRun = 0;
        waitingForInputOnly = false;
    } else {
        if (idlePeriod > 0) {
            const int before =
                (idleNext - idlePeriod + kIdlePollsBeforeSkipping) % kIdlePollsBeforeSkipping;
            if (idleKinds[before] != kind || idleCosts[before] != cost) idlePeriod = 0;
        }
        idleKinds[idleNext] = kind;
        idleCosts[idleNext] = cost;
        idleNext = (idleNext + 1) % kIdlePollsBeforeSkipping;
        // Only whether the run has outgrown the ring matters, so the count stops there: a
        // wait of any length cannot overflow it.
        if (idleRun <= kIdlePollsBeforeSkipping) ++idleRun;
        if (idleRun > kIdlePollsBeforeSkipping && idleSkipping) skipIdle();
    }
    boundary();
}

void MachineState::syncHost() {
    if (!host) return;
    nextSync = (now / kSyncQuantum + 1) * kSyncQuantum;
    host->sync(self, now);
}

void MachineState::boundary() {
    serviceTypematic();
    if (host && now >= nextSync) {
        // Input due anywhere from the quantum this sync is for reaches the game here.
        syncWindowStart = nextSync;
        syncHost();
    } else if (pictureWhole && wholePictureCallWanted && host) {
        wholePictureCallWanted = false;
        host->pictureWhole(self, now);
    }
    deliverTimer();
}

void MachineState::deliverTimer() {
    if (inTimerHandler || !timerArmed || now < timerDue) return;
    // The periods that have run out by now; those that run out while the handler works are
    // delivered at a later boundary.
    GameTime due = (now - timerDue) / timerPeriod + 1;
    for (GameTime i = 0; i < due && timerArmed; ++i) {
        timerDue += timerPeriod;
        struct Guard {
            bool& flag;
            explicit Guard(bool& f) : flag(f) { flag = true; }
            ~Guard() { flag = false; }
        } guard(inTimerHandler);
        GameTime dueBefore = timerDue;
        auto handler = timerHandler;  // the handler may re-arm and replace it
        if (handler) handler();
        if (timerDue != dueBefore) break;  // re-armed: a fresh countdown
    }
}

// Jumps over whole rounds of a waiting loop's polls, up to the last round that ends before
// anything they could see changes; the loop then spins the rest of the way itself. The
// program, the timer and the host therefore meet the same moments as without the jump.
void MachineState::skipIdle() {
    waitingForInputOnly = false;
    constexpr int n = kIdlePollsBeforeSkipping;
    auto at = [&](int i) { return (idleNext + i) % n; };  // i-th of the last n polls
    int period = idlePeriod;
    for (int p = 1; p <= n / 2 && period == 0; ++p) {
        bool repeats = true;
        for (int i = 0; i + p < n && repeats; ++i)
            repeats = idleKinds[at(i)] == idleKinds[at(i + p)] &&
                      idleCosts[at(i)] == idleCosts[at(i + p)];
        if (repeats) period = p;
    }
    idlePeriod = period;
    if (period == 0) return;
    GameTime round = 0;
    bool readsClock = false;
    for (int i = n - period; i < n; ++i) {
        round += idleCosts[at(i)];
        readsClock |= idleKinds[at(i)] == PollKind::Clock;
    }
    // Input that came in during the last round may not have been looked at yet.
    if (round <= 0 || lastInputChange > now - round) return;

    waitingForInputOnly = !readsClock && !(timerArmed && !inTimerHandler) && !repeating;
    // A sync that is due comes first: skipping past it would put off the input it brings.
    if (host && now >= nextSync) return;
    GameTime until = now + kIdleStepLimit;
    if (readsClock) until = std::min(until, tickStart(observedTicks + 1));
    if (timerArmed && !inTimerHandler) until = std::min(until, timerDue);
    if (repeating) until = std::min(until, repeatDue);
    if (host) until = std::min(until, host->nextInputTime(now));
    if (until <= now) return;
    GameTime rounds = (until - now) / round;
    if (rounds <= 0) return;
    now += rounds * round;
    // Spinning would have synced at the first boundary after each quantum; carry that on.
    GameTime lastMultiple = now / kSyncQuantum * kSyncQuantum;
    GameTime previousBoundary = now - idleCosts[at(n - 1)];
    nextSync = lastMultiple > previousBoundary ? lastMultiple : lastMultiple + kSyncQuantum;
}

// Inside one operation: time passes, the host keeps syncing and keys keep arriving, but no
// timer event is delivered.
void MachineState::waitUntil(GameTime target, bool endOnKey) {
    std::uint64_t pressesBefore = systemKeyPresses;
    // What is on screen stays there for the whole wait, which ends at its time.
    pictureWhole = true;
    waitingForInputOnly = false;
    while (now < target) {
        GameTime next = std::min(target, now + kIdleStepLimit);
        if (repeating) next = std::min(next, std::max(repeatDue, now + 1));
        if (host) next = std::min(next, std::max(host->nextInputTime(now), now + 1));
        now = next;
        serviceTypematic();
        // A wait stops at the next input's own time, so input reaches the game here only if
        // it is due at this very moment.
        syncWindowStart = now;
        syncHost();
        serviceTypematic();
        if (endOnKey && keyboardMode == KeyboardMode::System && systemKeyPresses != pressesBefore)
            break;
    }
}

// ---- clock ----

std::int64_t MachineState::elapsedTicks(GameTime t) const {
    return static_cast<std::int64_t>(static_cast<__int128>(t) * 1193182 /
                                     (static_cast<__int128>(65536) * kNanosPerSecond));
}

GameTime MachineState::tickStart(std::int64_t tick) const {
    __int128 scaled = static_cast<__int128>(tick) * 65536 * kNanosPerSecond;
    return static_cast<GameTime>((scaled + 1193182 - 1) / 1193182);
}

float Machine::clock() {
    std::int64_t ticks = (impl_->startTicks + impl_->elapsedTicks(impl_->now)) % kTicksPerDay;
    float value = static_cast<float>(static_cast<double>(ticks) * kTickDuration_s);
    bool idle = value == impl_->lastClock;
    impl_->lastClock = value;
    impl_->observedTicks = impl_->elapsedTicks(impl_->now);
    impl_->finishPoll(cost::kClock, idle, PollKind::Clock);
    return value;
}

// ---- random numbers: a 24-bit linear congruential sequence, k / 2^24 ----

float Machine::random() {
    auto& s = impl_->randomState;
    s = (s * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    float value = static_cast<float>(s) / 16777216.0f;
    impl_->finish(cost::kRandom);
    return value;
}

void Machine::randomize(float seed) {
    std::uint32_t x = 0;
    std::memcpy(&x, &seed, sizeof x);  // the browser build's library has no std::bit_cast
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    impl_->randomState = x & 0xFFFFFFu;
    impl_->finish(cost::kRandomize);
}

// ---- busy loop: each iteration is its own step, so it is cut wherever something is due ----

void Machine::busyLoop(long iterations) {
    auto& m = *impl_;
    const GameTime step = cost::kBusyLoopIteration;
    long left = std::max(0L, iterations);
    m.idleRun = 0;
    m.pictureWhole = true;
    while (left > 0) {
        GameTime until = m.host ? m.nextSync : kNever;
        if (m.timerArmed && !m.inTimerHandler) until = std::min(until, m.timerDue);
        if (m.repeating) until = std::min(until, m.repeatDue);
        long count = left;
        if (until != kNever) {
            GameTime reach = alignUp(m.now, until, step);
            long needed = static_cast<long>(std::max<GameTime>(1, (reach - m.now) / step));
            count = std::min(left, needed);
        }
        m.now += count * step;
        left -= count;
        m.boundary();
    }
    if (iterations <= 0) m.boundary();
}

// ---- sleep ----

void Machine::sleep(int seconds) {
    auto& m = *impl_;
    m.now += cost::kSleep;
    if (seconds > 0) m.waitUntil(m.now + seconds * kNanosPerSecond, true);
    m.finish(0);
}

// ---- timer event ----

void Machine::armTimer(std::function<void()> handler, double period_s) {
    auto& m = *impl_;
    m.timerHandler = std::move(handler);
    m.timerPeriod = std::max<GameTime>(1, secondsToGameTime(period_s));
    m.timerArmed = true;
    // The countdown starts when arming is complete.
    m.timerDue = m.now + cost::kTimerControl + m.timerPeriod;
    m.finish(cost::kTimerControl);
}

void Machine::disarmTimer() {
    impl_->timerArmed = false;
    impl_->finish(cost::kTimerControl);
}

// ---- sound ----

void Machine::setBackgroundSound(bool on) {
    impl_->backgroundSound = on;
    impl_->finish(cost::kSoundMode);
}

void Machine::tone(int frequency_hz, float duration_ticks) {
    auto& m = *impl_;
    ToneRecord record;
    record.requested = m.now;
    record.frequency_hz = frequency_hz;
    record.duration_ticks = duration_ticks;
    record.duration = duration_ticks > 0 ? ticksToGameTime(duration_ticks) : 0;
    std::size_t n = m.tones.size();
    if (m.backgroundSound && n >= static_cast<std::size_t>(kToneQueueCapacity)) {
        const ToneRecord& oldest = m.tones[n - kToneQueueCapacity];
        m.waitUntil(oldest.start + oldest.duration, false);
    }
    GameTime lastEnd = n ? m.tones.back().start + m.tones.back().duration : 0;
    record.start = std::max(m.now, lastEnd);
    m.tones.push_back(record);
    if (!m.keepToneLog && m.tones.size() >= 2 * static_cast<std::size_t>(kToneQueueCapacity))
        m.tones.erase(m.tones.begin(), m.tones.end() - kToneQueueCapacity);
    if (m.toneListener) m.toneListener(record);
    if (m.toneWatcher) m.toneWatcher(record);
    if (!m.backgroundSound) m.waitUntil(record.start + record.duration, false);
    m.finish(cost::kTone);
}

}  // namespace vex::platform
