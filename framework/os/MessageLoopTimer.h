#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace iplug
{
/** A periodic callback on the thread that creates it, run by that thread's message loop: on Windows the timer of
 *  a message-only window, so the callback comes on a host's user-interface thread whenever the host created the
 *  object there, as Windows hosts do. Elsewhere a library has no message loop to join (a host offers its own
 *  run loop through the plug-in interface instead): the timer never runs and Running() is false. */
class MessageLoopTimer
{
public:
  /** nowMs: the message loop's clock (Windows: GetTickCount64), the one the editor window's timer uses too. */
  using Func = std::function<void(double nowMs)>;

  /** On the thread whose message loop is to run `func` every `intervalMs` milliseconds. */
  MessageLoopTimer(Func func, int intervalMs);
  ~MessageLoopTimer() { Stop(); }
  MessageLoopTimer(const MessageLoopTimer&) = delete;
  MessageLoopTimer& operator=(const MessageLoopTimer&) = delete;

  bool Running() const;

  /** Any thread, also from inside the callback: after it returns the callback is not called again. A call under
   *  way on the timer's thread is waited for; the window goes with the creating thread's next message. */
  void Stop();

  /** Holds off the callback while the lock lives (recursive: the callback's own thread may take it again). */
  std::unique_lock<std::recursive_mutex> HoldCallback();

  struct Link;

private:
  std::shared_ptr<Link> mLink;
};

} // namespace iplug
