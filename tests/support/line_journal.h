// A journal that keeps its lines, for tests that check what a run recorded.
#pragma once
#include <string>
#include <vector>

#include "host/journal.h"

namespace test_support {

class LineJournal : public platform::Journal {
 public:
  void WriteLine(const std::string& line) override { lines.push_back(line); }
  // The "ev" of every line, in order.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      const std::size_t start = l.find("\"ev\":\"") + 6;
      out.push_back(l.substr(start, l.find('"', start) - start));
    }
    return out;
  }
  std::vector<std::string> lines;
};

}  // namespace test_support
