// Talk and the slash commands other than /join and /rejoin: emotes,
// whispers, squelching, and the moderation commands with the rights each
// needs (kick: administrator, operator or temporary operator; ban and
// unban: administrator or operator).

#include "format.h"
#include "gateway.h"
#include "text.h"

namespace sandbox {

namespace {

constexpr char kNotInChannel[] = "You are not in a channel.";
constexpr char kNotLoggedOn[] = "That user is not logged on.";
constexpr char kNoOneHears[] = "No one hears you.";
constexpr char kMayNotKick[] =
    "You have to be at least a Channel Operator or tempOP to use this "
    "command.";
constexpr char kMayNotBan[] =
    "You have to be at least a Channel Operator to use this command.";
// Shared by /unban and /designate, which ask for different rights: the first tests MayBan, the
// second MayKick.
constexpr char kNotOperator[] = "You are not a channel operator.";

// " (reason)" or nothing.
std::string Because(std::string_view reason) {
  // The leading space belongs to the result, so callers put it straight after a name with "%s%s":
  // "kicked by Al (spam)." with a reason, "kicked by Al." without. A string_view need not end in
  // NUL, hence the explicit length in the format.
  if (reason.empty()) return std::string();
  return Format(" (%.*s)", static_cast<int>(reason.size()), reason.data());
}

}  // namespace

// The line must not be empty, since front() on an empty view is undefined. Whatever does not begin
// with a slash is talk and goes out unchanged.
void Gateway::Dispatch(User& user, std::string_view line) {
  if (line.front() != '/') {
    Talk(user, line);
    return;
  }
  // Built once, on the first command, and searched from the top. The typed word is lowered before
  // the search, so an entry with a capital letter would never match. Aliases are separate rows
  // with the same handler.
  static const struct {
    std::string_view word;
    Handler handler;
  } kCommands[] = {
      {"join", &Gateway::CommandJoin},
      {"rejoin", &Gateway::CommandRejoin},
      {"me", &Gateway::CommandEmote},
      {"emote", &Gateway::CommandEmote},
      {"w", &Gateway::CommandWhisper},
      {"whisper", &Gateway::CommandWhisper},
      {"msg", &Gateway::CommandWhisper},
      {"m", &Gateway::CommandWhisper},
      {"kick", &Gateway::CommandKick},
      {"ban", &Gateway::CommandBan},
      {"unban", &Gateway::CommandUnban},
      {"designate", &Gateway::CommandDesignate},
      {"ignore", &Gateway::CommandIgnore},
      {"squelch", &Gateway::CommandIgnore},
      {"unsquelch", &Gateway::CommandUnignore},
      {"unignore", &Gateway::CommandUnignore},
  };
  std::string_view arguments;
  // For "/W Bob hi" the slash is cut off, "W" becomes "w" and the handler is given what follows
  // the word.
  const std::string word = Lower(SplitWord(line.substr(1), &arguments));
  for (const auto& command : kCommands) {
    if (command.word != word) continue;
    // With the setting off, the break skips the handler and lands on the same answer that a
    // mistyped command gets, so the command seems not to exist.
    if (command.word == "designate" && !settings_.designate) break;
    (this->*command.handler)(user, arguments);
    return;
  }
  Error(user, "Unknown command.");
}

// The speaker gets no copy of his own line; he hears back only when there is nobody to talk to.
void Gateway::Talk(User& user, std::string_view text) {
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    if (user.in_void) {
      Info(user, kNoOneHears);
    } else {
      // Kicked and not yet elsewhere: the talk goes nowhere, unanswered.
      Note(Format("(in no channel) <%s> %.*s: dropped", user.name.c_str(),
                  static_cast<int>(text.size()), text.data()));
    }
    return;
  }
  // This counts members, not willing listeners. With two members of whom the other ignores the
  // speaker, the size is 2, so the loop sends nothing and the speaker is not told.
  if (channel->members().size() == 1) {
    Info(user, kNoOneHears);
    return;
  }
  for (ClientId member : channel->members()) {
    const User* listener = Find(member);
    // The null test has to stand before Ignores, which dereferences the listener. The listener
    // comes first in that call: the question is whether he ignores the speaker, not the reverse.
    if (member == user.id || listener == nullptr || Ignores(*listener, user)) {
      continue;
    }
    // The flags depend on who is looking, so the line is built anew for each listener and cannot
    // be formatted once before the loop.
    Send(member, Format("1005 TALK %s %04x \"%.*s\"", user.name.c_str(),
                        static_cast<unsigned>(FlagsOf(user, listener)),
                        static_cast<int>(text.size()), text.data()));
  }
  Note(Format("[%s] <%s> %.*s", channel->name().c_str(), user.name.c_str(),
              static_cast<int>(text.size()), text.data()));
}

