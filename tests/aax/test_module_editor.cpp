// The editor's view through the built module: procedure 1 of the registered description, driven through its
// interface only, with an offscreen container.
#include "AAXEditorHost.h"
#include "AAXModule.h"

using namespace aaxtest;

using ModuleEditor = RegisteredModule;

TEST_F(ModuleEditor, ProcedureOneOpensSizesAndClosesTheEditor)
{
  // Procedure slot AAX_eProcPtrID_Create_EffectGUI of the description registered by the fixture is
  // the GUI factory; at() throws if the description never set it.
  const AAXCreateObjectProc createGUI = collection.Descriptor()->procedures.at(AAX_eProcPtrID_Create_EffectGUI);
  ASSERT_NE(createGUI, nullptr);
  IACFUnknown* effect = create();
  ASSERT_NE(effect, nullptr);
  AAX_IACFEffectGUI* gui = QueryGUI(createGUI());
  ASSERT_NE(gui, nullptr);

  void* parameters = nullptr;
  ASSERT_EQ(effect->QueryInterface(IID_AAX_IACFEffectParameters, &parameters), ACF_OK);
  // The effect's own reference can go now, because the successful QueryInterface gave the
  // parameters interface a reference that keeps the instance alive.
  effect->Release();
  auto* effectParameters = static_cast<AAX_IACFEffectParameters*>(parameters);
  TestController controller(48000.0, AAX_eStemFormat_Stereo);
  ASSERT_EQ(effectParameters->Initialize(&controller), AAX_SUCCESS);

  ViewController viewController(effectParameters);
  ViewContainer container;
  ASSERT_EQ(gui->Initialize(&viewController), AAX_SUCCESS);
  effectParameters->Uninitialize();
  effectParameters->Release(); // the host's own reference goes first: the view keeps the instance alive

  // Two rounds check that the view can be attached, sized, updated and detached again on the same
  // GUI object.
  for (int opening = 0; opening < 2; ++opening)
  {
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 997.f);
    EXPECT_EQ(size.vert, 612.f);
    EXPECT_EQ(gui->ParameterUpdated("1"), AAX_SUCCESS);
    EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  }
  EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
  // Zero means the GUI object held no other references; container.refs then shows the view gave
  // back every container reference it took.
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(container.refs, 0);
  EXPECT_EQ(AAXModule::Get().canUnloadNow(&host), ACF_OK) << "the instance went with the view's reference";
}
