// The built-in templates that the Rodstar, Srod and Qrod writers start from:
// NUL-terminated texts held for the life of the process, reached by hosts
// through three exported pointers. The writers work on copies; these texts
// never change after load. The Rodstar and Srod documents hold every element
// their writers fill, each with placeholder text, so that every value is
// written; the placeholders are what a written file keeps where the design
// has nothing to say (no tubing leaves 2-7/8 in tubing, no survey or rod
// string leaves lists that a count of 0 tells a reader to skip). The Qrod
// text holds one line for every key its writer fills. The texts sit
// scrambled in the library image (printable characters shifted within
// 32..126 by a key of their position, scrambled at compile time) and are
// restored in place when the library is loaded.
#include <cstddef>

#include "vorn.h"

namespace {

constexpr unsigned shiftAt(size_t i) { return static_cast<unsigned>((i * 41u + 17u) % 95u); }

template <size_t N>
struct StoredText {
  char text[N];
};

template <size_t N>
constexpr StoredText<N> scramble(const char (&plain)[N]) {
  StoredText<N> out{};
  for (size_t i = 0; i < N; ++i) {
    const unsigned c = static_cast<unsigned char>(plain[i]);
    out.text[i] = c >= 32u && c <= 126u ? static_cast<char>(32u + (c - 32u + shiftAt(i)) % 95u) : plain[i];
  }
  return out;
}

template <size_t N>
void unscramble(StoredText<N>& stored) {
  for (size_t i = 0; i < N; ++i) {
    const unsigned c = static_cast<unsigned char>(stored.text[i]);
    if (c >= 32u && c <= 126u) stored.text[i] = static_cast<char>(32u + (c - 32u + 95u - shiftAt(i)) % 95u);
  }
}

StoredText rodstarTemplate = scramble(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<r:rodstar-design xmlns:r=\"urn:vorn:rodstar-design\">\n"
    "\t<r:input>\n"
    "\t\t<r:well-name>Well</r:well-name>\n"
    "\t\t<r:comment>-</r:comment>\n"
    "\t\t<r:pumping-speed>0.000000</r:pumping-speed>\n"
    "\t\t<r:fluid-damping>0.000000</r:fluid-damping>\n"
    "\t\t<r:fluid-level>0.000000</r:fluid-level>\n"
    "\t\t<r:fluid-spgr>1.000000</r:fluid-spgr>\n"
    "\t\t<r:plunger-size>0.000000</r:plunger-size>\n"
    "\t\t<r:tubing-pressure>0.000000</r:tubing-pressure>\n"
    "\t\t<r:casing-pressure>0.000000</r:casing-pressure>\n"
    "\t\t<r:deviation-survey></r:deviation-survey>\n"
    "\t\t<r:rod-tapers></r:rod-tapers>\n"
    "\t\t<r:pump-depth>0.000000</r:pump-depth>\n"
    "\t\t<r:tubing-anchor-depth>0.000000</r:tubing-anchor-depth>\n"
    "\t\t<r:tubing-od>2.875000</r:tubing-od>\n"
    "\t\t<r:tubing-id>2.441000</r:tubing-id>\n"
    "\t</r:input>\n"
    "</r:rodstar-design>\n");
StoredText srodTemplate = scramble(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<SrodInput>\n"
    "\t<Case>\n"
    "\t\t<WellName>Well</WellName>\n"
    "\t\t<Comments>-</Comments>\n"
    "\t\t<UnitsSelection>1</UnitsSelection>\n"
    "\t\t<PumpingSpeed>0.000000</PumpingSpeed>\n"
    "\t\t<UpStrokeDampingFactor>0.000000</UpStrokeDampingFactor>\n"
    "\t\t<DownStrokeDampingFactor>0.000000</DownStrokeDampingFactor>\n"
    "\t\t<PumpDepth>0.000000</PumpDepth>\n"
    "\t\t<TrueFluidDepth>0.000000</TrueFluidDepth>\n"
    "\t\t<PumpDiameter>0.000000</PumpDiameter>\n"
    "\t\t<PumpCPumpPlungerLength>0.000000</PumpCPumpPlungerLength>\n"
    "\t\t<PumpCPumpPlungerClearance>0.000000</PumpCPumpPlungerClearance>\n"
    "\t\t<FlowlinePressure>0.000000</FlowlinePressure>\n"
    "\t\t<CasingHeadPressure>0.000000</CasingHeadPressure>\n"
    "\t\t<DeviationDataCount>0</DeviationDataCount>\n"
    "\t\t<MeasuredDepthArray>0.000000</MeasuredDepthArray>\n"
    "\t\t<InclinationFromVerticalArray>0.000000</InclinationFromVerticalArray>\n"
    "\t\t<AzimuthFromNorthArray>0.000000</AzimuthFromNorthArray>\n"
    "\t\t<TaperCount>0</TaperCount>\n"
    "\t\t<RodTypeArray>-1</RodTypeArray>\n"
    "\t\t<TaperDiameterArray>0.000000</TaperDiameterArray>\n"
    "\t\t<TaperLengthArray>0.000000</TaperLengthArray>\n"
    "\t\t<TaperModulusArray>0.000000</TaperModulusArray>\n"
    "\t\t<TaperMTSArray>0.000000</TaperMTSArray>\n"
    "\t\t<TaperWeightArray>0.000000</TaperWeightArray>\n"
    "\t\t<TubingSize>2.875000</TubingSize>\n"
    "\t\t<TubingAnchorLocation>0.000000</TubingAnchorLocation>\n"
    "\t</Case>\n"
    "</SrodInput>\n");
StoredText qrodTemplate = scramble(
    "Title:New Design\n"
    "PumpDepth:0\n"
    "AnchorDepth:0\n"
    "StrokeRate:0\n"
    "PumpDiameter:0\n"
    "PlungerLength:0\n"
    "Clearance:0\n"
    "DampingFactor:0\n"
    "FluidSpecificGravity:0\n"
    "FluidViscosity:0\n"
    "TubingPressure:0\n"
    "CasingPressure:0\n");

struct RestoreAtLoad {
  RestoreAtLoad() {
    unscramble(rodstarTemplate);
    unscramble(srodTemplate);
    unscramble(qrodTemplate);
  }
} restoreAtLoad;

}  // namespace

extern "C" {

char* DesignFileTemplateRodstar = rodstarTemplate.text;
char* DesignFileTemplateSrod = srodTemplate.text;
char* DesignFileTemplateQrod = qrodTemplate.text;

}  // extern "C"
