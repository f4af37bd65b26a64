// Reset of an engine object by exchange: a fresh object is built beside the
// old one, then the two exchange their members, and the fresh object, now
// holding the old state, is released. Every step that can fail (a refusal
// where the Reset would free what a call in progress uses, the building)
// comes before the host's object is touched, so the handle stays usable
// whatever happens. The cloud link is not exchanged but cleared in place:
// cloud calls of other threads may be inside it and its threads are bound to
// it, so it lives as long as the object. Each step takes one lock at a time
// and none is held while a thread is joined (engine/locks.h). The exchanges
// below name every other member; the size checks stop the build when a
// member is added without being exchanged.
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "cloud/awslink.h"
#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/shared_thread.h"

void IntermediateCards::SwapWith(IntermediateCards& o) noexcept {
  using std::swap;
  swap(enabled, o.enabled);
  swap(rowCount, o.rowCount);
  swap(columnCount, o.columnCount);
  swap(loads, o.loads);
  swap(positions, o.positions);
}

static_assert(sizeof(IntermediateCards) == 32, "IntermediateCards changed: exchange the new member in SwapWith");

void WaveConfig::SwapWith(WaveConfig& o) noexcept {
  using std::swap;
  swap(feaNodes, o.feaNodes);
  swap(rodLoadMax, o.rodLoadMax);
  swap(rodLoadMin, o.rodLoadMin);
  swap(profileDepth, o.profileDepth);
  swap(depthLoadMax, o.depthLoadMax);
  swap(depthLoadMin, o.depthLoadMin);
  swap(depthLoadCount, o.depthLoadCount);
  swap(implicitElementCount, o.implicitElementCount);
  swap(implicitDt, o.implicitDt);
  swap(implicitSpm, o.implicitSpm);
  swap(dragProfile, o.dragProfile);
  swap(sideLoad, o.sideLoad);
  swap(frictionCoef, o.frictionCoef);
  swap(frictionCoefStatic, o.frictionCoefStatic);
  swap(fluidCompressibility, o.fluidCompressibility);
  swap(pumpDragForce, o.pumpDragForce);
  swap(rodDragForce, o.rodDragForce);
  swap(cardPositions, o.cardPositions);
  swap(cardLoads, o.cardLoads);
  swap(cardCount, o.cardCount);
  swap(cardPointCount, o.cardPointCount);
  swap(surfacePosition, o.surfacePosition);
  swap(surfaceLoad, o.surfaceLoad);
  swap(pumpPosition, o.pumpPosition);
  swap(pumpLoad, o.pumpLoad);
  swap(pumpColors, o.pumpColors);
  swap(pumpVelocity, o.pumpVelocity);
  swap(pumpChamberPressure, o.pumpChamberPressure);
  swap(sgFluid, o.sgFluid);
  swap(viscFluid, o.viscFluid);
  swap(plungerDia, o.plungerDia);
  swap(plungerLen, o.plungerLen);
  swap(plungerFit, o.plungerFit);
  swap(pressureTubing, o.pressureTubing);
  swap(pressureCasing, o.pressureCasing);
  swap(fluidLevel, o.fluidLevel);
  cards.SwapWith(o.cards);
  swap(maxElementLength, o.maxElementLength);
  swap(nodesPerSection, o.nodesPerSection);
  swap(fixedNodeCount, o.fixedNodeCount);
  swap(targetElementLength, o.targetElementLength);
  swap(pumpState, o.pumpState);
  swap(name, o.name);
  swap(isDiagnostic, o.isDiagnostic);
  swap(chamberPressureComputed, o.chamberPressureComputed);
  swap(resultsHeld, o.resultsHeld);
  swap(taperObj, o.taperObj);
  swap(tubingObj, o.tubingObj);
  swap(spm, o.spm);
  swap(dampUp, o.dampUp);
  swap(dampDn, o.dampDn);
  swap(pointCount, o.pointCount);
  swap(period, o.period);
  swap(dt, o.dt);
  swap(dampCoefUp, o.dampCoefUp);
  swap(dampCoefDn, o.dampCoefDn);
  swap(dampCoefUpDt, o.dampCoefUpDt);
  swap(dampCoefDnDt, o.dampCoefDnDt);
  swap(feaNodeCount, o.feaNodeCount);
  swap(minElementLength, o.minElementLength);
  swap(configDirty, o.configDirty);
  swap(gridDirty, o.gridDirty);
  swap(fixedGrid, o.fixedGrid);
}

