// The system's converter between CP932 and UTF-8, the one source of every
// CP932 reading the host layer gives: iconv on Linux, the system's code page
// 932 on Windows.
#pragma once
#include <cstddef>
#include <string>

namespace platform::detail {

class Converter {
 public:
  // to and from: "UTF-8" or "CP932".
  Converter(const char* to, const char* from);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const;
  // Converts in[0..n), appending to out; true when all of it converted.
  bool Convert(const char* in, std::size_t n, std::string& out);

 private:
  void* state_;
};

}  // namespace platform::detail
