// ParseEventLine against the C runtime: outside the six text-only codes the
// code, name and flags must be what sscanf(line, "%d %s %s %x") reads (the
// code first read as atoi reads it), and for every line the text is the part
// between the first and the last double quote within the 255 bytes after
// the first one. A name token over 127 characters must be flagged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/chat_event.h"
#include "core/format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A line as the receive loop hands it over ends at its first NUL.
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(std::strlen(line.c_str()));

  vex::EventFields fields;
  VEX_FUZZ_CHECK(vex::ParseEventLine(line.c_str(), &fields) == 1, line);

  int code = std::atoi(line.c_str());
  std::vector<char> word(line.size() + 1, '\0');
  std::vector<char> name(line.size() + 1, '\0');
  unsigned int flags = 0;
  if (!vex::IsTextOnlyEvent(code)) {
    std::sscanf(line.c_str(), "%d %s %s %x", &code, word.data(), name.data(),
                &flags);
  }
  std::string text;
  if (const char* quote = std::strchr(line.c_str(), '"')) {
    char buffer[256] = {};
    std::strncpy(buffer, quote + 1, 256);
    buffer[255] = '\0';
    if (char* last = std::strrchr(buffer, '"')) *last = '\0';
    text = buffer;
  }
  const std::string expectedName = name.data();

  const std::string what =
      vex::Format("code %d/%d name [%s]/[%s] flags %x/%x text [%s]/[%s]: ",
                  fields.code, code, fields.name.c_str(), expectedName.c_str(),
                  static_cast<unsigned>(fields.flags), flags,
                  fields.text.c_str(), text.c_str()) +
      line;
  VEX_FUZZ_CHECK(fields.code == code, what);
  VEX_FUZZ_CHECK(fields.name == expectedName, what);
  VEX_FUZZ_CHECK(fields.nameTooLong == (expectedName.size() > 127), what);
  VEX_FUZZ_CHECK(static_cast<unsigned>(fields.flags) == flags, what);
  VEX_FUZZ_CHECK(fields.text == text, what);
  return 0;
}
