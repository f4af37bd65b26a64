// Exports of the process-wide log and status receivers. The receivers and
// their locks live in engine/logging.cpp; these calls only hand over the
// host's functions and lines.
#include <string>

#include "capi/export_frame.h"
#include "engine/logging.h"

extern "C" {

void SetLoggingCallback(LogCallback_t cb) {
  exportedNoHandleVoid([&] { installLogReceiver(cb); });
}

void SetStatusCallback(StatusCallback_t cb) {
  exportedNoHandleVoid([&] { installStatusReceiver(cb); });
}

}  // extern "C"

void LogmeStr(std::string text) {
  exportedNoHandleVoid([&] { Logme("%s", text.c_str()); });
}
