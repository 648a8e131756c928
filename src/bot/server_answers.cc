#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bot/chat_bot.h"
#include "core/text.h"

namespace vex {

namespace {

// How long after one of its lines left the bot takes the server's error
// line as the answer to it.
constexpr int64_t kAnswerSeconds = 3;
// How long the bot gives its own ban before it looks whether it took.
constexpr int64_t kBanTakesSeconds = 5;
// How long a join may go unanswered before the bot gives up on it.
constexpr int64_t kJoinAnswerSeconds = 10;
// Bounds on what the bot waits for, whatever a flood makes it send.
constexpr size_t kMostOwnBans = 64;
constexpr size_t kMostRequests = 32;

}  // namespace

void ChatBot::BanOnOwn(const std::string& name) {
  SendFor({LineClass::kModeration, true}, "/ban %s\r\n", name.c_str());
  const uint64_t lastLineId = sentLines().lastLineId();
  if (lastLineId == 0) return;
  for (const OwnBan& ban : ownBans) {
    if (EqualFoldingAscii(ban.name, name)) return;
  }
  if (ownBans.size() >= kMostOwnBans) ownBans.erase(ownBans.begin());
  ownBans.push_back({name, lastLineId, sentLines().SentAtOf(lastLineId)});
}

void ChatBot::TrackRequest(const std::string& requester, std::string claim) {
  // A command that never leaves is claimed by nobody.
  const uint64_t lastLineId = sentLines().lastLineId();
  if (lastLineId == 0) return;
  if (requests.size() >= kMostRequests) requests.pop_front();
  requests.push_back(
      {requester, lastLineId, sentLines().SentAtOf(lastLineId), false,
       std::move(claim)});
}

void ChatBot::ExpectJoin(const std::string& channelName,
                         const std::string& requester) {
  if (SameChannel(channelName, channel().name())) {
    // Already there: the server will say nothing at all.
    SetHomeChannel(channelName);
    pendingJoin.reset();
    return;
  }
  const uint64_t lastLineId = sentLines().lastLineId();
  if (lastLineId == 0) return;
  pendingJoin =
      PendingJoin{CutTo(channelName, kMaxNameLength), requester, lastLineId,
                  sentLines().SentAtOf(lastLineId)};
}

void ChatBot::OnLineSent(uint64_t id) {
  // Most lines are followed by nothing.
  if (ownBans.empty() && requests.empty() && !pendingJoin) return;
  const int64_t now = platform().MonotonicSeconds();
  for (OwnBan& ban : ownBans) {
    if (ban.lineId == id) ban.sentAt = now;
  }
  for (Request& request : requests) {
    if (request.lineId == id) request.sentAt = now;
  }
  if (pendingJoin && pendingJoin->lineId == id) pendingJoin->sentAt = now;
}

void ChatBot::OnConnected() {
  // Lines of the last connection that never left never will.
  ownBans.clear();
  requests.clear();
  pendingJoin.reset();
}

void ChatBot::OnIdle() {
  ChatClient::OnIdle();
  // Most turns of the receive loop find nothing to count, log or wait for.
  const bool waiting = !ownBans.empty() || !requests.empty() || pendingJoin;
  if (!waiting && !validationGuard.HasOpenMinute()) return;
  const int64_t now = platform().MonotonicSeconds();
  if (waiting || validationGuard.HasMinuteOver(now)) FollowUp(now);
}

void ChatBot::FollowUp(int64_t now) {
  if (validationGuard.HasMinuteOver(now)) {
    std::vector<std::string> notes;
    validationGuard.Flush(now, &notes);
    for (const std::string& note : notes) Log("%s", note.c_str());
  }
  if (!ownBans.empty()) {
    std::vector<std::string> untaken;
    std::erase_if(ownBans, [&](const OwnBan& ban) {
      if (ban.sentAt < 0 || now - ban.sentAt < kBanTakesSeconds) return false;
      if (channel().roster().Find(ban.name) != nullptr) {
        untaken.push_back(ban.name);
      }
      return true;
    });
    for (const std::string& name : untaken) {
      LogLimited(LogKind::kUntakenBan,
                 "The ban of %s did not take; kicking instead.", name.c_str());
      SendFor({LineClass::kModeration, true}, "/kick %s\r\n", name.c_str());
    }
  }
  if (!requests.empty()) {
    std::vector<std::string> claims;
    std::erase_if(requests, [&](Request& request) {
      if (request.sentAt < 0 || now - request.sentAt <= kAnswerSeconds) {
        return false;
      }
      // No error came in time: the server carried the command out.
      if (!request.answered && !request.claim.empty()) {
        claims.push_back(std::move(request.claim));
      }
      return true;
    });
    for (const std::string& claim : claims) {
      SendFor({LineClass::kCommand}, "%s", claim.c_str());
    }
  }
  if (pendingJoin && pendingJoin->sentAt >= 0 &&
      now - pendingJoin->sentAt > kJoinAnswerSeconds) {
    JoinRefused();
  }
}

int ChatBot::OnChannel(const std::string& name, int32_t flags,
                       std::string& text) {
  if (pendingJoin && pendingJoin->sentAt >= 0) {
    if (SameChannel(text, pendingJoin->channel)) {
      SetHomeChannel(pendingJoin->channel);
      pendingJoin.reset();
    } else {
      JoinRefused();
    }
  }
  return ChatClient::OnChannel(name, flags, text);
}

void ChatBot::JoinRefused() {
  SendFor({LineClass::kCommand},
          "/w %s I could not join %s; my home channel stays %s.\r\n",
          pendingJoin->requester.c_str(), pendingJoin->channel.c_str(),
             home().homeChannel().c_str());
  pendingJoin.reset();
}

void ChatBot::RelayRefusal(const std::string& text) {
  // The server answers a command at once, so an error is taken for the
  // command that left last, if that left lately; the bot's own commands
  // (a ban on sight, a rejoin) are nobody's request.
  const SentLines& sent = sentLines();
  if (sent.lastCommandSentAt() < 0 ||
      platform().MonotonicSeconds() - sent.lastCommandSentAt() >
          kAnswerSeconds) {
    return;
  }
  for (Request& request : requests) {
    if (request.lineId != sent.lastCommandLineId() || request.answered) {
      continue;
    }
    request.answered = true;
    std::string words = text;
    StripLineBreaks(words);
    SendFor({LineClass::kCommand}, "/w %s Server: %s\r\n",
            request.requester.c_str(), words.c_str());
    break;
  }
  if (pendingJoin && pendingJoin->lineId == sent.lastCommandLineId()) {
    JoinRefused();
  }
}

}  // namespace vex
