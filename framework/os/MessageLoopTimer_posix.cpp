/*
 * Keeps the timer inert: the callback and interval are discarded, Running is always false, and
 * HoldCallback only locks a mutex no callback ever takes.
 */
#include "MessageLoopTimer.h"

namespace iplug
{
struct MessageLoopTimer::Link
{
  std::recursive_mutex mutex;
};

MessageLoopTimer::MessageLoopTimer(Func, int) : mLink(std::make_shared<Link>()) {}

bool MessageLoopTimer::Running() const { return false; }

void MessageLoopTimer::Stop() {}

std::unique_lock<std::recursive_mutex> MessageLoopTimer::HoldCallback()
{
  return std::unique_lock<std::recursive_mutex>(mLink->mutex);
}

} // namespace iplug
