// Builds the design summary from a design document and the host's list
// entries from the service's list. The summary keeps the survey ("mia") with
// the design, so that a design saved and fetched again comes back whole.
#include "cloud/design_summary.h"

#include <cstring>
#include <string>

#include "cloud/http_transport.h"

namespace {

// The members of a design document that the stored design keeps.
const char* const kDesignMembers[] = {"well_depth", "lib",       "version", "platform", "comment",
                                      "casing",     "deviation", "mia",     "diag",     "pred"};

// Copies text into a fixed-width field: at most `width` bytes, cut on a
// character boundary, the rest NUL; a text that fills the field has no
// terminator.
void fillField(char* field, size_t width, const nlohmann::json& entry, const char* key) {
  std::memset(field, 0, width);
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return;
  std::string text = utf8Prefix(it->get_ref<const std::string&>(), width);
  std::memcpy(field, text.data(), text.size());
}

}  // namespace

nlohmann::json BuildDesignSummary(const nlohmann::json& document) {
  nlohmann::json summary = nlohmann::json::object();
  auto title = document.find("designtitle");
  if (title != document.end() && title->is_string()) summary["designTitle"] = *title;
  auto comment = document.find("comment");
  const bool commentIsText = comment != document.end() && comment->is_string();
  if (commentIsText) summary["comment"] = truncate(comment->get_ref<const std::string&>(), kSummaryCommentLength);

  nlohmann::json design = nlohmann::json::object();
  for (const char* key : kDesignMembers) {
    auto it = document.find(key);
    if (it == document.end()) continue;
    if (std::strcmp(key, "comment") == 0 && !commentIsText) continue;
    design[key] = *it;
  }
  summary["design"] = design.empty() ? nlohmann::json(nullptr) : design;
  return summary;
}

DesignInfo_t DesignInfoFromListEntry(const nlohmann::json& entry) {
  DesignInfo_t info;
  std::memset(&info, 0, sizeof info);
  if (!entry.is_object()) return info;
  fillField(info.designId, sizeof info.designId, entry, "designId");
  fillField(info.updatedAt, sizeof info.updatedAt, entry, "updatedAt");
  fillField(info.designTitle, sizeof info.designTitle, entry, "designTitle");
  fillField(info.shortComment, sizeof info.shortComment, entry, "shortcomment");
  return info;
}
