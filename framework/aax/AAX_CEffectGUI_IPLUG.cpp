#include "AAX_CEffectGUI_IPLUG.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "IGraphicsWin.h"
#include "IPlugAAX.h"
#include "IPlugTimer.h"

namespace iplug
{
namespace
{
#if defined(_WIN32)
constexpr int32_t kNativeContainerType = AAX_eViewContainer_Type_HWND;
#else
constexpr int32_t kNativeContainerType = AAX_eViewContainer_Type_X11;

double NowMs()
{
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
#endif

/** The window size the next opening will have: the remembered size when all three values are usable, brought
 *  within the limits the graphics will apply (draw scale within half and twice the scale of 1 at creation). */
void NextOpeningSize(const IPlugAAX& plug, int& width, int& height)
{
  width = plug.GetEditorWidth();
  height = plug.GetEditorHeight();
  float scale = 1.f;
  if (plug.rememberedWidth != 0 && plug.rememberedHeight != 0 && plug.rememberedScale != 0.f &&
      std::isfinite(plug.rememberedScale))
  {
    width = std::clamp(plug.rememberedWidth, plug.GetMinWidth(), std::max(plug.GetMinWidth(), plug.GetMaxWidth()));
    height =
      std::clamp(plug.rememberedHeight, plug.GetMinHeight(), std::max(plug.GetMinHeight(), plug.GetMaxHeight()));
    scale = std::clamp(plug.rememberedScale, 0.5f, 2.f);
  }
  width = static_cast<int>(width * scale);
  height = static_cast<int>(height * scale);
}
} // namespace

IACFUnknown* AAX_CALLBACK AAX_CEffectGUI_IPLUG::Create()
{
  try
  {
    return static_cast<AAX_IACFEffectGUI*>(new AAX_CEffectGUI_IPLUG);
  }
  catch (...)
  {
    return nullptr;
  }
}

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG() { DeleteViewContainer(); }

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  mPlug = IPlugAAX::FromEffectParameters(GetEffectParameters());
}

AAX_Result AAX_CEffectGUI_IPLUG::Uninitialize()
{
  const AAX_Result result = AAX_CEffectGUI::Uninitialize();
  mPlug = nullptr;
  return result;
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  AAX_IViewContainer* container = GetViewContainer();
  if (!mPlug || !mPlug->HasUI() || !container)
    return;
  const int32_t type = container->GetType();
  // A parent of another platform's kind is never taken for a window of ours.
  if (type != AAX_eViewContainer_Type_NULL && type != kNativeContainerType)
    return;
  void* parent = type == AAX_eViewContainer_Type_NULL ? nullptr : container->GetPtr();

  mPlug->OpenWindow(parent);
  if (!mPlug->GetUI())
    return;
  mEditorOpen = true;
  mPlug->SetEditorContainer(container);
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mEditorOpen)
    return;
  mEditorOpen = false;
  // Another view of the same instance may have taken the editor over since.
  if (!mPlug || mPlug->GetEditorContainer() != GetViewContainer())
    return;
  mPlug->SetEditorContainer(nullptr);
  mPlug->CloseWindow();
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const
{
  if (!size || !mPlug)
    return AAX_ERROR_NULL_OBJECT;
  int width = 0;
  int height = 0;
  if (const igraphics::IGraphics* ui = mPlug->GetUI())
  {
    width = ui->WindowWidth();
    height = ui->WindowHeight();
  }
  else
  {
    NextOpeningSize(*mPlug, width, height);
  }
  size->horz = static_cast<float>(width);
  size->vert = static_cast<float>(height);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup()
{
#if !defined(_WIN32)
  // On Windows the editor's window runs its own timer for the same work.
  if (mEditorOpen)
  {
    if (auto* graphics = dynamic_cast<igraphics::IGraphicsWin*>(mPlug->GetUI()))
      graphics->OnRedrawTimer();
  }
  Timer::ServiceAll(NowMs());
#endif
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::ParameterUpdated(AAX_CParamID id)
{
  if (!mPlug)
    return AAX_ERROR_NULL_OBJECT;
  double hostValue = 0.0;
  const AAX_Result result = mPlug->GetParameterNormalizedValue(id, &hostValue);
  if (result != AAX_SUCCESS)
    return result;
  // The master bypass is the host's own and has no control; a switch shows its stored, whole value.
  const int paramIdx = AAX_CIPlugParameters::ParamIndexFromID(id);
  if (const IParam* param = mPlug->GetParam(paramIdx))
    mPlug->SendParameterValueFromDelegate(paramIdx, param->GetNormalized(), true);
  return AAX_SUCCESS;
}

} // namespace iplug
