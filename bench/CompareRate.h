#pragma once

namespace benchcompare
{
/** The sample rate every plug-in in the comparison runs at. */
constexpr double kRate = 48000.0;
} // namespace benchcompare
