/*
 * Counts calls to sched_yield, then yields through the raw system call, since calling sched_yield
 * would recurse.
 */
#include "yield_counter.h"

#include <atomic>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> yields{0};
} // namespace

extern "C" int sched_yield() noexcept {
    yields.fetch_add(1);
    return static_cast<int>(syscall(SYS_sched_yield));
}

int YieldsSoFar() {
    return yields.load();
}
