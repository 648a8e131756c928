#ifndef VEX_MODERATION_COMMAND_TABLE_H_
#define VEX_MODERATION_COMMAND_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vex {

class CommandContext;

// Runs one whispered command for `speaker` with the rest of the whisper;
// nonzero when handled.
using CommandHandler = int (*)(CommandContext& bot, const std::string& speaker,
                               const char* arguments);

struct CommandSlot {
  char name[20];  // at most 19 characters
  int32_t minimumLevel;
  CommandHandler handler;  // null marks a free slot
};

// The command words, in an open-addressed table of 128 slots keyed by
// NameHash with linear probing.
class CommandTable {
 public:
  static constexpr int kSlots = 128;

  // Frees every slot.
  void Clear();
  // Puts a command into the first free slot from its home slot on. A name
  // registered twice fills two slots.
  void Register(const char* name, int32_t minimumLevel, CommandHandler handler);
  // Looks the first word of `text` up and runs its handler when `level`
  // reaches the command's minimum: 1 when a handler ran and returned
  // nonzero, else 0.
  int Run(CommandContext& bot, const std::string& speaker, int32_t level,
          const char* text) const;
  // The slot of the command that the first word of `text` names when
  // `level` reaches its minimum, with `rest` set to the arguments; -1 when
  // the whisper runs no command.
  int Resolve(const char* text, int32_t level, const char** rest) const;
  // The same whatever the level: the slot of the command that the first
  // word of `text` names, or -1 when it names none.
  int Named(const char* text, const char** rest) const;
  // The slot a lookup of `word` stops at, or -1 when it names no command.
  int Lookup(const char* word) const;
  // The same for a word whose NameHash is known.
  int Lookup(const char* word, uint32_t hash) const;

  const CommandSlot& Slot(int index) const { return slots_[index]; }
  // Changes with every Register and Clear, and is never the same for two
  // tables: what was looked up in a table holds while its stamp does.
  uint64_t Stamp() const { return stamp_; }

 private:
  // Whether a registered name may equal `word` (`length` bytes): most
  // whispers are no command, and are told so without hashing them.
  bool MayBeRegistered(const char* word, size_t length) const;

  std::array<CommandSlot, kSlots> slots_{};
  // By the low five bits of a registered name's folded first byte, a bit
  // for each length of such names.
  std::array<uint32_t, 32> lengthsByFirst_{};
  uint64_t stamp_ = NextStamp();
  static uint64_t NextStamp();
};

// The process-wide command table.
CommandTable& TheCommandTable();

// A hash of a NUL-terminated name with a-z folded to A-Z; never 0.
uint32_t NameHash(const char* name);

// Copies the first word of `source` (at most capacity - 1 characters) into
// `word` and returns where the rest begins: after the white space behind the
// word, or at the uncopied remainder of a word that was cut. Null, and
// `word` untouched, when capacity is 1 or less.
const char* FirstWord(const char* source, std::string* word, size_t capacity);

}  // namespace vex

#endif  // VEX_MODERATION_COMMAND_TABLE_H_