// Works like Talk with two differences: the sender is not skipped in the loop, so he sees his
// emote as the others do, and being alone in the channel needs no special answer.
void Gateway::CommandEmote(User& user, std::string_view arguments) {
  const std::string_view text = arguments;
  // Trim serves only to refuse an emote made of blanks. The text itself is sent with whatever
  // spaces it has.
  if (Trim(text).empty()) {
    Error(user, "Usage: /me <text>");
    return;
  }
  // Used only when there is no channel to loop over. A user who is in no channel and not in the
  // void either gets no reply at all.
  const std::string line_for_self =
      Format("1023 EMOTE %s %04x \"%.*s\"", user.name.c_str(),
             static_cast<unsigned>(FlagsOf(user)),
             static_cast<int>(text.size()), text.data());
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    // In the void he sees his own emote, like anyone alone in a channel.
    if (user.in_void) Send(user.id, line_for_self);
    return;
  }
  for (ClientId member : channel->members()) {
    const User* listener = Find(member);
    if (listener == nullptr || Ignores(*listener, user)) continue;
    Send(member, Format("1023 EMOTE %s %04x \"%.*s\"", user.name.c_str(),
                        static_cast<unsigned>(FlagsOf(user, listener)),
                        static_cast<int>(text.size()), text.data()));
  }
  Note(Format("[%s] * %s %.*s", channel->name().c_str(), user.name.c_str(),
              static_cast<int>(text.size()), text.data()));
}

// Needs no shared channel: the target is looked up among everybody online. One's own name is
// accepted too, and then both the 1004 and the 1010 line go to the same user.
void Gateway::CommandWhisper(User& user, std::string_view arguments) {
  std::string_view text;
  const std::string_view target_name = SplitWord(arguments, &text);
  if (target_name.empty() || text.empty()) {
    Error(user, "Usage: /w <name> <text>");
    return;
  }
  User* target = FindOnline(target_name);
  if (target == nullptr) {
    Error(user, kNotLoggedOn);
    return;
  }
  // Kept in a variable because it decides two things: whether the target gets the line, and
  // whether the log entry is marked.
  const bool ignored = Ignores(*target, user);
  if (!ignored) {
    Send(target->id, Format("1004 WHISPER %s %04x \"%.*s\"", user.name.c_str(),
                            static_cast<unsigned>(FlagsOf(user, target)),
                            static_cast<int>(text.size()), text.data()));
  }
  // Sent even when the target ignores the sender, so the sender cannot learn from the reply that
  // he is squelched. The roles are turned round here: the name and flags are the target's, as the
  // sender sees them.
  Send(user.id, Format("1010 WHISPER %s %04x \"%.*s\"", target->name.c_str(),
                       static_cast<unsigned>(FlagsOf(*target, &user)),
                       static_cast<int>(text.size()), text.data()));
  Note(Format("%s%s -> %s (whisper): %.*s%s", Where(user).c_str(),
              user.name.c_str(), target->name.c_str(),
              static_cast<int>(text.size()), text.data(),
              ignored ? " (ignored)" : ""));
}

