#include "IPlugVST3View.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "IGraphicsWin.h"
#include "IPlugTimer.h"
#include "IPlugVST3.h"
#include "NoDestructor.h"

namespace iplug
{
using Steinberg::FIDString;
using Steinberg::kInvalidArgument;
using Steinberg::kNoInterface;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::ViewRect;
namespace lnx = Steinberg::Linux;

namespace
{
/** The attached view of each plug-in. Never destroyed: a host may detach a view from its own exit handlers, after
 *  the module's static destructors have run. Empty once no view is attached, so it then holds no heap memory. */
struct AttachedViews
{
  std::mutex mutex;
  std::map<const IPlugVST3*, IPlugVST3View*> views;
};

AttachedViews& TheAttachedViews()
{
  static NoDestructor<AttachedViews> attached;
  return *attached;
}

double NowMs()
{
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

/** A timer or file-descriptor callback registered with the host's run loop. The host may keep a reference after
 *  unregistering, so the view disconnects it before letting go. */
class IPlugVST3View::RunLoopHandler final : public Steinberg::FObject,
                                            public lnx::ITimerHandler,
                                            public lnx::IEventHandler
{
public:
  explicit RunLoopHandler(std::function<void()> func) : mFunc(std::move(func)) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, lnx::ITimerHandler::iid.data))
      *obj = static_cast<lnx::ITimerHandler*>(this);
    else if (Steinberg::FUnknownPrivate::iidEqual(iid, lnx::IEventHandler::iid.data))
      *obj = static_cast<lnx::IEventHandler*>(this);
    else if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid.data))
      *obj = static_cast<Steinberg::FObject*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return FObject::release(); }

  void PLUGIN_API onTimer() override { Run(); }
  void PLUGIN_API onFDIsSet(lnx::FileDescriptor) override { Run(); }

  void Disconnect() { mFunc = nullptr; }

private:
  void Run()
  {
    if (mFunc)
      mFunc();
  }

  std::function<void()> mFunc;
};

IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : mPlug(plug) { mPlug.addRef(); }

IPlugVST3View::~IPlugVST3View()
{
  Detach();
  setFrame(nullptr);
  mPlug.release(); // may delete the plug-in: nothing of it is touched after this
}

tresult PLUGIN_API IPlugVST3View::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IPlugView::iid.data) ||
      Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid.data))
    *obj = static_cast<Steinberg::IPlugView*>(this);
  else if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IPlugViewContentScaleSupport::iid.data))
    *obj = static_cast<Steinberg::IPlugViewContentScaleSupport*>(this);
  else
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
#if defined(_WIN32)
  const FIDString native = Steinberg::kPlatformTypeHWND;
#else
  const FIDString native = Steinberg::kPlatformTypeX11EmbedWindowID;
#endif
  return type && std::strcmp(type, native) == 0 ? kResultTrue : kResultFalse;
}

// Another view of the plug-in may be showing its graphics: only the attached view touches them.
igraphics::IGraphicsWin* IPlugVST3View::Graphics() const
{
  return mAttached ? dynamic_cast<igraphics::IGraphicsWin*>(mPlug.GetUI()) : nullptr;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type)
{
  if (!parent)
    return kInvalidArgument;
  if (isPlatformTypeSupported(type) != kResultTrue || mAttached)
    return kResultFalse;
  // A view made before another was attached: opening the window would take the graphics from the view that shows
  // them, and leave its window black.
  if (AttachedViewOf(&mPlug))
    return kResultFalse;

  igraphics::IGraphicsWin* graphics =
    mPlug.OpenWindow(parent) ? dynamic_cast<igraphics::IGraphicsWin*>(mPlug.GetUI()) : nullptr;
  if (!graphics)
  {
    mPlug.CloseWindow();
    return kResultFalse;
  }
  graphics->SetScreenScale(mContentScale);
  mAttached = true;
  {
    AttachedViews& attached = TheAttachedViews();
    std::lock_guard<std::mutex> lock(attached.mutex);
    attached.views[&mPlug] = this;
  }

  void* runLoop = nullptr;
  if (mFrame && mFrame->queryInterface(lnx::IRunLoop::iid.data, &runLoop) == kResultOk && runLoop)
  {
    mRunLoop = static_cast<lnx::IRunLoop*>(runLoop);
    mEvents = new RunLoopHandler([this] {
      if (igraphics::IGraphicsWin* g = Graphics())
        g->ProcessEvents();
    });
    mRedrawTimer = new RunLoopHandler([this] {
      if (igraphics::IGraphicsWin* g = Graphics())
        g->OnRedrawTimer();
    });
    // The plug-in's idle timer (the meter hand-over) rides on the host's loop while the editor shows.
    mIdleTimer = new RunLoopHandler([] { Timer::ServiceAll(NowMs()); });
    mRunLoop->registerEventHandler(mEvents, graphics->GetConnectionFd());
    mRunLoop->registerTimer(mRedrawTimer, static_cast<lnx::TimerInterval>(graphics->RedrawIntervalMs()));
    mRunLoop->registerTimer(mIdleTimer, static_cast<lnx::TimerInterval>(IPlugAPIBase::kIdleTimerMs));
  }
  graphics->OnRedrawTimer();
  return kResultOk;
}

