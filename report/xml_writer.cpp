#include "report/xml_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "host/cp932.h"

namespace {
constexpr std::size_t kLineReserve = 1024;
constexpr std::size_t kEscapeReserve = 512;
}  // namespace

ClXmlWriter::ClXmlWriter() {
  line_.reserve(kLineReserve);
  escaped_.reserve(kEscapeReserve);
}

ClXmlWriter::~ClXmlWriter() { Close(); }

std::int16_t ClXmlWriter::Open(platform::Env* env, const char* path) {
  if (env == nullptr || path == nullptr) return -1;
  Close();
  closeFailed_ = false;
  refusal_.clear();
  path_ = path;
  fileFailure_ = env->Open(path_, platform::OpenMode::Write, &owned_);
  if (!owned_) return -1;
  file_ = owned_.get();
  state_ = State::Open;
  return 0;
}

std::int16_t ClXmlWriter::Attach(platform::File* file, const char* path) {
  if (file == nullptr || path == nullptr) return -1;
  Close();
  closeFailed_ = false;
  fileFailure_ = platform::Status();
  path_ = path;
  file_ = file;
  state_ = State::Open;
  return 0;
}

std::int16_t ClXmlWriter::Close() {
  if (file_) {
    if (state_ == State::Open) {
      fileFailure_ = file_->Close();
      closeFailed_ = !fileFailure_;
    }
    file_ = nullptr;
    owned_.reset();
  }
  state_ = State::Detached;
  return 0;
}

void ClXmlWriter::Fail() {
  if (state_ != State::Open) return;
  file_->Close();
  state_ = State::Failed;
}

int ClXmlWriter::WriteBytes(const char* data, std::size_t size) {
  if (state_ != State::Open) return 0;
  if (platform::Status s = file_->Write(data, size); !s) {
    fileFailure_ = std::move(s);
    // A failed or short write ends the document: the file is closed and
    // every later write fails the same way.
    Fail();
    return 0;
  }
  return 1;
}

std::size_t ClXmlWriter::FirstUnwritable(std::string_view text) {
  std::size_t unreadable = platform::FirstUnreadable(text);
  std::size_t end = unreadable == std::string_view::npos ? text.size() : unreadable;
  // Control bytes are checked up to the first unreadable character only:
  // past it the character boundaries are unknown. Before it a byte below
  // 0x20 always starts a character (no trail byte is below 0x40), so the
  // bytes are checked one by one; eight at a time, looking into a word only
  // when it holds a byte below 0x20 (a tab is one).
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const auto bad = [&text](std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    return c < 0x20 && c != '\t';
  };
  std::size_t i = 0;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (((w - 0x20 * kOnes) & ~w & kHighs) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (bad(k)) return k;
  }
  for (; i < end; ++i)
    if (bad(i)) return i;
  return unreadable;
}

