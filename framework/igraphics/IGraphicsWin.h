#pragma once

#include <cstdint>
#include <memory>

#include "IGraphics.h"

namespace iplug
{
namespace igraphics
{
/** The editor's graphics object with its platform window. The name is the one the editor is built with on
 *  every platform; on Linux the window is an X11 child of the host's window (or none: offscreen). The
 *  platform's run loop drives it: it watches GetConnectionFd() and calls ProcessEvents() when it is readable,
 *  and calls OnRedrawTimer() every 1000 / FPS milliseconds. User-interface thread only. */
class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~IGraphicsWin() override;

  /** The module whose resources hold the bitmaps and fonts. On Linux they are compiled into the module and
   *  found without it; the handle is kept for the platform's own use. */
  void SetWinModuleHandle(void* pModule) { mModule = pModule; }
  void* GetWinModuleHandle() const { return mModule; }

  /** pParent: the host's X11 window ID (as a pointer-sized integer); null renders offscreen. Returns the new
   *  window's ID, or null offscreen and when no X display can be opened. */
  void* OpenWindow(void* pParent) override;
  void CloseWindow() override;
  bool PlatformSupportsMultiTouch() const override { return false; }

  /** The X connection's file descriptor, -1 without a window. */
  int GetConnectionFd() const;
  /** Handles every pending X event. */
  void ProcessEvents();
  /** Redraws what changed and shows it: at most once per call, so the caller's period caps the frame rate. */
  void OnRedrawTimer();
  /** The redraw period for the frame rate: 1000 / FPS milliseconds (FPS 0 counts as 60). */
  int RedrawIntervalMs() const { return 1000 / (FPS() > 0 ? FPS() : 60); }

  /** What an XEmbed embedder has told the open window (Linux): its own window, the protocol version in use,
   *  whether the embedder's top-level window is active and whether the editor has the logical focus. A host that
   *  does not speak XEmbed leaves it as it was at the opening. */
  struct EmbedderState
  {
    uintptr_t embedder = 0;
    long version = -1;
    bool active = false;
    bool focused = false;
  };
  EmbedderState GetEmbedderState() const { return mEmbedder; }

protected:
  void PlatformResize() override;

private:
  void OnXEmbedMessage(long message, long data1, long data2);

  struct Platform;
  std::unique_ptr<Platform> mPlatform;
  void* mModule = nullptr;
  EmbedderState mEmbedder;
};

} // namespace igraphics
} // namespace iplug
