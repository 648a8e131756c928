#include "bench/event_mix.h"

#include <algorithm>
#include <random>

#include "core/format.h"

namespace vex::bench {

namespace {

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  size_t Below(size_t n) {
    return static_cast<size_t>(engine_() % static_cast<uint64_t>(n));
  }
  // True with the chance `percent` in 100.
  bool Percent(size_t percent) { return Below(100) < percent; }
  template <typename T, size_t N>
  const T& Pick(const T (&choices)[N]) {
    return choices[Below(N)];
  }

 private:
  std::mt19937_64 engine_;
};

constexpr char kSuffixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Channel talk among the users; %s is another user present.
constexpr const char* kChatter[] = {
    "lol",
    "brb",
    "ok",
    "gg %s",
    "hi %s",
    "hello everyone",
    "anyone up for a game?",
    "%s: did you see that?",
    "%s you there?",
    "see you later %s",
    "where is %s",
    "what time is it",
    "haha that was close",
    "i think the new map is great but the last patch broke the ladder",
    "does anyone know when the tournament starts this weekend?",
    "%s, your base is under attack",
    "everyone ready?",
    "thanks %s",
    "nah i'm out for tonight, need to get some sleep before work",
    "Who wants to trade?",
};

// Channel talk meant for the bot.
constexpr const char* kAddressed[] = {
    "hi Robo",
    "Robo, how are you?",
    "hey robo",
    "robo what time is it",
    "who are you robo?",
    "Robo hug me please",
    "how are you, Robo?",
    "robo are you a bot",
    "bye robo",
    "robo tell me a joke",
    "i think robo is cool",
    "Robo: where is everyone?",
};

constexpr const char* kAbusive[] = {"Robo: kiss me", "robo fuck you"};

constexpr const char* kWhispers[] = {
    "hello",       "what are you",  "help",
    "how are you", "are you a bot", "kick %s",
    "hi there",    "where is %s",   "validate wrong-password",
};

constexpr const char* kEmotes[] = {"waves", "laughs at %s", "dances",
                                   "waves at Robo", "hugs Robo"};

constexpr const char* kNotices[] = {
    "1018 INFO \"No one hears you.\"\r\n",
    "1006 BROADCAST \"The server goes down for maintenance in an hour.\"\r\n",
    "1019 ERROR \"That user is not logged on.\"\r\n",
};

// The presence of every user while the mix is made.
class Channel {
 public:
  Channel(size_t users, Random& random)
      : present_(users, true),
        maxAbsent_(std::max<size_t>(1, std::min<size_t>(users / 4, 64))),
        random_(random) {}

  // A user present now; most talk comes from the first few users.
  size_t Talker() {
    const size_t talkers = std::min<size_t>(present_.size(), 256);
    for (;;) {
      const size_t user =
          random_.Percent(80) ? random_.Below(talkers) : Someone();
      if (present_[user]) return user;
    }
  }
  size_t AnyPresent() {
    for (;;) {
      const size_t user = Someone();
      if (present_[user]) return user;
    }
  }
  bool MayLeave() const { return absent_.size() < maxAbsent_; }
  bool MayJoin() const { return !absent_.empty(); }
  size_t Leave() {
    const size_t user = AnyPresent();
    present_[user] = false;
    absent_.push_back(user);
    return user;
  }
  size_t Join() {
    const size_t at = random_.Below(absent_.size());
    const size_t user = absent_[at];
    absent_.erase(absent_.begin() + static_cast<std::ptrdiff_t>(at));
    present_[user] = true;
    return user;
  }

 private:
  // Most of what happens happens to the channel's regulars, the first
  // thousand users; one event in ten is about anybody at all.
  size_t Someone() {
    const size_t regulars = std::min<size_t>(present_.size(), 1000);
    return random_.Percent(90) ? random_.Below(regulars)
                               : random_.Below(present_.size());
  }

  std::vector<bool> present_;
  std::vector<size_t> absent_;
  size_t maxAbsent_;
  Random& random_;
};

std::string WithName(const char* format, const std::string& name) {
  // The formats are the constant tables above; only some take a name.
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

std::string Repeated(const std::string& piece, size_t length) {
  std::string text;
  while (text.size() < length) text += piece;
  text.resize(length);
  return text;
}

// A normalised line never begins or ends with a blank.
std::string TrimmedTo(std::string text, size_t length) {
  text.resize(length);
  if (text.back() == ' ') text.back() = 'x';
  return text;
}

}  // namespace

std::vector<std::string> MakeUserNames(size_t count, uint32_t seed) {
  Random random(seed);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // A random stem of 4 to 11 characters and the index in four base-36
    // digits: the last four characters alone keep the names distinct.
    std::string name;
    const size_t stem = 4 + random.Below(8);
    for (size_t k = 0; k < stem; ++k) {
      char c = kLetters[random.Below(26)];
      if ((k == 0 && random.Percent(60)) || random.Percent(8)) c -= 'a' - 'A';
      if (k > 0 && random.Percent(6)) c = random.Percent(50) ? '_' : '-';
      name += c;
    }
    size_t index = i;
    char suffix[4];
    for (int k = 3; k >= 0; --k) {
      suffix[k] = kSuffixDigits[index % 36];
      index /= 36;
    }
    name.append(suffix, 4);
    names.push_back(std::move(name));
  }
  return names;
}

