// The built-in documents that the Rodstar and Srod writers fill: every element
// a writer replaces is present and holds placeholder text, the two Rodstar
// containers are empty. Held as data; a writer fills a parsed copy and the
// texts themselves never change.
#pragma once

extern const char kRodstarTemplateText[];
extern const char kSrodTemplateText[];
