// How a figure stands against its target (lower is better), for the benchmark tables: a target
// not reached is a measurement, not a failure of the program.
#pragma once

#include <cstdio>
#include <string>

inline std::string TargetNote(double value, double limit) {
  if (value < limit) return " (met)";
  char text[64];
  std::snprintf(text, sizeof text, " (not reached: %.3g, %.0f %% above)", value,
                (value / limit - 1.0) * 100.0);
  return text;
}
