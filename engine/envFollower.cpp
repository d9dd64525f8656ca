#include "envFollower.h"

#include "isa.h"
#include "simd.h"

namespace
{
struct envelopeLanes
{
  v4d envelope, attackCoef, releaseCoef;
  /** Lanes that took an attack step: their hold counters restart. */
  v4l attacked;
};

/** Steps without hold: each is an attack or a release; both candidates are formed and the comparison picks one. */
template <isa>
TARVELO_KERNEL_BODY void stepLanesBody(double (*x)[4], int n, envelopeLanes& e)
{
  v4d env = e.envelope;
  const v4d attackCoef = e.attackCoef;
  const v4d releaseCoef = e.releaseCoef;
  v4l attacked = e.attacked;
  for (int i = 0; i < n; ++i)
  {
    v4d in = *reinterpret_cast<const v4d*>(x[i]);
    makeAbsolute(in);
    const v4d d = env - in;
    const v4l attack = in > env;
    env = attack ? d * attackCoef + in : d * releaseCoef + in;
    attacked |= attack;
    v4d magnitude = env;
    makeAbsolute(magnitude);
    *reinterpret_cast<v4d*>(x[i]) = magnitude;
  }
  e.envelope = env;
  e.attacked = attacked;
}

TARVELO_ISA_VARIANTS(stepLanes, (double (*x)[4], int n, envelopeLanes& e), (x, n, e))
} // namespace

void envFollower::processSideBySide(envFollower* const (&followers)[3], double (*x)[4], int n)
{
  envFollower& a = *followers[0];
  envFollower& b = *followers[1];
  envFollower& c = *followers[2];
  // A hold counter never falls below 0, so with no positive hold length the hold branch of step never runs.
  if (a.holdSamples <= 0 && b.holdSamples <= 0 && c.holdSamples <= 0)
  {
    // The padding lane follows its input at once (both coefficients 0).
    envelopeLanes e;
    e.envelope = v4d{a.envelope, b.envelope, c.envelope, 1.0};
    e.attackCoef = v4d{a.attackCoef, b.attackCoef, c.attackCoef, 0.0};
    e.releaseCoef = v4d{a.releaseCoef, b.releaseCoef, c.releaseCoef, 0.0};
    e.attacked = v4l{};
    stepLanes(x, n, e);
    for (int lane = 0; lane < 3; ++lane)
    {
      envFollower& f = *followers[lane];
      f.envelope = e.envelope[lane];
      if (e.attacked[lane])
        f.holdCounter = 0;
    }
    return;
  }
  for (int lane = 0; lane < 3; ++lane)
  {
    envFollower& f = *followers[lane];
    for (int i = 0; i < n; ++i)
    {
      f.step(std::fabs(x[i][lane]));
      x[i][lane] = std::fabs(f.envelope);
    }
  }
  for (int i = 0; i < n; ++i)
    x[i][3] = std::fabs(x[i][3]);
}
