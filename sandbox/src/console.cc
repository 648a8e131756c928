/*
 * Parses one typed line and turns it into calls on the gateway or into text that answers at once.
 * Lines that start with a slash are console commands; "Name: text" and /as both end in ActAs,
 * which logs the user in if needed and then passes his line on. Calls that return a status print
 * something only when they fail. Between lines the console keeps just its default channel and the
 * wish to quit.
 */
#include "console.h"

#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

std::vector<std::string> Help() {
  return {
      "Act as simulated users:",
      "  Ann: hello            Ann says hello (she joins first if she is new)",
      "  Ann: /me waves        any line, slash commands included",
      "  /as Ann /w Robo hi    the same as 'Ann: /w Robo hi'",
      "  /join Ann [channel]   Ann joins a channel",
      "  /leave Ann            Ann logs off",
      "  /channel NAME         the channel new users join",
      "  /grant Ann RIGHTS     admin, operator, voice, tempop or none",
      "  /rule limit 2 Main    a channel rule: limit N, operators-only,",
      "                        restricted, or open to drop them",
      "  /who                  who is where",
      "  /quit                 stop the server",
  };
}

std::vector<std::string> Outcome(const Status& status) {
  if (status.ok()) return {};
  return {"console: " + status.message()};
}

}  // namespace

std::vector<std::string> Console::Handle(std::string_view line,
                                         Gateway& gateway) {
  // The views cut from the line below point into this copy, so it has to live until the method
  // returns.
  const std::string clean = Sanitize(line);
  line = Trim(clean);
  if (line.empty()) return {};
  std::string_view rest;
  const std::string_view word = SplitWord(line, &rest);
  if (word.front() != '/') {
    // "Ann: /me waves" splits into "Ann:" and "/me waves", so a slash after the name reaches the
    // gateway as Ann's command. A lone colon names nobody and gets the hint below.
    if (word.size() > 1 && word.back() == ':') {
      return ActAs(word.substr(0, word.size() - 1), rest, gateway);
    }
    return {"console: type 'Name: text' to talk as Name, or /help"};
  }
  const std::string command = Lower(word);
  if (command == "/help") return Help();
  if (command == "/quit") {
    // Only sets the flag; whoever feeds the console has to ask quit() after the line.
    quit_ = true;
    return {"console: stopping"};
  }
  if (command == "/who") return gateway.Describe();
  if (command == "/channel") {
    if (!IsValidChannelName(rest)) return {"console: usage: /channel NAME"};
    // Users already logged in stay where they are.
    channel_ = std::string(rest);
    return {"console: simulated users now join " + channel_};
  }
  if (command == "/as") {
    std::string_view said;
    const std::string_view name = SplitWord(rest, &said);
    return ActAs(name, said, gateway);
  }
  if (command == "/join") {
    std::string_view channel;
    const std::string_view name = SplitWord(rest, &channel);
    return Outcome(gateway.JoinSimulated(
        name, channel.empty() ? std::string_view(channel_) : channel));
  }
  if (command == "/grant") {
    std::string_view rights;
    const std::string_view name = SplitWord(rest, &rights);
    return Outcome(gateway.Grant(name, rights));
  }
  if (command == "/rule") return Outcome(gateway.SetRule(rest));
  if (command == "/leave") {
    return Outcome(gateway.LeaveSimulated(SplitWord(rest, nullptr)));
  }
  return {"console: unknown command; type /help"};
}

std::vector<std::string> Console::ActAs(std::string_view name,
                                        std::string_view line,
                                        Gateway& gateway) {
  // Tested before the login, so "Ann:" with no text does not bring Ann in.
  if (line.empty()) return {"console: nothing to say"};
  if (!gateway.HasSimulated(name)) {
    const Status joined = gateway.JoinSimulated(name, channel_);
    if (!joined.ok()) return Outcome(joined);
  }
  return Outcome(gateway.ActAs(name, line));
}

}  // namespace sandbox
