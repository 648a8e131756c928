#include "conversation/responders.h"

#include <bitset>
#include <iterator>
#include <string>
#include <vector>

#include "conversation/pattern_set.h"
#include "conversation/reply_generator.h"
#include "conversation/text_functions.h"
#include "conversation/wildcard_match.h"
#include "core/chat_bot.h"
#include "core/text.h"
#include "platform/platform.h"

namespace vex {

namespace {

constexpr const char* kAbusivePatterns[] = {
    "*kiss*~me*",       "*spank~me*",
    "*we*make~out*",    "*make~out*with me*",
    "*bite~me*",        "*bite~my*",
    "*how*about*kiss*", "*kiss*~my~ass*",
    "*kiss*~my~grits*", "*i~*have*kiss*",
    "*marry*~me*",      "*let*s~fuck*",
    "*fuck*~me*",       "*give*~me *fuck*",
    "*fuck*~my*",       "*fuck*~off*",
    "*fuck*~you*",      "*screw*~my*",
    "*screw*~you*",     "*suck*~me*",
    "*suck*~my*",       "*suck*~dick*",
    "*have~sex~*",      "*~masturbate",
    "*masturbate,~*",   "*debase~yourself, *",
    "*on*your*knees*",  "*kneel",
    "*sleep*with*~me*", "*spread*your*legs*",
    "*spread~em*",      "*spread~'em*",
    "*blow*~me*",       "*blow*~my*",
    "*~eat~me*",        "*~eat~my*",
    "eat~me*",          "eat~my*",
    "*eat~shit*",       "*give*me*head*",
    "*give*blow*job*",  "*~me*kiss",
    "*make*love*~me*",  "*do*make*love*",
    "*sex*with*~me*",   "*have*my*child*",
    "*bear*my*child*",  "*have*my*baby*",
    "*bear*my*baby*",   "*let*s*make*babies*",
    "*let*s*have*sex*", "*let*s*make*love*",
    "*let*s*fuck*",     "*let*s*screw*",
    "*do*wild*thing*",  "*want*mother*my*child*",
    "*obey*me*",        "*submit*me*",
    "*kneel*me*",
};

constexpr const char* kLewdRequests[] = {"show me", "show us", "your",
                                         "touch my", "lick my"};
constexpr const char* kLewdWords[] = {"nipple", " tit", "breast", "pussy",
                                      " ass",   "cunt", "behind", "derrier",
                                      "cock",   "dick"};

constexpr const char* kHugPatterns[] = {
    "hug~me~*", "*~hug~me~*", "*~embrace~me~*", "*~take~me~*your*~arm*",
    "*~wrap~*your*~arm*"};

constexpr const char* kGreetingPatterns[] = {
    "hi",   "hi,*",   "hi~*",   "sup",   "sup,*",   "sup~*",
    "hey",  "hey,*",  "hey~*",  "howdy", "howdy,*", "howdy~*",
    "hail", "hail,*", "hail~*", "hello", "hello,*", "hello~*"};

constexpr const char* kFarewellPatterns[] = {
    "bye",       "bye,*",   "bye~*",      "goodbye",      "goodbye,*",
    "goodbye~*", "*~later", "*~later,*",  "*~later~*",    "ciao",
    "ciao,*",    "ciao~*",  "good~night", "good~night,*", "good~night~*"};

constexpr const char* kHowAreYouPatterns[] = {
    "*~how~are~you*", "*~how~you~doing*", "*~how~you~feel*"};

constexpr const char* kQuestionPrefixes[] = {"are you ", "can you ",
                                             "will you ", "would you "};
constexpr const char* kQuestionWords[] = {"what ",  "who ", "when ",
                                          "where ", "why ", "do you "};

template <size_t N>
std::vector<const char*> Listed(const char* const (&patterns)[N]) {
  return {std::begin(patterns), std::end(patterns)};
}

// The abusive patterns and the three single ones that IsAbusive tries after
// them: any of them makes a line abusive, so they are asked together.
const PatternSet& AbusivePatterns() {
  static const PatternSet set = [] {
    std::vector<const char*> patterns = Listed(kAbusivePatterns);
    patterns.insert(patterns.end(), {"*boink* me*", "*fuck~*,~*", "*fuck~*"});
    return PatternSet(patterns);
  }();
  return set;
}

// Who-am-I first, then the two questions about what the bot is.
const PatternSet& IdentityPatterns() {
  static const PatternSet set(
      {"*who*are*you*", "*what*are*you*", "*are*you*bot*"});
  return set;
}

const PatternSet& HugPatterns() {
  static const PatternSet set(Listed(kHugPatterns));
  return set;
}

// Greetings, farewells and how-are-you, in the order they are tried: the
// first match tells the group.
const PatternSet& GreetingPatterns() {
  static const PatternSet set = [] {
    std::vector<const char*> patterns = Listed(kGreetingPatterns);
    for (const char* pattern : kFarewellPatterns) patterns.push_back(pattern);
    for (const char* pattern : kHowAreYouPatterns) patterns.push_back(pattern);
    return PatternSet(patterns);
  }();
  return set;
}
constexpr int kFirstFarewell = std::size(kGreetingPatterns);
constexpr int kFirstHowAreYou = kFirstFarewell + std::size(kFarewellPatterns);

// The pairs of adjacent bytes of a text, hashed into a small set: a needle
// can only stand in the text when its first two bytes do, so most searches
// are answered without searching.
class BytePairs {
 public:
  explicit BytePairs(const char* text) {
    if (text == nullptr) return;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    for (; t[0] != '\0' && t[1] != '\0'; ++t) bits_.set(Hash(t[0], t[1]));
  }

