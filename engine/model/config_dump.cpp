// The dump of one analysis configuration to the log, used by the design
// summary: its speed, grid size, time step, fluid and pump, then the rod
// string and the tubing when they are set.
#include "engine/logging.h"
#include "engine/model/wave_config.h"

void WaveConfig::DumpConfig() const {
  Logme("Config: %s", name);
  Logme("SPM: %0.2f", spm);
  Logme("Rwf: %0.2f", GetRwf());
  Logme("  M: %d (FeaNodeCount)", feaNodeCount);
  Logme(" DT: %0.6f", dt);
  Logme(" SG: %0.2f", sgFluid);
  Logme("  Pump Depth: %0.2f", GetPumpDepth());
  Logme("Anchor Depth: %0.2f", GetAnchorDepth());
  Logme("Plunger Dia: %0.2f", plungerDia);
  Logme("Plunger Len: %0.2f", plungerLen);
  Logme("Plunger Fit: %0.3f", plungerFit);
  Logme("%s Taper:", name);
  if (taperObj) taperObj->DumpTaperInfo();
  if (tubingObj) tubingObj->DumpTubingInfo();
}