// On null the user has already been given the error, so a caller just returns and must not report
// again.
Channel* Gateway::RequireChannel(User& user) {
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) Error(user, kNotInChannel);
  return channel;
}

// Follows the same contract as RequireChannel: null means that the error has been sent. The lookup
// covers everyone online, so membership is tested separately, and a user who is offline and one
// who is elsewhere get the same answer.
Gateway::User* Gateway::RequireMember(User& user, Channel& channel,
                                      std::string_view name) {
  User* member = FindOnline(name);
  if (member == nullptr || !channel.Contains(member->id)) {
    Error(user, "That user is not in your channel.");
    return nullptr;
  }
  return member;
}

// The checks run from channel to rights to arguments to target. Someone without the rights is
// therefore refused before he learns whether the name is in the channel.
void Gateway::CommandKick(User& user, std::string_view arguments) {
  Channel* channel = RequireChannel(user);
  if (channel == nullptr) return;
  if (!MayKick(FlagsOf(user))) {
    Error(user, kMayNotKick);
    return;
  }
  std::string_view reason;
  const std::string_view name = SplitWord(arguments, &reason);
  if (name.empty()) {
    Error(user, "Usage: /kick <name> [reason]");
    return;
  }
  User* target = RequireMember(user, *channel, name);
  if (target == nullptr) return;
  // Compares ids, not names, since RequireMember has already resolved whatever spelling was typed.
  if (target->id == user.id) {
    Error(user, "You cannot kick yourself.");
    return;
  }
  const std::string because = Because(reason);
  ToChannel(*channel,
            Format("1018 INFO \"%s has been kicked by %s%s.\"",
                   target->name.c_str(), user.name.c_str(), because.c_str()));
  // He sees himself leave, and stays in no channel until he joins one.
  Send(target->id, Format("1003 LEAVE %s %04x", target->name.c_str(),
                          static_cast<unsigned>(FlagsOf(*target))));
  Note(Format("[%s] %s kicked %s%s", channel->name().c_str(), user.name.c_str(),
              target->name.c_str(), because.c_str()));
  // Comes last, so that the announcement, the flags and the log entry above are all made while the
  // target is still a member.
  LeaveChannel(*target);
}

// Bans a name, not a connection: the name need not be online or in the channel, which is why
// RequireMember is not used here.
void Gateway::CommandBan(User& user, std::string_view arguments) {
  Channel* channel = RequireChannel(user);
  if (channel == nullptr) return;
  if (!MayBan(FlagsOf(user))) {
    Error(user, kMayNotBan);
    return;
  }
  std::string_view reason;
  const std::string_view name = SplitWord(arguments, &reason);
  if (name.empty()) {
    Error(user, "Usage: /ban <name> [reason]");
    return;
  }
  // Has to compare names because no user has been looked up yet, and has to come before Ban, which
  // would already record the entry.
  if (NamesEqual(name, user.name)) {
    Error(user, "You cannot ban yourself.");
    return;
  }
  // Ban both records the name and reports whether it was new. A repeated ban ends here, with no
  // announcement and nobody removed.
  if (!channel->Ban(name)) {
    Error(user, "That user is already banned.");
    return;
  }
  User* target = FindOnline(name);
  // From here on target means a member of this channel. Someone online elsewhere is treated like
  // someone offline: the ban stands, but he is not moved.
  if (target != nullptr && !channel->Contains(target->id)) target = nullptr;
  // A member is shown under his own spelling, others as typed: "/ban BOB" announces "Bob" if Bob
  // is here, otherwise "BOB". The copy also gives the %s below a terminated string.
  const std::string shown =
      target != nullptr ? target->name : std::string(name);
  const std::string because = Because(reason);
  ToChannel(*channel,
            Format("1018 INFO \"%s has been banned by %s%s.\"", shown.c_str(),
                   user.name.c_str(), because.c_str()));
  Note(Format("[%s] %s banned %s%s", channel->name().c_str(), user.name.c_str(),
              shown.c_str(), because.c_str()));
  // Unlike a kick, which leaves the target in no channel, a ban sends him to the void. It follows
  // the announcement so that he is still a member when that goes out.
  if (target != nullptr) SendToVoid(*target);
}

