#include "Tarvelo.h"

// User-interface thread, every idle tick (the framework holds its timer-list lock): hands the meter values the
// engine published to the needles. The values are plain gains; the needle slots' range 0 to 1 maps them.
void Tarvelo::OnIdle()
{
  if (!GetUI())
    return;
  constexpr int kMeterSlots[3] = {kLowMeter, kMidMeter, kHighMeter};
  for (int band = 0; band < 3; ++band)
    SendParameterValueFromDelegate(kMeterSlots[band], engine.meterValues[band].load(std::memory_order_relaxed), false);
}
