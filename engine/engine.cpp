// Construction, destruction and the design summary of the engine object.
#include "engine/engine.h"

#include <cstring>

#include "cloud/awslink.h"
#include "engine/logging.h"
#include "engine/shared_thread.h"

namespace {
constexpr double kNoMax = DBL_MIN;  // smallest positive normal double
constexpr double kNoMin = DBL_MAX;

// Padding bytes zeroed too: the host gets the block back verbatim.
WaveSettings_t defaultWaveSettings() {
  WaveSettings_t s;
  std::memset(&s, 0, sizeof s);
  s.predNodesPerSection = 10;
  s.maxOutputPoints = -1;
  return s;
}
}  // namespace

vorn::vorn()
    : clientName{},
      clientVersion{0, 0, 0, 0},
      libVersion{1, 0, 3, 20},
      designID{},
      designTitle{},
      comment{},
      wellDepth(10000.0),
      measConfig("MEAS", true),
      upscConfig("UPSC", true),
      predConfig("PRED", false),
      pfricConfig("PFRIC", true),
      waveSettings(defaultWaveSettings()),
      fourier(std::make_unique<Fourier>()),
      strokesSimulated(5),
      strokesRecorded(1),
      fo(1000.0),
      fillage(1.0),
      compression(0.0),
      measDirty(false),
      upscDirty(false),
      predDirty(false),
      pfricDirty(false),
      measFailed(false),
      upscFailed(false),
      predFailed(false),
      pfricFailed(false),
      usePumpingUnitForPosition(false),
      runTimeMs(0),
      foCalculated(0.0),
      pip(0.0),
      pdp(0.0),
      cloudLink(std::make_unique<awslink>()) {
  for (int i = 0; i < 8; i += 2) {
    measDynoMaxMin[i] = kNoMax;
    measDynoMaxMin[i + 1] = kNoMin;
  }
  for (int i = 0; i < 4; i += 2) {
    predDynoMaxMin[i] = kNoMax;
    predDynoMaxMin[i + 1] = kNoMin;
  }
  designID[0] = '\0';
  copyText(clientName, sizeof clientName, "UNKNOWN");
  SetDesignTitle("DEFAULT NAME");
  SetComment("");
  // Grid overrides: the diagnostic runs follow the card with short elements,
  // the prediction chooses its own time step over long ones.
  measConfig.nodesPerSection = 4;
  upscConfig.nodesPerSection = 4;
  predConfig.nodesPerSection = 10;
  predConfig.maxElementLength = 1000.0;
  measConfig.targetElementLength = 25.0;
  upscConfig.targetElementLength = 25.0;
  predConfig.targetElementLength = 100.0;
}

// DeleteVornObj has ended the threads already (End); an object ended
// without it (the state a Reset let go of) has none of its own.
vorn::~vorn() { CloseAndDrainSubmissions(); }

int vorn::SetDesignTitle(const char* text) {
  copyText(designTitle, sizeof designTitle, text);
  return 1;
}

int vorn::SetComment(const char* text) {
  copyText(comment, sizeof comment, text);
  return 1;
}

int vorn::SetDesignID(const char* text) {
  std::lock_guard<LeafMutex> lock(designIdMutex);
  copyText(designID, sizeof designID, text);
  return 1;
}

std::string vorn::DesignIdCopy() {
  std::lock_guard<LeafMutex> lock(designIdMutex);
  return designID;
}

void vorn::BeginDesignReplacement() {
  VORN_EXPECT(runLock.heldByThisThread(), "a design is read under its run lock");
  std::lock_guard<LeafMutex> lock(designIdMutex);
  designBeingReplaced = true;
  copyText(idBeforeReplacement, sizeof idBeforeReplacement, designID);
}

void vorn::EndDesignReplacement(bool replaced) noexcept {
  std::lock_guard<LeafMutex> lock(designIdMutex);
  if (replaced)
    ++designGeneration;
  else
    copyText(designID, sizeof designID, idBeforeReplacement);  // as it was, or as a save gave it meanwhile
  designBeingReplaced = false;
  idBeforeReplacement[0] = '\0';
}

void vorn::print() {
  Logme("Design Title: %s", designTitle);
  Logme("Well Depth: %0.2f", wellDepth);
  Logme("Fo: %0.2f", fo);
  Logme("Fillage: % 0.0f %%", fillage * 100.0);
  Logme("--------------");
  predConfig.DumpConfig();
  Logme("--------------");
  measConfig.DumpConfig();
  Logme("--------------");
}
