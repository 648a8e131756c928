#include "moderation/command_table.h"

#include <atomic>
#include <cstring>

#include "core/text.h"

namespace vex {

namespace {

constexpr uint32_t kHashTable[16] = {
    0x98AA3D0C, 0xF67BCA9E, 0xC46CA84C, 0x2AC9D845, 0x9A1CF1DD, 0x6450148E,
    0x8516213D, 0xC0882BBF, 0xF10C2A9C, 0x9D7CF013, 0xCD845F5E, 0x1D4BD837,
    0x1055F69A, 0xA6A87DCD, 0x312D8D9E, 0x645A1CEC};

constexpr size_t kCommandWordCapacity = 20;

int HomeSlot(const char* name) {
  return static_cast<int>(NameHash(name) & 0x7F);
}

// Folded first, so that "Validate" and "validate" both give 22. Different bytes may share a key,
// which costs only a needless lookup.
size_t FirstKey(const char* name) {
  return static_cast<unsigned char>(FoldAscii(name[0])) & 31;
}

}  // namespace

uint32_t NameHash(const char* name) {
  uint32_t a = 0x7FED7FED;
  uint32_t b = 0xEEEEEEEE;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
       *p != 0; ++p) {
    uint32_t c = *p;
    // Both letter cases must hash alike, or a lookup would start at another slot than Register
    // did.
    if (c >= 0x61 && c <= 0x7A) c -= 0x20;
    a = (a + b) ^ (kHashTable[c >> 4] - kHashTable[c & 0x0F]);
    b = c + 33 * b + a + 3;
  }
  return a == 0 ? 1 : a;
}

const char* FirstWord(const char* source, std::string* word, size_t capacity) {
  if (capacity <= 1) return nullptr;
  size_t i = 0;
  while (source[i] != '\0' && !IsWhiteSpace(source[i]) && i < capacity - 1) {
    ++i;
  }
  word->assign(source, i);
  while (IsWhiteSpace(source[i])) ++i;
  return source + i;
}

CommandTable& TheCommandTable() {
  static CommandTable table;
  return table;
}

uint64_t CommandTable::NextStamp() {
  // Counting starts at 1, so a stamp of 0 can stand for "nothing looked up yet", as Help uses it.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void CommandTable::Clear() {
  slots_ = {};
  lengthsByFirst_ = {};
  stamp_ = NextStamp();
}

void CommandTable::Register(const char* name, int32_t minimumLevel,
                            CommandHandler handler) {
  int s = HomeSlot(name);
  int probes = 0;
  while (slots_[s].handler != nullptr) {
    if (++probes == kSlots) return;  // full
    s = (s + 1) & 0x7F;
  }
  CommandSlot& slot = slots_[s];
  std::strncpy(slot.name, name, sizeof slot.name);
  // strncpy writes no NUL when the name fills the array.
  slot.name[sizeof slot.name - 1] = '\0';
  slot.minimumLevel = minimumLevel;
  slot.handler = handler;
  stamp_ = NextStamp();
  lengthsByFirst_[FirstKey(slot.name)] |= uint32_t{1} << std::strlen(slot.name);
}

bool CommandTable::MayBeRegistered(const char* word, size_t length) const {
  // The length test comes first because shifting a 32-bit value by 32 or more is undefined.
  return length < 32 && ((lengthsByFirst_[FirstKey(word)] >> length) & 1) != 0;
}

int CommandTable::Lookup(const char* word) const {
  if (!MayBeRegistered(word, std::strlen(word))) return -1;
  return Lookup(word, NameHash(word));
}

int CommandTable::Lookup(const char* word, uint32_t hash) const {
  int s = static_cast<int>(hash & 0x7F);
  for (int probes = 0; probes < kSlots && slots_[s].handler != nullptr;
       ++probes) {
    if (EqualFoldingAscii(slots_[s].name, word)) return s;
    s = (s + 1) & 0x7F;
  }
  return -1;
}

int CommandTable::Resolve(const char* text, int32_t level,
                          const char** rest) const {
  const int s = Named(text, rest);
  if (s < 0 || level < slots_[s].minimumLevel) return -1;
  return s;
}

int CommandTable::Named(const char* text, const char** rest) const {
  // FirstWord without the copy: most whispers are talk, and their first
  // word is turned away before it is copied and hashed.
  size_t length = 0;
  while (length < kCommandWordCapacity - 1 && text[length] != '\0' &&
         !IsWhiteSpace(text[length])) {
    ++length;
  }
  const char* after = text + length;
  while (IsWhiteSpace(*after)) ++after;
  *rest = after;
  if (!MayBeRegistered(text, length)) return -1;
  const std::string word(text, length);
  return Lookup(word.c_str(), NameHash(word.c_str()));
}

int CommandTable::Run(CommandContext& bot, const std::string& speaker,
                      int32_t level, const char* text) const {
  const char* rest = nullptr;
  const int s = Resolve(text, level, &rest);
  if (s < 0) return 0;
  return slots_[s].handler(bot, speaker, rest) != 0 ? 1 : 0;
}

}  // namespace vex
