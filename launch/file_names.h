// File names made from data IDs, fit for both Windows and Linux folders.
#pragma once
#include <set>
#include <string>
#include <string_view>

namespace launch {

// The data ID with every character either system refuses in a file name
// (control characters, < > : " / \ | ? *, U+FFFD for bytes without a
// reading) replaced by '_', a trailing dot or blank replaced too, and a
// name Windows reserves for a device (CON, NUL, COM1, ...) given a leading
// '_'. An empty ID gives "_".
std::string SafeFileStem(std::string_view utf8Id);

// `stem` + `ext`, made distinct from every name in `taken` as Windows
// compares names (without regard to ASCII case) by a "-2", "-3", ... suffix,
// then added to `taken`.
std::string DistinctFileName(const std::string& stem, const std::string& ext,
                             std::set<std::string>& taken);

}  // namespace launch
