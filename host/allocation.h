// The system's own heap objects and buffers whose allocation can fail: the
// system asks its Env before each (Env::MayAllocate), so that a test or a
// fault plan can make exactly that allocation fail.
#pragma once
#include <optional>
#include <string_view>

namespace platform {

enum class Allocation {
  AccountCopy,      // a statement section's copy of an account
  AccountSum,       // one account's sums
  ClLdgPeriod,      // the fiscal period's months
  ClRuleKamoku,     // the account rules of the aggregation
  ClSaveKessansho,  // the saved notes
  SupportInf,       // the buffer of SUPPORT.INF
};

inline constexpr Allocation kAllocations[] = {
    Allocation::AccountCopy,  Allocation::AccountSum,      Allocation::ClLdgPeriod,
    Allocation::ClRuleKamoku, Allocation::ClSaveKessansho, Allocation::SupportInf,
};

// The name a fault plan uses ("AccountSum"), and the allocation it names.
std::string_view AllocationName(Allocation what);
std::optional<Allocation> AllocationNamed(std::string_view name);

}  // namespace platform
