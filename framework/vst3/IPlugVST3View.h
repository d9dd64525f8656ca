#pragma once

#include "FObject.h"
#include "VST3Linux.h"
#include "VST3View.h"

namespace iplug
{
class IPlugVST3;

namespace igraphics
{
class IGraphicsWin;
}

/** The editor's VST3 view on Linux: an X11 child of the host's window showing the plug-in's graphics. The host's
 *  run loop (from the plug frame) drives the X connection, the redraw timer and the plug-in's idle timer while
 *  the view is attached. The view holds a reference on the plug-in, so the plug-in outlives it.
 *  User-interface thread only. */
class IPlugVST3View final : public Steinberg::FObject,
                            public Steinberg::IPlugView,
                            public Steinberg::IPlugViewContentScaleSupport
{
public:
  explicit IPlugVST3View(IPlugVST3& plug);
  ~IPlugVST3View() override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return FObject::release(); }

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API canResize() override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  /** The graphics asked for a new window size (device pixels): passed to the host's frame. */
  bool RequestResize(int width, int height);

  /** The view of a plug-in that is attached, or null. */
  static IPlugVST3View* AttachedViewOf(const IPlugVST3* plug);

private:
  class RunLoopHandler;

  igraphics::IGraphicsWin* Graphics() const;
  Steinberg::ViewRect CurrentRect() const;
  void Detach();

  IPlugVST3& mPlug;
  Steinberg::IPlugFrame* mFrame = nullptr;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  RunLoopHandler* mEvents = nullptr;
  RunLoopHandler* mRedrawTimer = nullptr;
  RunLoopHandler* mIdleTimer = nullptr;
  float mContentScale = 1.f;
  bool mAttached = false;
  bool mInHostResize = false;
};

} // namespace iplug
