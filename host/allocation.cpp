/*
 * Maps each Allocation value to the name a fault plan uses, and back. The reverse lookup walks
 * kAllocations, so a value left out of that array can never be found by name.
 */
#include "host/allocation.h"

namespace platform {

std::string_view AllocationName(Allocation what) {
  switch (what) {
    case Allocation::AccountCopy:
      return "AccountCopy";
    case Allocation::AccountSum:
      return "AccountSum";
    case Allocation::ClLdgPeriod:
      return "ClLdgPeriod";
    case Allocation::ClRuleKamoku:
      return "ClRuleKamoku";
    case Allocation::ClSaveKessansho:
      return "ClSaveKessansho";
    case Allocation::SupportInf:
      return "SupportInf";
  }
  // Reached only for a value outside the listed enumerators, which gets an empty name.
  return {};
}

std::optional<Allocation> AllocationNamed(std::string_view name) {
  for (Allocation a : kAllocations)
    if (AllocationName(a) == name) return a;
  return std::nullopt;
}

}  // namespace platform
