// The report's line writer: every line is one declaration, start tag, end tag
// or leaf element, indented with tabs and ended with CR LF, and reaches the
// file in one write. It keeps no element stack; callers nest by indent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/env.h"
#include "statements/xml_lines.h"

class ClXmlWriter : public ClXmlLines {
 public:
  ClXmlWriter();
  ~ClXmlWriter() override;
  ClXmlWriter(const ClXmlWriter&) = delete;
  ClXmlWriter& operator=(const ClXmlWriter&) = delete;

  // Opens `path` (Windows form) for writing through `env`: created or
  // truncated, not shared. 0 when open; -1 when env or path is null (nothing
  // is stored) or the file cannot be opened.
  std::int16_t Open(platform::Env* env, const char* path);
  // Attaches a file the caller opened and keeps owning; `path` names it.
  // 0 when attached; -1 when file or path is null.
  std::int16_t Attach(platform::File* file, const char* path);
  // Writes the bytes of `text` without its zero. 1 when written; 0 when no
  // file is open or the write fails (the file is then closed for good).
  int WriteRaw(const char* text);
  int WriteStartTag(int indent, const char* name, const char* attr1 = nullptr,
                    const char* value1 = nullptr, const char* attr2 = nullptr,
                    const char* value2 = nullptr) override;
  int WriteEndTag(int indent, const char* name) override;
  int WriteElement(int indent, const char* name, const char* text, const char* attr1 = nullptr,
                   const char* value1 = nullptr, const char* attr2 = nullptr,
                   const char* value2 = nullptr) override;
  // The escaped form of `text` (& > < " ' as entity references), in a buffer
  // of the writer that the next call overwrites. Any length.
  const char* Escape(const char* text);
  // The offset of the first byte of `text` that a CP932 XML document cannot
  // carry as it is: a control byte other than tab (XML has no place for most
  // of them, and CR or LF would break the document's one-element lines), or
  // a character without a CP932 reading. npos when every byte is fine.
  static std::size_t FirstUnwritable(std::string_view text);
  void SetSubject(std::string subject) override { subject_ = std::move(subject); }
  // What the writer refused when a text could not be written (UTF-8, one
  // line: element, attribute, subject and the bytes in hex); empty when
  // nothing was refused. The file is then closed as after a failed write.
  const std::string& Refusal() const { return refusal_; }

  // Closes and detaches the file. Always 0; harmless when repeated.
  std::int16_t Close();

  // The last line an element operation composed (also when its write failed).
  const std::string& LastLine() const { return line_; }
  const std::string& Path() const { return path_; }
  bool IsOpen() const { return state_ == State::Open; }
  bool HasFailed() const { return state_ == State::Failed; }
  // True when the last Close of an open file failed (its content may not
  // have reached the disk).
  bool CloseFailed() const { return closeFailed_; }
  // Why the file failed: the reason of the failed write or Close; success
  // when the file itself did not fail.
  const platform::Status& FileFailure() const { return fileFailure_; }

 private:
  enum class State { Detached, Open, Failed };
  void BeginLine(int indent);
  // Appends the written attribute pairs by the pair rules.
  void AppendAttributes(const char* attr1, const char* value1, const char* attr2,
                        const char* value2);
  void AppendEscaped(const char* text);
  int WriteBytes(const char* data, std::size_t size);
  // False (and the writer failed) when a value cannot be written.
  bool Writable(const char* name, const char* attr, const char* value);
  bool AttributesWritable(const char* name, const char* attr1, const char* value1,
                          const char* attr2, const char* value2);
  void Fail();

  std::unique_ptr<platform::File> owned_;  // when the writer opened it
  platform::File* file_ = nullptr;
  std::string path_;
  State state_ = State::Detached;
  bool closeFailed_ = false;
  platform::Status fileFailure_;
  // Reused for every line and value: they grow to the longest one seen and
  // keep their capacity, so steady-state writing allocates nothing.
  std::string line_;
  std::string escaped_;
  std::string work_;
  std::string subject_;
  std::string refusal_;
};
