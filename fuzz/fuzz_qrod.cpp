// Feeds arbitrary bytes to the Qrod reader: cutting must keep every item
// within its line (a line ends at CR, LF or CR LF) and its value text within
// 127 bytes, a title read holds no control character, reading into an engine
// object that has a rod string and tubing must never store a value that is
// not a finite number and must leave the object untouched when it refuses,
// and the same bytes used as a writer's template must be written out without
// fault into a file that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/qrod_text.h"
#include "fuzz/design_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  silenceLog();
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::vector<QrodLineItem_t> items = splitQrodLines(text);
  // CR and LF each end a line: neither may stand inside an item.
  for (const QrodLineItem_t& item : items) {
    if (item.key.find_first_of("\r\n:") != std::string::npos) std::abort();
    if (item.valueText.size() > 127 || item.valueText.find_first_of("\r\n") != std::string::npos) std::abort();
  }

  vorn v;
  TaperBase_t rods{};
  std::strcpy(rods.name, "D");
  rods.length = 5000.0;
  rods.diameter = 0.875;
  rods.weight = 2.224;
  rods.tensileStrength = 115000.0;
  rods.modulus = 3.0e7;
  rods.density = 490.0;
  rods.rodLength = 25.0;
  const TubingBase_t tubing = {6000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 3.0e7, 490.0};
  v.SetDiagTapers(&rods, 1, 1.0);
  v.SetPredTapers(&rods, 1, 1.0);
  v.SetDiagTubings(&tubing, 1);
  v.SetPredTubings(&tubing, 1);

  // The reader sees the text up to its first NUL byte, as a C string. A
  // refused text changes nothing at all.
  clearRunFlags(v);
  const std::string before = writtenDesign(v);
  if (!v.ParseDesignFileQrod(text.c_str())) {
    if (anyOutOfDate(v) || writtenDesign(v) != before) std::abort();
    return 0;
  }
  if (!allFiniteInputs(v)) std::abort();
  if (std::strlen(v.designTitle) >= sizeof v.designTitle) std::abort();
  // A title read from a Qrod text holds no C0 control character or DEL.
  for (const char* c = v.designTitle; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) std::abort();

  static const std::string target = fuzzScratchPath("design.qrd");
  if (!v.WriteDesignFileQrod(target.c_str(), items)) std::abort();
  // What the writer wrote reads back.
  vorn back;
  back.SetDiagTapers(&rods, 1, 1.0);
  back.SetPredTapers(&rods, 1, 1.0);
  back.SetDiagTubings(&tubing, 1);
  back.SetPredTubings(&tubing, 1);
  if (!back.ParseDesignFileQrod(fuzzWrittenFile(target).c_str())) std::abort();
  return 0;
}
