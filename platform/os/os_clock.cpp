/*
 * Serves time and waits from either the monotonic clock or a virtual counter that moves only when
 * told to. The source is picked at each call, so a sleep on virtual time adds its milliseconds and
 * returns at once. The state is process-wide and atomic, shared by all threads.
 */
#include "platform/os/os_clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

namespace {

std::atomic<bool> virtualOn{false};
std::atomic<std::uint64_t> virtualMs{0};
std::atomic<OsWaitFn> waitHook{nullptr};

std::uint64_t RealMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace

std::uint64_t OsMilliseconds() {
    return virtualOn.load() ? virtualMs.load() : RealMilliseconds();
}

std::uint32_t OsTickCount() {
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(OsMilliseconds());
}

void OsSleep(std::uint32_t ms) {
    if (virtualOn.load()) {
        virtualMs.fetch_add(ms);
        return;
    }
    if (ms == 0) {
        sched_yield();
        return;
    }
    // Reached only for nonzero waits on the real clock; the hook replaces the sleep entirely.
    if (const OsWaitFn wait = waitHook.load(); wait != nullptr) {
        wait(ms);
        return;
    }
    timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // A signal cuts nanosleep short; sleep the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void OsSetWaitHook(OsWaitFn wait) {
    waitHook.store(wait);
}

bool OsWaitHookSet() {
    return waitHook.load() != nullptr;
}

void OsUseVirtualClock(std::uint64_t startMs) {
    // Set before the flag, so a thread that sees the virtual clock on does not read the count from
    // before this call.
    virtualMs.store(startMs);
    virtualOn.store(true);
}

void OsUseRealClock() {
    virtualOn.store(false);
}

bool OsVirtualClockOn() {
    return virtualOn.load();
}

void OsAdvanceClock(std::uint64_t ms) {
    if (virtualOn.load()) {
        virtualMs.fetch_add(ms);
    }
}
