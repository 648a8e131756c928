// The bot's book of the bans made by command: read at start-up, saved at
// each change, and the bans whose time is up lifted from the idle tick.

#include <string>
#include <utility>
#include <vector>

#include "bot/chat_bot.h"
#include "core/note_log.h"

namespace vex {

namespace {

// Lifted in one turn of the receive loop, at most: the rest follow a turn
// later, so that a long wait's worth of bans cannot crowd the bot's own
// moderation out of its queue.
constexpr size_t kMostLiftedAtOnce = 4;

}  // namespace

void ChatBot::LoadBans() {
  const std::string& path = banPath_;
  NoteLog notes(mutableLog());
  notes.Begin(path);
  std::string failure;
  const bool loaded = bans_.Load(
      path, [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  keepsBans_ = loaded;
  if (!loaded) {
    // Saving over a file that could not be read would lose its bans.
    Problem(
        "Cannot read the ban file: %s; no ban is kept or lifted on time "
        "until the bot is started again.",
        failure.c_str());
    return;
  }
  if (!bans_.empty()) {
    const size_t count = bans_.bans().size();
    Log("Read %zu %s from %s.", count, count == 1 ? "ban" : "bans",
        path.c_str());
  }
}

void ChatBot::RecordBan(BanBook::Ban ban, const std::string& requester) {
  const std::string dropped = bans_.Add(std::move(ban));
  if (!dropped.empty()) {
    Log("The ban file holds at most %zu bans: forgot the ban of %s.",
        BanBook::kMostBans, dropped.c_str());
  }
  SaveBans(requester);
}

void ChatBot::ForgetBan(std::string_view name, const std::string& requester) {
  if (bans_.Remove(name)) SaveBans(requester);
}

void ChatBot::SaveBans(const std::string& requester) {
  std::string failure;
  std::string reason;
  if (bans_.Save(banPath_, &failure, &reason)) return;
  mutableLog().ProblemLimited(LogKind::kFailedBanSave,
                              "Cannot save the ban file: %s", failure.c_str());
  if (!requester.empty()) {
    Send("/w %s Could not save the ban file: %s\r\n", requester.c_str(),
         reason.c_str());
  }
}

void ChatBot::LiftDueBans(int64_t now) {
  // Only an operator's unban is taken: a ban that is up waits until the
  // bot is one again.
  if (!loginWatch().confirmed() || !HasOperatorRights()) return;
  std::vector<std::string> due = bans_.Due(now);
  if (due.size() > kMostLiftedAtOnce) due.resize(kMostLiftedAtOnce);
  for (const std::string& name : due) {
    const BanBook::Ban* ban = bans_.Find(name);
    LogLimited(LogKind::kLiftedBan,
               "The ban of %s that %s made is up; lifting it.", name.c_str(),
               ban->requester.c_str());
    SendFor({LineClass::kModeration, true}, "/unban %s\r\n", name.c_str());
    bans_.Remove(name);
  }
  SaveBans("");
}

}  // namespace vex
