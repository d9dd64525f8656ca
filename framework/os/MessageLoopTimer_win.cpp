#include "MessageLoopTimer.h"

#include <mutex>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "ModuleHandle.h"

namespace iplug
{
struct MessageLoopTimer::Link
{
  // Held while the callback runs; Stop takes it to clear the callback.
  std::recursive_mutex mutex;
  Func func;
  HWND window = nullptr;
  DWORD thread = 0;
};

namespace
{
constexpr wchar_t kClassName[] = L"TarveloMessageLoopTimer";
constexpr UINT_PTR kTimerId = 1;
// Only the thread that created a window may destroy it: Stop on another thread posts this instead.
constexpr UINT kDestroyMessage = WM_APP + 1;

using LinkSlot = std::shared_ptr<MessageLoopTimer::Link>;

LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

HINSTANCE ThisModule() { return static_cast<HINSTANCE>(ModuleHandleContaining(reinterpret_cast<const void*>(&WndProc))); }

// Left undestroyed on purpose: a host may stop the last timer after the module's static destructors have run.
std::mutex& ClassMutex()
{
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
int gClassUsers = 0;

bool AcquireClass()
{
  std::lock_guard<std::mutex> lock(ClassMutex());
  if (gClassUsers == 0)
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return false;
  }
  ++gClassUsers;
  return true;
}

/** After the window of the class is gone: the class must not outlive the module that holds its procedure. */
void ReleaseClass()
{
  std::lock_guard<std::mutex> lock(ClassMutex());
  if (gClassUsers > 0 && --gClassUsers == 0)
    UnregisterClassW(kClassName, ThisModule());
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto* slot = reinterpret_cast<LinkSlot*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  switch (msg)
  {
  case WM_TIMER:
    if (slot && wParam == kTimerId)
    {
      // A copy of both: the callback may stop the timer, destroying this window and clearing the function.
      const LinkSlot link = *slot;
      std::lock_guard<std::recursive_mutex> lock(link->mutex);
      if (link->func)
      {
        const MessageLoopTimer::Func func = link->func;
        func(static_cast<double>(GetTickCount64()));
      }
      return 0;
    }
    break;
  case kDestroyMessage:
    DestroyWindow(hWnd);
    ReleaseClass();
    return 0;
  case WM_NCDESTROY:
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
    delete slot;
    break;
  default:
    break;
  }
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}
} // namespace

MessageLoopTimer::MessageLoopTimer(Func func, int intervalMs) : mLink(std::make_shared<Link>())
{
  mLink->thread = GetCurrentThreadId();
  if (!AcquireClass())
    return;
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
  if (!window)
  {
    ReleaseClass();
    return;
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LinkSlot(mLink)));
  if (!SetTimer(window, kTimerId, static_cast<UINT>(intervalMs > 0 ? intervalMs : 1), nullptr))
  {
    DestroyWindow(window);
    ReleaseClass();
    return;
  }
  mLink->func = std::move(func);
  mLink->window = window;
}

bool MessageLoopTimer::Running() const
{
  std::lock_guard<std::recursive_mutex> lock(mLink->mutex);
  return mLink->window != nullptr;
}

void MessageLoopTimer::Stop()
{
  HWND window = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mLink->mutex);
    mLink->func = nullptr;
    window = mLink->window;
    mLink->window = nullptr;
  }
  if (!window)
    return;
  if (GetCurrentThreadId() == mLink->thread)
  {
    DestroyWindow(window);
    ReleaseClass();
  }
  else if (!PostMessageW(window, kDestroyMessage, 0, 0))
  {
    // The creating thread has ended, and its windows with it.
    ReleaseClass();
  }
}

std::unique_lock<std::recursive_mutex> MessageLoopTimer::HoldCallback()
{
  return std::unique_lock<std::recursive_mutex>(mLink->mutex);
}

} // namespace iplug
