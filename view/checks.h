// Consistency checks over a document's figures. They report; they never
// change the document.
#pragma once

#include <string>
#include <vector>

#include "view/document.h"

namespace view {

struct Figure {
  std::string name;
  Yen amount = 0;
};

struct Warning {
  std::string check;    // balance, heading, income, changes-net-income, changes-row,
                        // cost-schedule, cost-finished-goods
  std::string message;  // one line, with the figures
  std::vector<Figure> figures;
};

std::vector<Warning> Check(const Document& doc);

// Whole yen with thousands separators and a leading minus sign.
std::string Grouped(Yen amount);

}  // namespace view
