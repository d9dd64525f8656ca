#include "Tarvelo.h"

// Hands the meter values that the audio thread published to the needles (user-interface thread).
void Tarvelo::OnIdle()
{
  if (!GetUI())
    return;
  SendParameterValueFromDelegate(kLowMeter, meterValues[0].load(std::memory_order_relaxed), false);
  SendParameterValueFromDelegate(kMidMeter, meterValues[1].load(std::memory_order_relaxed), false);
  SendParameterValueFromDelegate(kHighMeter, meterValues[2].load(std::memory_order_relaxed), false);
}
