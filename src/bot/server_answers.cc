#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/chat_bot.h"
#include "core/text.h"

namespace vex {

void ChatBot::BanOnOwn(const std::string& name) {
  SendFor({LineClass::kModeration, true}, "/ban %s\r\n", name.c_str());
  const uint64_t lastLineId = sentLines().lastLineId();
  if (lastLineId == 0) return;
  expectations_.BanOffered(name, lastLineId, sentLines().SentAtOf(lastLineId));
}

void ChatBot::TrackRequest(const std::string& requester, std::string claim) {
  // A command that never leaves is claimed by nobody.
  const uint64_t lastLineId = sentLines().lastLineId();
  if (lastLineId == 0) return;
  expectations_.RequestOffered(requester, lastLineId,
                               sentLines().SentAtOf(lastLineId),
                               std::move(claim));
}

void ChatBot::ExpectJoin(const std::string& channelName,
                         const std::string& requester) {
  if (SameChannel(channelName, channel().name())) {
    // Already there: the server will say nothing at all.
    SetHomeChannel(channelName);
    expectations_.ForgetJoin();
    return;
  }
  const uint64_t lastLineId = sentLines().lastLineId();
  if (lastLineId == 0) return;
  expectations_.JoinOffered(channelName, requester, lastLineId,
                            sentLines().SentAtOf(lastLineId));
}

void ChatBot::OnLineSent(uint64_t id) {
  // Most lines are followed by nothing.
  if (expectations_.Empty()) return;
  expectations_.NoteSent(id, platform().MonotonicSeconds());
}

void ChatBot::OnConnected() {
  // Lines of the last connection that never left never will.
  expectations_.Clear();
}

void ChatBot::OnIdle() {
  ChatClient::OnIdle();
  if (bans_.HasTimed()) {
    const int64_t wall = platform().WallSeconds();
    if (bans_.AnyDue(wall)) LiftDueBans(wall);
  }
  // Most turns of the receive loop find nothing to count, log or wait for.
  const bool waiting = !expectations_.Empty();
  if (!waiting && !validationGuard_.HasOpenMinute()) return;
  const int64_t now = platform().MonotonicSeconds();
  if (waiting || validationGuard_.HasMinuteOver(now)) FollowUp(now);
}

void ChatBot::FollowUp(int64_t now) {
  if (validationGuard_.HasMinuteOver(now)) {
    std::vector<std::string> notes;
    validationGuard_.Flush(now, &notes);
    for (const std::string& note : notes) Log("%s", note.c_str());
  }
  const std::vector<std::string> untaken =
      expectations_.UntakenBans(now, [this](const std::string& name) {
        return channel().roster().Find(name) != nullptr;
      });
  for (const std::string& name : untaken) {
    LogLimited(LogKind::kUntakenBan,
               "The ban of %s did not take; kicking instead.", name.c_str());
    SendFor({LineClass::kModeration, true}, "/kick %s\r\n", name.c_str());
  }
  for (const std::string& claim : expectations_.DueClaims(now)) {
    SendFor({LineClass::kCommand}, "%s", claim.c_str());
  }
  if (expectations_.JoinOverdue(now)) JoinRefused();
}

int ChatBot::OnChannel(const std::string& name, int32_t flags,
                       std::string& text) {
  const std::optional<ServerExpectations::PendingJoin>& join =
      expectations_.join();
  if (join && join->sentAt >= 0) {
    if (SameChannel(text, join->channel)) {
      SetHomeChannel(expectations_.TakeJoin()->channel);
    } else {
      JoinRefused();
    }
  }
  return ChatClient::OnChannel(name, flags, text);
}

void ChatBot::JoinRefused() {
  const ServerExpectations::PendingJoin join = *expectations_.TakeJoin();
  SendFor({LineClass::kCommand},
          "/w %s I could not join %s; my home channel stays %s.\r\n",
          join.requester.c_str(), join.channel.c_str(),
          home().homeChannel().c_str());
}

void ChatBot::RelayRefusal(const std::string& text) {
  // The server answers a command at once, so an error is taken for the
  // command that left last, if that left lately; the bot's own commands
  // (a ban on sight, a rejoin) are nobody's request.
  const SentLines& sent = sentLines();
  if (sent.lastCommandSentAt() < 0 ||
      platform().MonotonicSeconds() - sent.lastCommandSentAt() >
          ServerExpectations::kAnswerSeconds) {
    return;
  }
  if (const std::string* requester =
          expectations_.Refused(sent.lastCommandLineId())) {
    std::string words = text;
    StripLineBreaks(words);
    SendFor({LineClass::kCommand}, "/w %s Server: %s\r\n", requester->c_str(),
            words.c_str());
  }
  const std::optional<ServerExpectations::PendingJoin>& join =
      expectations_.join();
  if (join && join->lineId == sent.lastCommandLineId()) JoinRefused();
}

}  // namespace vex