static_assert(sizeof(WaveConfig) == 616, "WaveConfig changed: exchange the new member in SwapWith");

void vorn::SwapState(vorn& o) noexcept {
  VORN_EXPECT(runLock.heldByThisThread(), "the design is exchanged under its run lock");
  using std::swap;
  swap(clientName, o.clientName);
  swap(clientVersion, o.clientVersion);
  swap(libVersion, o.libVersion);
  {
    // A save of another thread stores the identifier it was given under
    // this lock alone; it finds the design replaced and keeps nothing.
    std::lock_guard<LeafMutex> id(designIdMutex);
    swap(designID, o.designID);
    ++designGeneration;
  }
  swap(designTitle, o.designTitle);
  swap(comment, o.comment);
  swap(wellDepth, o.wellDepth);
  swap(rodData, o.rodData);
  swap(deviationSurvey, o.deviationSurvey);
  swap(casings, o.casings);
  measConfig.SwapWith(o.measConfig);
  upscConfig.SwapWith(o.upscConfig);
  predConfig.SwapWith(o.predConfig);
  pfricConfig.SwapWith(o.pfricConfig);
  swap(waveSettings, o.waveSettings);
  dataSyncOff = waveSettings.suppressDataSync;
  o.dataSyncOff = o.waveSettings.suppressDataSync;
  swap(fourier, o.fourier);
  swap(measDynoMaxMin, o.measDynoMaxMin);
  swap(predDynoMaxMin, o.predDynoMaxMin);
  swap(strokesSimulated, o.strokesSimulated);
  swap(strokesRecorded, o.strokesRecorded);
  swap(fo, o.fo);
  swap(fillage, o.fillage);
  swap(compression, o.compression);
  swap(pumpChamber, o.pumpChamber);
  swap(measDirty, o.measDirty);
  swap(upscDirty, o.upscDirty);
  swap(predDirty, o.predDirty);
  swap(pfricDirty, o.pfricDirty);
  swap(measFailed, o.measFailed);
  swap(upscFailed, o.upscFailed);
  swap(predFailed, o.predFailed);
  swap(pfricFailed, o.pfricFailed);
  swap(implausibleRun, o.implausibleRun);
  swap(unsettledRun, o.unsettledRun);
  swap(usePumpingUnitForPosition, o.usePumpingUnitForPosition);
  swap(runTimeMs, o.runTimeMs);
  swap(foCalculated, o.foCalculated);
  swap(pip, o.pip);
  swap(pdp, o.pdp);
  swap(pu, o.pu);
  // Not exchanged: cloudLink (cleared in place by Reset), the submission
  // threads (Reset has waited for them), the locks, designGeneration (moved
  // on above), designBeingReplaced and idBeforeReplacement (a design read,
  // which holds the run lock too, is never in progress here), resets
  // (counted by Reset) and dataSyncOff (set from the settings above).
}

static_assert(sizeof(vorn) == 13064, "vorn changed: exchange the new member in SwapState");

bool vorn::Reset() {
  if (!MayEndHere("Reset")) return false;
  std::unique_ptr<vorn> fresh;
  try {
    fresh = std::make_unique<vorn>();
    fresh->SetDesignTitle("New Design");
  } catch (const std::exception& e) {
    Logme("Reset: the new design could not be built (%s); the design is left as it was", e.what());
    return false;
  } catch (...) {
    Logme("Reset: the new design could not be built; the design is left as it was");
    return false;
  }
  // Submissions asked for before go out with the design and the login they
  // were asked under; none starts until the design is exchanged.
  CloseAndDrainSubmissions();
  awslink::OwnThreads stopped;
  {
    // A cloud call of another thread finishes before, or starts after, the
    // link is cleared.
    awslink& link = *cloudLink;
    awslink::CloudCall call(link, "Reset", true);
    ++resets;
    if (call) stopped = link.Clear();
  }
  stopped.join();
  {
    // A run or design file of another thread finishes on the old design or
    // starts on the new one, never sees half of each.
    std::lock_guard<RunLock> lock(runLock);
    SwapState(*fresh);
  }
  ReopenSubmissions();
  return true;  // fresh, now the old design, is released outside the locks
}