void Gateway::CommandUnban(User& user, std::string_view arguments) {
  Channel* channel = RequireChannel(user);
  if (channel == nullptr) return;
  if (!MayBan(FlagsOf(user))) {
    Error(user, kNotOperator);
    return;
  }
  // Passing null discards the rest of the line, so "/unban Bob please" unbans Bob.
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /unban <name>");
    return;
  }
  // Works on the ban list alone, with no lookup of a user, so someone who is offline can be
  // unbanned. The name is then announced as it was typed.
  if (!channel->Unban(name)) {
    Error(user, "That user is not banned.");
    return;
  }
  const std::string shown(name);
  ToChannel(*channel, Format("1018 INFO \"%s has been unbanned by %s.\"",
                             shown.c_str(), user.name.c_str()));
  Note(Format("[%s] %s unbanned %s", channel->name().c_str(), user.name.c_str(),
              shown.c_str()));
}

// Reached only when settings_.designate is on, as Dispatch hides the command otherwise. The test
// is MayKick, the wider of the two rights, not MayBan.
void Gateway::CommandDesignate(User& user, std::string_view arguments) {
  Channel* channel = RequireChannel(user);
  if (channel == nullptr) return;
  if (!MayKick(FlagsOf(user))) {
    Error(user, kNotOperator);
    return;
  }
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /designate <name>");
    return;
  }
  User* heir = RequireMember(user, *channel, name);
  if (heir == nullptr) return;
  if (heir->id == user.id) {
    Error(user, "You cannot designate yourself.");
    return;
  }
  // The channel keeps the heir by id. Only the user who designated him is told; neither the heir
  // nor the channel gets a line.
  channel->Designate(heir->id);
  Info(user, Format("%s is your new designated heir.", heir->name.c_str()));
  Note(Format("[%s] %s designated %s as heir", channel->name().c_str(),
              user.name.c_str(), heir->name.c_str()));
}

// Works from anywhere, with no channel needed, but the target must be online.
void Gateway::CommandIgnore(User& user, std::string_view arguments) {
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /ignore <name>");
    return;
  }
  if (NamesEqual(name, user.name)) {
    Error(user, "You cannot ignore yourself.");
    return;
  }
  const User* target = FindOnline(name);
  if (target == nullptr) {
    Error(user, kNotLoggedOn);
    return;
  }
  // Stored by lowered name, not by id, so the entry does not depend on the target's present
  // connection. CommandUnignore lowers its argument the same way, and the two must stay alike or
  // entries could not be removed.
  user.ignored.insert(Lower(target->name));
  // Worked out after the insert and for this viewer, so that whatever the new entry changes in the
  // flags is already in the line.
  Send(user.id, Format("1009 USER %s %04x", target->name.c_str(),
                       static_cast<unsigned>(FlagsOf(*target, &user))));
  Send(user.id,
       Format("1018 INFO \"%s has been squelched.\"", target->name.c_str()));
  Note(Format("%s%s ignores %s", Where(user).c_str(), user.name.c_str(),
              target->name.c_str()));
}

// Looks only at the user's own list, so an entry can be lifted after the other has logged off. The
// number of erased entries tells whether there was one.
void Gateway::CommandUnignore(User& user, std::string_view arguments) {
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /unsquelch <name>");
    return;
  }
  if (user.ignored.erase(Lower(name)) == 0) {
    Send(user.id, "1018 INFO \"User was not being ignored.\"");
    return;
  }
  Send(user.id, "1018 INFO \"No longer ignoring.\"");
  Note(Format("%s%s no longer ignores %.*s", Where(user).c_str(),
              user.name.c_str(), static_cast<int>(name.size()), name.data()));
}

}  // namespace sandbox