bool ClXmlWriter::Writable(const char* name, const char* attr, const char* value) {
  if (value == nullptr) return true;
  const std::string_view text(value);
  const std::size_t bad = FirstUnwritable(text);
  if (bad == std::string_view::npos) return true;
  // The whole value in hex (the first 64 bytes of a long one), the refused
  // byte in brackets: enough to find it in the engine's data.
  std::string refusal = name != nullptr ? name : "";
  if (attr != nullptr) refusal.append(" attribute ").append(attr);
  if (!subject_.empty()) refusal.append(" (").append(subject_).append(")");
  refusal.append(": byte ").append(std::to_string(bad + 1)).append(" of ");
  refusal.append(std::to_string(text.size())).append(" cannot be written (");
  char piece[8];
  constexpr std::size_t kShown = 64;
  const std::size_t from = bad >= kShown ? bad - kShown / 2 : 0;
  const std::size_t to = std::min(text.size(), from + kShown);
  if (from > 0) refusal.append("... ");
  for (std::size_t i = from; i < to; ++i) {
    std::snprintf(piece, sizeof piece, i == bad ? "[%02X]" : "%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[i])));
    if (i > from) refusal += ' ';
    refusal += piece;
  }
  if (to < text.size()) refusal.append(" ...");
  refusal += ')';
  refusal_ = std::move(refusal);
  // The document must not go on without the text, nor with it.
  Fail();
  return false;
}

bool ClXmlWriter::AttributesWritable(const char* name, const char* attr1, const char* value1,
                                     const char* attr2, const char* value2) {
  if (attr1 == nullptr || value1 == nullptr) return true;
  if (!Writable(name, attr1, value1)) return false;
  if (attr2 == nullptr || value2 == nullptr) return true;
  return Writable(name, attr2, value2);
}

int ClXmlWriter::WriteRaw(const char* text) {
  if (text == nullptr) return 0;
  return WriteBytes(text, std::strlen(text));
}

const char* ClXmlWriter::Escape(const char* text) {
  if (text == nullptr) {
    escaped_.clear();
    return escaped_.c_str();
  }
  // The input may be an earlier result: escape from a copy then.
  std::less_equal<const char*> le;
  if (le(escaped_.data(), text) && le(text, escaped_.data() + escaped_.size())) {
    work_.assign(text);
    text = work_.c_str();
  }
  escaped_.clear();
  for (const char* p = text; *p != '\0'; ++p) {
    // Byte by byte is safe on CP932: no trail byte is below 0x40. The bytes
    // up to the next one to escape are copied as one run.
    const std::size_t run = std::strcspn(p, "&<>\"'");
    escaped_.append(p, run);
    p += run;
    if (*p == '\0') break;
    switch (*p) {
      case '&':
        escaped_ += "&amp;";
        break;
      case '>':
        escaped_ += "&gt;";
        break;
      case '<':
        escaped_ += "&lt;";
        break;
      case '"':
        escaped_ += "&quot;";
        break;
      case '\'':
        escaped_ += "&apos;";
        break;
      default:
        escaped_ += *p;
        break;
    }
  }
  return escaped_.c_str();
}

void ClXmlWriter::BeginLine(int indent) {
  line_.clear();
  if (indent > 0) line_.append(static_cast<std::size_t>(indent), '\t');
}

void ClXmlWriter::AppendEscaped(const char* text) {
  if (text == nullptr) return;
  // As Escape, straight into the line.
  for (const char* p = text;;) {
    const std::size_t run = std::strcspn(p, "&<>\"'");
    line_.append(p, run);
    p += run;
    switch (*p) {
      case '\0':
        return;
      case '&':
        line_ += "&amp;";
        break;
      case '>':
        line_ += "&gt;";
        break;
      case '<':
        line_ += "&lt;";
        break;
      case '"':
        line_ += "&quot;";
        break;
      default:
        line_ += "&apos;";
        break;
    }
    ++p;
  }
}

void ClXmlWriter::AppendAttributes(const char* attr1, const char* value1, const char* attr2,
                                   const char* value2) {
  if (attr1 == nullptr || value1 == nullptr) return;
  line_ += ' ';
  line_ += attr1;
  line_ += "=\"";
  AppendEscaped(value1);
  line_ += '"';
  if (attr2 == nullptr || value2 == nullptr) return;
  line_ += ' ';
  line_ += attr2;
  line_ += "=\"";
  AppendEscaped(value2);
  line_ += '"';
}

int ClXmlWriter::WriteStartTag(int indent, const char* name, const char* attr1, const char* value1,
                               const char* attr2, const char* value2) {
  if (!AttributesWritable(name, attr1, value1, attr2, value2)) return 0;
  BeginLine(indent);
  line_ += '<';
  if (name != nullptr) line_ += name;
  AppendAttributes(attr1, value1, attr2, value2);
  line_ += ">\r\n";
  return WriteBytes(line_.data(), line_.size());
}

int ClXmlWriter::WriteEndTag(int indent, const char* name) {
  BeginLine(indent);
  line_ += "</";
  if (name != nullptr) line_ += name;
  line_ += ">\r\n";
  return WriteBytes(line_.data(), line_.size());
}

int ClXmlWriter::WriteElement(int indent, const char* name, const char* text, const char* attr1,
                              const char* value1, const char* attr2, const char* value2) {
  if (!AttributesWritable(name, attr1, value1, attr2, value2) || !Writable(name, nullptr, text)) {
    return 0;
  }
  BeginLine(indent);
  line_ += '<';
  if (name != nullptr) line_ += name;
  AppendAttributes(attr1, value1, attr2, value2);
  line_ += '>';
  AppendEscaped(text);
  line_ += "</";
  if (name != nullptr) line_ += name;
  line_ += ">\r\n";
  return WriteBytes(line_.data(), line_.size());
}
