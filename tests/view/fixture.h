#pragma once

#include <string>
#include <utility>
#include <vector>

namespace view::test {

// The hand-written document whose figures all add up, as UTF-8 text.
std::string BalancedText();
// A document text turned into the CP932 bytes the programs write.
std::string Cp932(const std::string& utf8);
// The balanced document with texts replaced, as CP932 bytes; each replaced
// text must occur exactly once.
std::string Changed(const std::vector<std::pair<std::string, std::string>>& edits);

}  // namespace view::test
