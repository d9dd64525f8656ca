// A host that lets go of the editor view and the plug-ins from its own exit handlers, after the module's static
// destructors have run, and never unloads the module. One plug-in is given no run loop, so the module's own helper
// thread serves it until that late release. The handler below is registered before the module is
// loaded, so it runs after everything the module registered; a fault there fails the test program's exit.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "IntegrationFixture.h"
#include "VST3View.h"
#include "Xvfb.h"

// Xlib's macros (Bool, Status, ...) would clash with the project's names: it comes last.
#include <X11/Xlib.h>

namespace integration
{
namespace
{
using namespace Steinberg;

class Frame final : public HostObject<IPlugFrame>
{
public:
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultTrue; }
};

/** What the host still holds when it exits. Never freed: the module stays loaded, the server runs on. */
struct Leftovers
{
  testsupport::Xvfb* server = nullptr;
  Display* display = nullptr;
  std::shared_ptr<Module>* module = nullptr;
  PluginInstance* plugin = nullptr;
  PluginInstance* withoutRunLoop = nullptr;
  IPlugView* view = nullptr;
  Frame* frame = nullptr;
};
Leftovers gLeft;

void ReleaseAtExit()
{
  bool ok = gLeft.view->removed() == kResultOk;
  gLeft.view->setFrame(nullptr);
  ok = gLeft.view->release() == 0 && ok;
  delete gLeft.plugin; // terminates and releases the plug-in
  delete gLeft.withoutRunLoop;
  gLeft.frame->release();
  if (!ok)
  {
    std::fputs("the view did not detach or was still referenced\n", stderr);
    _exit(1);
  }
}

TEST(LateRelease, TheViewAndThePlugInsGoAfterTheModulesStaticDestructors)
{
  gLeft.server = new testsupport::Xvfb;
  if (!gLeft.server->Ok())
    GTEST_SKIP() << "no Xvfb";
  ASSERT_EQ(setenv("DISPLAY", gLeft.server->Name().c_str(), 1), 0);
  Display* display = gLeft.display = XOpenDisplay(gLeft.server->Name().c_str());
  ASSERT_NE(display, nullptr);
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 997, 612, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  ASSERT_EQ(std::atexit(ReleaseAtExit), 0);
  // Loaded after the handler was registered, and kept loaded to the end.
  std::shared_ptr<Module>* module = gLeft.module = new std::shared_ptr<Module>(Module::load(TARVELO_VST3_BUNDLE));
  Ref<IPluginFactory> factory = (*module)->factory();
  gLeft.plugin =
    PluginInstance::create(*module, factory.get(), findAudioClass(describeFactory(factory.get()))).release();
  PluginInstance::Options noRunLoop;
  noRunLoop.offerRunLoop = false;
  gLeft.withoutRunLoop =
    PluginInstance::create(*module, factory.get(), findAudioClass(describeFactory(factory.get())), noRunLoop)
      .release();
  ASSERT_EQ(gLeft.withoutRunLoop->runLoop(), nullptr);
  gLeft.view = gLeft.plugin->controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(gLeft.view, nullptr);
  gLeft.frame = new Frame;
  ASSERT_EQ(gLeft.view->setFrame(gLeft.frame), kResultOk);
  ASSERT_EQ(gLeft.view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
}

} // namespace
} // namespace integration
