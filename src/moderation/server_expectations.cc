#include "moderation/server_expectations.h"

#include <algorithm>
#include <utility>

#include "core/text.h"

namespace vex {

void ServerExpectations::BanOffered(std::string_view name, uint64_t id,
                                    int64_t sentAt) {
  for (const OwnBan& ban : bans_) {
    if (EqualFoldingAscii(ban.name, name)) return;
  }
  if (bans_.size() >= kMostOwnBans) bans_.erase(bans_.begin());
  bans_.push_back({std::string(name), id, sentAt});
}

void ServerExpectations::RequestOffered(std::string requester, uint64_t id,
                                        int64_t sentAt, std::string claim) {
  if (requests_.size() >= kMostRequests) requests_.pop_front();
  requests_.push_back(
      {std::move(requester), id, sentAt, false, std::move(claim)});
}

void ServerExpectations::JoinOffered(std::string channelName,
                                     std::string requester, uint64_t id,
                                     int64_t sentAt) {
  join_ = PendingJoin{CutTo(channelName, kMaxNameLength), std::move(requester),
                      id, sentAt};
}

std::optional<ServerExpectations::PendingJoin> ServerExpectations::TakeJoin() {
  std::optional<PendingJoin> taken = std::move(join_);
  join_.reset();
  return taken;
}

void ServerExpectations::NoteSent(uint64_t id, int64_t now) {
  for (OwnBan& ban : bans_) {
    if (ban.lineId == id) ban.sentAt = now;
  }
  for (Request& request : requests_) {
    if (request.lineId == id) request.sentAt = now;
  }
  if (join_ && join_->lineId == id) join_->sentAt = now;
}

void ServerExpectations::Clear() {
  bans_.clear();
  requests_.clear();
  join_.reset();
}

std::vector<std::string> ServerExpectations::UntakenBans(
    int64_t now, const std::function<bool(const std::string&)>& stillThere) {
  std::vector<std::string> untaken;
  std::erase_if(bans_, [&](const OwnBan& ban) {
    if (ban.sentAt < 0 || now - ban.sentAt < kBanTakesSeconds) return false;
    if (stillThere(ban.name)) untaken.push_back(ban.name);
    return true;
  });
  return untaken;
}

std::vector<std::string> ServerExpectations::DueClaims(int64_t now) {
  std::vector<std::string> claims;
  std::erase_if(requests_, [&](Request& request) {
    if (request.sentAt < 0 || now - request.sentAt <= kAnswerSeconds) {
      return false;
    }
    // No error came in time: the server carried the command out.
    if (!request.answered && !request.claim.empty()) {
      claims.push_back(std::move(request.claim));
    }
    return true;
  });
  return claims;
}

const std::string* ServerExpectations::Refused(uint64_t id) {
  for (Request& request : requests_) {
    if (request.lineId != id || request.answered) continue;
    request.answered = true;
    return &request.requester;
  }
  return nullptr;
}

}  // namespace vex