EventMix MakeEventMix(const std::vector<std::string>& users, size_t lines,
                      uint32_t seed) {
  Random random(seed);
  Channel channel(users.size(), random);
  EventMix mix;
  auto add = [&mix](const std::string& line) {
    mix.bytes += line;
    ++mix.lines;
  };
  auto other = [&](size_t speaker) -> const std::string& {
    size_t user = channel.AnyPresent();
    if (user == speaker && users.size() > 1) user = channel.AnyPresent();
    return users[user];
  };
  while (mix.lines < lines) {
    const size_t roll = random.Below(100);
    if (roll < 52) {
      const size_t speaker = channel.Talker();
      add(Format("1005 TALK %s 0010 \"%s\"\r\n", users[speaker].c_str(),
                 WithName(random.Pick(kChatter), other(speaker)).c_str()));
    } else if (roll < 60) {
      const size_t speaker = channel.Talker();
      const char* text =
          random.Percent(5) ? random.Pick(kAbusive) : random.Pick(kAddressed);
      add(Format("1005 TALK %s 0010 \"%s\"\r\n", users[speaker].c_str(), text));
    } else if (roll < 66) {
      const size_t speaker = channel.Talker();
      add(Format("1004 WHISPER %s 0010 \"%s\"\r\n", users[speaker].c_str(),
                 WithName(random.Pick(kWhispers), other(speaker)).c_str()));
    } else if (roll < 71) {
      const size_t speaker = channel.Talker();
      add(Format("1023 EMOTE %s 0010 \"%s\"\r\n", users[speaker].c_str(),
                 WithName(random.Pick(kEmotes), other(speaker)).c_str()));
    } else if (roll < 76) {
      add(Format("1001 USER %s 0010 [CHAT]\r\n",
                 users[channel.AnyPresent()].c_str()));
    } else if (roll < 92) {
      if (channel.MayJoin() && (!channel.MayLeave() || random.Percent(50))) {
        add(Format("1002 JOIN %s 0010 [CHAT]\r\n",
                   users[channel.Join()].c_str()));
      } else {
        add(Format("1003 LEAVE %s 0010\r\n", users[channel.Leave()].c_str()));
      }
    } else if (roll < 98) {
      add(Format("1009 USER %s %s\r\n", users[channel.AnyPresent()].c_str(),
                 random.Percent(50) ? "0012" : "0010"));
    } else {
      add(random.Pick(kNotices));
    }
  }
  // Everybody back, so that the next replay starts from the same channel.
  while (channel.MayJoin()) {
    add(Format("1002 JOIN %s 0010 [CHAT]\r\n", users[channel.Join()].c_str()));
  }
  return mix;
}

const std::vector<std::string>& ResponderLineKinds() {
  static const std::vector<std::string> kinds = {"chatter", "abusive", "blanks",
                                                 "near-miss"};
  return kinds;
}

std::string MakeResponderLine(const std::string& kind, size_t length) {
  const std::string chatter =
      "i think the new map is great but the last patch broke the ladder and "
      "nobody knows when the tournament starts this weekend ";
  if (kind == "abusive") {
    const std::string end = " kiss me";
    return TrimmedTo(Repeated(chatter, length - end.size()),
                     length - end.size()) +
           end;
  }
  if (kind == "blanks") {
    // The words that the patterns opening with "*~" look for, so that no
    // quick test passes them over, then the run of blanks that those
    // patterns must cross from every place in it.
    const std::string words = Repeated(
        "masturbate; meet; eat; hug; embrace; take; wrap; later; how; yonder ",
        length / 4);
    return words + std::string(length - words.size() - 2, ' ') + "ok";
  }
  if (kind == "near-miss") {
    // Every word that the patterns look for, but never a blank, which
    // nearly all of them need somewhere: no quick test can pass them over
    // and the matcher has to go to the end of the line for each.
    return TrimmedTo(
        Repeated("kiss,me,spank,bite,my,suck,screw,you,blow,eat,fuck,off,"
                 "marry,sleep,with,spread,sex,masturbate,debase,yourself,hug,"
                 "embrace,take,wrap,arm,later,how,are,doing,feel,",
                 length),
        length);
  }
  return TrimmedTo(Repeated(chatter, length), length);
}

}  // namespace vex::bench