void IPlugVST3View::Detach()
{
  if (mRunLoop)
  {
    mRunLoop->unregisterEventHandler(mEvents);
    mRunLoop->unregisterTimer(mRedrawTimer);
    mRunLoop->unregisterTimer(mIdleTimer);
    for (RunLoopHandler* h : {mEvents, mRedrawTimer, mIdleTimer})
    {
      h->Disconnect();
      h->release();
    }
    mEvents = mRedrawTimer = mIdleTimer = nullptr;
    mRunLoop->release();
    mRunLoop = nullptr;
  }
  if (mAttached)
  {
    {
      AttachedViews& attached = TheAttachedViews();
      std::lock_guard<std::mutex> lock(attached.mutex);
      auto it = attached.views.find(&mPlug);
      if (it != attached.views.end() && it->second == this)
        attached.views.erase(it);
    }
    mAttached = false;
    mPlug.CloseWindow();
  }
}

tresult PLUGIN_API IPlugVST3View::removed()
{
  if (!mAttached)
    return kResultFalse;
  Detach();
  return kResultOk;
}

// The editor takes no keys and ignores the wheel: the host gets them back.
tresult PLUGIN_API IPlugVST3View::onWheel(float) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3View::onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16)
{
  return kResultFalse;
}
tresult PLUGIN_API IPlugVST3View::onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16)
{
  return kResultFalse;
}

ViewRect IPlugVST3View::CurrentRect() const
{
  ViewRect r;
  if (const igraphics::IGraphics* g = mPlug.GetUI())
  {
    r.right = g->PixelWidth();
    r.bottom = g->PixelHeight();
    return r;
  }
  // Closed: the size the next opening will have.
  int w = mPlug.GetEditorWidth(), h = mPlug.GetEditorHeight();
  float scale = 1.f;
  if (mPlug.rememberedWidth != 0 && mPlug.rememberedHeight != 0 && mPlug.rememberedScale != 0.f &&
      mPlug.rememberedScale == mPlug.rememberedScale)
  {
    w = std::clamp(mPlug.rememberedWidth, mPlug.GetMinWidth(), std::max(mPlug.GetMinWidth(), mPlug.GetMaxWidth()));
    h = std::clamp(mPlug.rememberedHeight, mPlug.GetMinHeight(),
                   std::max(mPlug.GetMinHeight(), mPlug.GetMaxHeight()));
    scale = std::clamp(mPlug.rememberedScale, 0.5f, 2.f);
  }
  r.right = static_cast<Steinberg::int32>(w * scale * mContentScale);
  r.bottom = static_cast<Steinberg::int32>(h * scale * mContentScale);
  return r;
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size)
{
  if (!size)
    return kInvalidArgument;
  *size = CurrentRect();
  return kResultOk;
}

// Only the corner handle sizes the editor; a host's own size is taken as it comes, the view keeps its size.
tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize) { return newSize ? kResultOk : kInvalidArgument; }

tresult PLUGIN_API IPlugVST3View::onFocus(Steinberg::TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3View::setFrame(Steinberg::IPlugFrame* frame)
{
  if (frame)
    frame->addRef();
  if (mFrame)
    mFrame->release();
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::canResize() { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::checkSizeConstraint(ViewRect* rect)
{
  if (!rect)
    return kInvalidArgument;
  const ViewRect current = CurrentRect();
  rect->right = rect->left + current.getWidth();
  rect->bottom = rect->top + current.getHeight();
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::setContentScaleFactor(ScaleFactor factor)
{
  if (!(factor > 0.f) || factor > 16.f)
    return kInvalidArgument;
  if (factor == mContentScale)
    return kResultOk;
  mContentScale = factor;
  if (igraphics::IGraphicsWin* g = Graphics())
  {
    g->SetScreenScale(factor);
    RequestResize(g->PixelWidth(), g->PixelHeight());
  }
  return kResultOk;
}

bool IPlugVST3View::RequestResize(int width, int height)
{
  if (!mFrame || mInHostResize)
    return false;
  ViewRect r;
  r.right = width;
  r.bottom = height;
  mInHostResize = true;
  const tresult result = mFrame->resizeView(this, &r);
  mInHostResize = false;
  return result == kResultTrue;
}

IPlugVST3View* IPlugVST3View::AttachedViewOf(const IPlugVST3* plug)
{
  AttachedViews& attached = TheAttachedViews();
  std::lock_guard<std::mutex> lock(attached.mutex);
  auto it = attached.views.find(plug);
  return it == attached.views.end() ? nullptr : it->second;
}

} // namespace iplug
