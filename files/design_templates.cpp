// The built-in templates that the Rodstar, Srod and Qrod writers start from:
// NUL-terminated texts held for the life of the process, reached by hosts
// through three exported pointers. The writers work on copies; these texts
// never change. The Rodstar and Srod documents hold every element their
// writers fill, each with placeholder text, so that every value is written;
// the placeholders are what a written file keeps where the design has nothing
// to say (no tubing leaves 2-7/8 in tubing, no survey or rod string leaves
// lists that a count of 0 tells a reader to skip). Until its writer is part
// of the library the Qrod template is empty.
#include "vorn.h"

namespace {

char rodstarTemplate[] =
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
    "</r:rodstar-design>\n";
char srodTemplate[] =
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
    "</SrodInput>\n";
char qrodTemplate[] = "";

}  // namespace

extern "C" {

char* DesignFileTemplateRodstar = rodstarTemplate;
char* DesignFileTemplateSrod = srodTemplate;
char* DesignFileTemplateQrod = qrodTemplate;

}  // extern "C"
