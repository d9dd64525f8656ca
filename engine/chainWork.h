#pragma once

/** Working buffers of the three-band chain for one piece of a host block: the values of a stage for every frame
 *  of the piece, so that the stateless work (shaper, logarithms, dB to gain, ratio offset) runs across frames
 *  while every recursion still steps frame by frame. Sized once with the plug-in object; a longer host block is
 *  processed in pieces of kFrames. */
struct chainWork
{
  static constexpr int kFrames = 128;

  alignas(64) double condL[kFrames];
  alignas(64) double condR[kFrames];
  alignas(64) double ratioMod[kFrames];
  /** Per band (0 low, 1 mid, 2 high): the detector signal before the shaper, then after it. */
  alignas(64) double detector[3][kFrames];
  /** The three bands of a frame side by side (the fourth lane unused): the shaped detector signal, then the
   *  envelope, the level in dB, the gain reduction in dB and finally the linear gain. */
  alignas(64) double bands[kFrames][4];
  alignas(64) double globalL[kFrames];
  alignas(64) double globalR[kFrames];
  /** The output stage at twice the rate, per channel: the frames' phase-0 values, then their phase-1 values. */
  alignas(64) double oversampled[2][2 * kFrames];
};
