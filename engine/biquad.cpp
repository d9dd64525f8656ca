/*
 * Turns a section's specification into the five coefficients that process uses: K = tan(pi * Fc)
 * prewarps the normalised frequency, and V = 10^(|peakGain| / 20) is the gain as a ratio. Each
 * type forms its numerator and denominator terms and divides them by the constant denominator term
 * through norm. That leaves b1 and b2 ready for the subtraction in process, and the gain types
 * pick their branch by the sign of peakGain.
 */
#include "biquad.h"

// Every bracket is summed left to right and every coefficient is bracket * norm: the last bits of the
// coefficients, and with them the engine's output, depend on this order.
void biquad::calcBiquad()
{
  // Only the peak and shelf types read V. For a cut, the branch below swaps the boost's numerator
  // and denominator, so -6 dB gives V of about 1.995 and the exact inverse of the +6 dB response.
  const double V = std::pow(10.0, std::fabs(peakGain) / 20.0);
  const double K = std::tan(Fc * 3.141592653589793);
  const double KK = K * K;
  double norm;

  switch (type)
  {
    case lowpass:
      // For Fc = 0.25 and Q = 0.707: K = 1 and norm = 1 / 3.414 = 0.293, so a0 = a2 = 0.293, a1 =
      // 0.586, b1 = 0 and b2 = 0.172.
      norm = 1.0 / ((K / Q + 1.0) + KK);
      a0 = KK * norm;
      a1 = a0 + a0;
      a2 = a0;
      b1 = ((KK - 1.0) + (KK - 1.0)) * norm;
      b2 = ((1.0 - K / Q) + KK) * norm;
      break;
    case highpass:
      norm = 1.0 / ((K / Q + 1.0) + KK);
      a0 = 1.0 * norm;
      a1 = norm * -2.0;
      a2 = a0;
      b1 = ((KK - 1.0) + (KK - 1.0)) * norm;
      b2 = ((1.0 - K / Q) + KK) * norm;
      break;
    case bandpass:
      norm = 1.0 / ((K / Q + 1.0) + KK);
      // Unit gain at Fc: a0 is K / Q over the denominator, and a2 = -a0 with a1 = 0 puts zeros at
      // DC and at half the rate.
      a0 = K / Q * norm;
      a1 = 0.0;
      a2 = -a0;
      b1 = ((KK - 1.0) + (KK - 1.0)) * norm;
      b2 = ((1.0 - K / Q) + KK) * norm;
      break;
    case notch:
      norm = 1.0 / ((K / Q + 1.0) + KK);
      a0 = (KK + 1.0) * norm;
      a1 = ((KK - 1.0) + (KK - 1.0)) * norm;
      a2 = a0;
      b1 = a1;
      b2 = ((1.0 - K / Q) + KK) * norm;
      break;
    case peak:
    {
      const double kq = (1.0 / Q) * K;
      const double vkq = (V / Q) * K;
      if (peakGain >= 0.0)
      {
        norm = 1.0 / ((kq + 1.0) + KK);
        a0 = ((vkq + 1.0) + KK) * norm;
        a1 = ((KK - 1.0) + (KK - 1.0)) * norm;
        a2 = ((1.0 - vkq) + KK) * norm;
        b1 = a1;
        b2 = ((1.0 - kq) + KK) * norm;
      }
      else
      {
        norm = 1.0 / ((vkq + 1.0) + KK);
        a0 = ((kq + 1.0) + KK) * norm;
        a1 = ((KK - 1.0) + (KK - 1.0)) * norm;
        a2 = ((1.0 - kq) + KK) * norm;
        b1 = a1;
        b2 = ((1.0 - vkq) + KK) * norm;
      }
      break;
    }
    case lowshelf:
    {
      const double kq = (1.0 / Q) * K;
      const double vkq = (V / Q) * K;
      const double vkk = (K * V) * K;
      if (peakGain >= 0.0)
      {
        norm = 1.0 / ((kq + 1.0) + KK);
        a0 = ((vkq + 1.0) + vkk) * norm;
        a1 = ((vkk - 1.0) + (vkk - 1.0)) * norm;
        a2 = ((1.0 - vkq) + vkk) * norm;
        b1 = ((KK - 1.0) + (KK - 1.0)) * norm;
        b2 = ((1.0 - kq) + KK) * norm;
      }
      else
      {
        norm = 1.0 / ((vkq + 1.0) + vkk);
        a0 = ((kq + 1.0) + KK) * norm;
        a1 = ((KK - 1.0) + (KK - 1.0)) * norm;
        a2 = ((1.0 - kq) + KK) * norm;
        b1 = ((vkk - 1.0) + (vkk - 1.0)) * norm;
        b2 = ((1.0 - vkq) + vkk) * norm;
      }
      break;
    }
    case highshelf:
    {
      const double kq = (1.0 / Q) * K;
      const double vkq = (V / Q) * K;
      if (peakGain >= 0.0)
      {
        norm = 1.0 / ((kq + 1.0) + KK);
        a0 = ((vkq + V) + KK) * norm;
        a1 = ((KK - V) + (KK - V)) * norm;
        a2 = ((V - vkq) + KK) * norm;
        b1 = ((KK - 1.0) + (KK - 1.0)) * norm;
        b2 = ((1.0 - kq) + KK) * norm;
      }
      else
      {
        norm = 1.0 / ((vkq + V) + KK);
        a0 = ((kq + 1.0) + KK) * norm;
        a1 = ((KK - 1.0) + (KK - 1.0)) * norm;
        a2 = ((1.0 - kq) + KK) * norm;
        b1 = ((KK - V) + (KK - V)) * norm;
        b2 = ((V - vkq) + KK) * norm;
      }
      break;
    }
    default:
      // Unknown types keep the coefficients they have.
      break;
  }
}