  // FindText(text, needle) != nullptr for the text of the set.
  bool Contains(const char* text, const char* needle) const {
    const auto* n = reinterpret_cast<const unsigned char*>(needle);
    if (n[0] != '\0' && n[1] != '\0' && !bits_.test(Hash(n[0], n[1]))) {
      return false;
    }
    return FindText(text, needle) != nullptr;
  }

 private:
  static size_t Hash(unsigned char a, unsigned char b) {
    return (a * 31u + b) % 1024;
  }

  std::bitset<1024> bits_;
};

template <size_t N>
bool ContainsAny(const char* const (&needles)[N], const char* text,
                 const BytePairs& pairs) {
  for (const char* needle : needles) {
    if (pairs.Contains(text, needle)) return true;
  }
  return false;
}

}  // namespace

int IsAbusive(const char* text) {
  if (AbusivePatterns().MatchesAny(text)) return 1;
  const BytePairs pairs(text);
  if ((pairs.Contains(text, "you") || pairs.Contains(text, "lets")) &&
      WildcardMatch("*creat*with*back*", text) != 0) {
    return 1;
  }
  if (ContainsAny(kLewdRequests, text, pairs) &&
      ContainsAny(kLewdWords, text, pairs)) {
    return 1;
  }
  return 0;
}

int IsQuestion(const char* text, const char* name) {
  if (text == nullptr || *text == '\0') return 0;
  if (NamesEqual(FirstNameWord(text).c_str(), name)) {
    text = TextAfterFirstWord(text);
    if (text == nullptr) return 0;
  }
  for (const char* prefix : kQuestionPrefixes) {
    if (HasPrefix(text, prefix)) return 1;
  }
  return ContainsAny(kQuestionWords, text, BytePairs(text)) ? 1 : 0;
}

const char* TimeOfDayWord(Platform& platform) {
  const int hour = platform.LocalHour();
  if (hour < 12) return "morning";
  if (hour < 17) return "afternoon";
  return "evening";
}

int ChatBot::RespondEmpty(const std::string& speaker, const std::string& text,
                          int whispered) {
  if (!IsBlank(text)) return 0;
  Log("NULL input from %s.", speaker.c_str());
  switch (RandomBelow(4)) {
    case 0:
      Reply(whispered, speaker, "HuH?\r\n");
      break;
    case 1:
      Reply(whispered, speaker, "You don't say!\r\n");
      break;
    case 2:
      Reply(whispered, speaker, "Could you reprase that, %s?\r\n",
            speaker.c_str());
      break;
    default:
      Reply(whispered, speaker, "Hey, Speak up %s, I can't hear ya.\r\n",
            speaker.c_str());
      break;
  }
  return 1;
}

int ChatBot::RespondAbuse(const std::string& speaker, const std::string& text,
                          int whispered) {
  if (IsAbusive(text.c_str())) {
    switch (RandomBelow(3)) {
      case 0:
        Reply(whispered, speaker, "You fucker dont say that stuff,%s\r\n",
              speaker.c_str());
        break;
      case 1:
        Reply(whispered, speaker, "My My, Such a potty-Mouth!!\n");
        break;
      default:
        Reply(whispered, speaker,
              "Someone should wash your mouth out with soap!\r\n");
        break;
    }
    if (HasOperatorRights()) {
      BanOnOwn(speaker);
    } else {
      Reply(whispered, speaker, "%s squelched.\r\n", speaker.c_str());
      seenList.SetSquelched(speaker);
    }
    return 1;
  }
  const int identity = IdentityPatterns().FirstMatch(text.c_str());
  if (identity == 0) {
    Reply(whispered, speaker, "Who i am is not inportant...\r\n");
    return 1;
  }
  if (identity > 0) {
    Reply(whispered, speaker, "I am a Gloam bot made by: Tarnwick   \r\n");
    return 1;
  }
  return 0;
}

int ChatBot::RespondHug(const std::string& speaker, const std::string& text,
                        int) {
  if (!HugPatterns().MatchesAny(text.c_str())) return 0;
  // The answer is an action in the channel even for a whispered request.
  if (RandomBelow(2) == 0) {
    Send("/me Hugs %s.\r\n", speaker.c_str());
  } else {
    Send("/me Shakes %s's hand, instead.\r\n", speaker.c_str());
  }
  return 1;
}

int ChatBot::RespondGreeting(const std::string& speaker,
                             const std::string& text, int whispered) {
  const int match = GreetingPatterns().FirstMatch(text.c_str());
  if (match < 0) return 0;
  if (match < kFirstFarewell) {
    // Each user is greeted once per run.
    if (seenList.IsGreeted(speaker)) return 1;
    switch (RandomBelow(4)) {
      case 0:
        Reply(whispered, speaker, "Hi, %s - How are you?\r\n", speaker.c_str());
        break;
      case 1:
        Reply(whispered, speaker, "SuP %s?\r\n", speaker.c_str());
        break;
      case 2:
        Reply(whispered, speaker, "GO0D %s, %s\r\n", TimeOfDayWord(platform),
              speaker.c_str());
        break;
      default:
        Reply(whispered, speaker, "HaiL %s!\r\n", speaker.c_str());
        break;
    }
    seenList.SetGreeted(speaker);
    return 1;
  }
  if (match < kFirstHowAreYou) {
    switch (RandomBelow(3)) {
      case 0:
        Reply(whispered, speaker, "Bye, %s!\r\n", speaker.c_str());
        break;
      case 1:
        Reply(whispered, speaker, "See ya, %s!\r\n", speaker.c_str());
        break;
      default:
        Reply(whispered, speaker, "Later, %s - Nice chatting with you!\r\n",
              speaker.c_str());
        break;
    }
    return 1;
  }
  // How are you.
  if (RandomBelow(2) == 0) {
    Reply(whispered, speaker, "Do you care? =) \r\n");
  } else {
    Reply(whispered, speaker, "Just fine, %s, Thanx!.\r\n", speaker.c_str());
  }
  return 1;
}

int ChatBot::RespondFallback(const std::string& speaker,
                             const std::string& text, int whispered) {
  if (IsQuestion(text.c_str(), uniqueName.c_str())) {
    Reply(whispered, speaker, "How should i know?\r\n");
    return 1;
  }
  switch (RandomBelow(7)) {
    case 0:
      Reply(whispered, speaker, "Please go on, %s.\r\n", speaker.c_str());
      break;
    case 1:
      Reply(whispered, speaker, "Oh, Really? Do TeLL!\r\n");
      break;
    case 2:
      Reply(whispered, speaker,
            "Maybe i'm a little slow, But I dont  understand what you "
            "mean.\r\n");
      break;
    case 3:
      Reply(whispered, speaker, "That's fascinating, %s! Tell me more!!\r\n",
            speaker.c_str());
      break;
    case 4:
      Reply(whispered, speaker, "What are you talking about?\r\n");
      break;
    case 5:
      Reply(whispered, speaker, "I must have missed something...\r\n");
      break;
    default:
      Reply(whispered, speaker, "I just don't get what you're saying, %s\r\n",
            speaker.c_str());
      break;
  }
  return 1;
}

}  // namespace vex
