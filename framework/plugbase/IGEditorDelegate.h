#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "IByteChunk.h"
#include "IEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
class IGraphics;

/** The editor delegate of a bitmap editor: the two functions that build the editor, the open graphics object
 *  (owned here while the editor is open) and the editor size remembered between openings and in saved state. */
class IGEditorDelegate : public IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  using LayoutFunc = std::function<void(IGraphics* pGraphics)>;

  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  /** The open editor's graphics object, or null (user-interface thread). */
  IGraphics* GetUI() const { return mGraphics; }

  /** User-interface thread: makes the graphics (mMakeGraphicsFunc), applies the remembered size when width,
   *  height and scale are all non-zero, opens the window in `pParent` (null: offscreen), lays the controls out
   *  (mLayoutFunc) and sends every parameter to them. Returns the platform window, null offscreen. */
  void* OpenWindow(void* pParent);
  /** User-interface thread: remembers the size and deletes the graphics and its controls. */
  void CloseWindow();

  /** Moves the controls bound to a parameter; a plain value is normalised through the parameter first. From a
   *  thread other than the user-interface thread (never the audio thread) the move waits for the next redraw. */
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  /** Appends int32 width, int32 height, float32 scale: the open editor's, else the remembered ones. */
  bool SerializeEditorState(IByteChunk& chunk) const;
  /** Reads the same 12 bytes; resizes an open editor or remembers them. Returns the next position or -1. */
  int UnserializeEditorState(const IByteChunk& chunk, int startPos);

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

  int rememberedWidth = 0;
  int rememberedHeight = 0;
  float rememberedScale = 0.f;

protected:
  /** Deletes the open graphics object after remembering its size. */
  void CloseGraphics();

  IGraphics* mGraphics = nullptr;

private:
  bool OnUIThread() const { return std::this_thread::get_id() == mUIThread.load(); }

  // State may be saved or loaded on a host thread other than the user-interface thread while the editor is
  // open: this lock keeps the graphics object alive and the remembered values whole for such a reader; a
  // resize from there is posted to the graphics and done on the user-interface thread's next redraw.
  mutable std::recursive_mutex mEditorMutex;
  std::atomic<std::thread::id> mUIThread{std::this_thread::get_id()};
};

} // namespace igraphics
} // namespace iplug
