#pragma once

// The engine's two decibel conversions. Each literal is used as written: its last digits are part of the output.

/** A gain in dB to a linear factor: exp(dB * kDbToGain) (ln 10 / 20 to 13 significant digits). */
inline constexpr double kDbToGain = 0.1151292546497;

/** A natural logarithm of a linear magnitude to dB: ln(x) * kLnToDb (20 / ln 10). */
inline constexpr double kLnToDb = 8.685889638065037;
