/*
 * Wraps an iconv descriptor that converts from one encoding to another. ok reports whether opening
 * it succeeded. Convert appends the output for a whole input buffer, at most 64 bytes at a time.
 */
#include "host/text_converter.h"

#include <iconv.h>

#include <cerrno>

namespace platform::detail {

namespace {

iconv_t Cd(void* state) { return static_cast<iconv_t>(state); }
// iconv_open returns (iconv_t)-1 on failure.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

Converter::Converter(const char* to, const char* from) : state_(iconv_open(to, from)) {}

Converter::~Converter() {
  if (ok()) iconv_close(Cd(state_));
}

bool Converter::ok() const { return Cd(state_) != kNoConverter; }

bool Converter::Convert(const char* in, std::size_t n, std::string& out) {
  iconv_t cd = Cd(state_);
  // The shift state is reset so that each call starts fresh.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[64];
  char* src = const_cast<char*>(in);
  std::size_t left = n;
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    // E2BIG only means the 64-byte buffer filled up, so the loop continues. Any other error, such
    // as invalid or incomplete input, returns false with the partial output already appended.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  char* dst = buf;
  std::size_t room = sizeof buf;
  // This final call with no input writes any closing shift sequence.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<std::size_t>(dst - buf));
  return true;
}

}  // namespace platform::detail
