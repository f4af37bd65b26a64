// The design summary: what the design service stores of a design document
// (title, shortened comment, and a copy of the document's design members),
// and the list entries the host receives.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "vorn.h"

// Length of the summary's shortened "comment".
constexpr unsigned long kSummaryCommentLength = 127;

// The summary of a design document (an object): "designTitle" from a string
// "designtitle", "comment" from a string "comment" shortened to 127 bytes,
// and "design" holding copies of the document's members that describe the
// well (null when it has none of them).
nlohmann::json BuildDesignSummary(const nlohmann::json& document);

// One list entry from one element of the service's list ("designId",
// "updatedAt", "designTitle", "shortcomment"); an element that is not an
// object, or a member that is missing or not text, leaves fields empty.
DesignInfo_t DesignInfoFromListEntry(const nlohmann::json& entry);
