#include "conversation/responders.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/conversation.h"
#include "conversation/pattern_set.h"
#include "conversation/reply_generator.h"
#include "conversation/text_functions.h"
#include "core/text.h"
#include "core/wildcard_match.h"
#include "platform/platform.h"
#include "users/channel.h"
#include "users/seen_list.h"

namespace vex {

namespace {

// The order inside this list does not matter, because IsAbusive only asks whether anything in the
// group matched. Entries can be added freely: the group bounds below follow std::size.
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

// A request alone is harmless. IsAbusive wants one needle from here and one from kLewdWords in the
// same line, in either order.
constexpr const char* kLewdRequests[] = {"show me", "show us", "your",
                                         "touch my", "lick my"};
// These are plain substrings. The leading space in " tit" and " ass" demands a space before the
// word, so "class" does not count.
constexpr const char* kLewdWords[] = {"nipple", " tit", "breast", "pussy",
                                      " ass",   "cunt", "behind", "derrier",
                                      "cock",   "dick"};

constexpr const char* kHugPatterns[] = {
    "hug~me~*", "*~hug~me~*", "*~embrace~me~*", "*~take~me~*your*~arm*",
    "*~wrap~*your*~arm*"};

// Each word comes in three forms, the bare one having to be the whole line. OnTalk trims outer
// punctuation before matching, so "hi!" arrives here as "hi".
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

// Tested only at the start of the line, after the bot's name if it opens with that, whereas
// kQuestionWords may stand further in. The trailing space makes the last word a whole one.
constexpr const char* kQuestionPrefixes[] = {"are you ", "can you ",
                                             "will you ", "would you "};
constexpr const char* kQuestionWords[] = {"what ",  "who ", "when ",
                                          "where ", "why ", "do you "};

// The "who" pattern must stay first: RespondAbuse compares the match with kIdentity.begin to
// choose between its two answers.
constexpr const char* kIdentityPatterns[] = {"*who*are*you*", "*what*are*you*",
                                             "*are*you*bot*"};

// Every pattern of the responders in one set, group after group in the
// order they are tried, so that a line is read once for all of them.
// Abusive: the list, then the three single patterns that IsAbusive tries
// after it; any of them makes a line abusive. Then the pattern that needs
// "you" or "lets" as well, who-am-I and the two questions about what the
// bot is, the hugs, and greetings, farewells and how-are-you (the first
// match tells the group).
struct Group {
  // Indices count through the whole set, not within the group; begin is included and end is not.
  size_t begin;
  size_t end;
};
// The 3 stands for the literals that MakeResponders adds right after the list and must change with
// them. With 59 listed patterns the group is 0 to 61.
constexpr Group kAbusive = {0, std::size(kAbusivePatterns) + 3};
// Kept apart from kAbusive because a match here, at index 62, is not enough by itself.
constexpr Group kCreatedWithBack = {kAbusive.end, kAbusive.end + 1};
constexpr Group kIdentity = {
    kCreatedWithBack.end, kCreatedWithBack.end + std::size(kIdentityPatterns)};
constexpr Group kHug = {kIdentity.end, kIdentity.end + std::size(kHugPatterns)};
// Greetings, farewells and how-are-you share one group, and these two bounds split it. Hugs end at
// 71, so 18 greetings take 71 to 88, 15 farewells 89 to 103, and the how-are-you patterns 104 to
// 106.
constexpr size_t kFirstFarewell = kHug.end + std::size(kGreetingPatterns);
constexpr size_t kFirstHowAreYou =
    kFirstFarewell + std::size(kFarewellPatterns);
constexpr Group kGreeting = {kHug.end,
                             kFirstHowAreYou + std::size(kHowAreYouPatterns)};

// The needles, in the same way: the lewd requests and words, the question
// words, and "you" and "lets".
constexpr Group kRequestNeedles = {0, std::size(kLewdRequests)};
constexpr Group kWordNeedles = {kRequestNeedles.end,
                                kRequestNeedles.end + std::size(kLewdWords)};
constexpr Group kQuestionNeedles = {
    kWordNeedles.end, kWordNeedles.end + std::size(kQuestionWords)};
// The 2 counts the literals "you" and "lets", the last needles that MakeResponders adds.
constexpr Group kYouOrLetsNeedles = {kQuestionNeedles.end,
                                     kQuestionNeedles.end + 2};

// Keeps the set together with its needle groups, which are looked up once here instead of for each
// line.
struct Responders {
  PatternSet set;
  PatternSet::NeedleGroup requests;
  PatternSet::NeedleGroup words;
  PatternSet::NeedleGroup questionWords;
  PatternSet::NeedleGroup youOrLets;
};

// The responders' set once it is made, so that a line read for it is known
// as such without asking for the set again.
const Responders* respondersMade = nullptr;

// Kept out of line, so that its callers stay small enough to be inlined.
[[gnu::noinline]] const Responders& MakeResponders() {
  // A function-local static is built once and lives until the program ends, so the pointer kept in
  // respondersMade and the set pointer in each ResponderLine stay valid.
  static const Responders responders = [] {
    std::vector<const char*> patterns;
    std::vector<const char*> needles;
    auto add = [](std::vector<const char*>& to, const auto& list) {
      to.insert(to.end(), std::begin(list), std::end(list));
    };
    // The order of these calls must be that of the Group constants above. A list moved here but
    // not there would shift the indices, and a hug could be taken for a greeting.
    add(patterns, kAbusivePatterns);
    add(patterns, std::initializer_list<const char*>{"*boink* me*",
                                                     "*fuck~*,~*", "*fuck~*"});
    patterns.push_back("*creat*with*back*");
    add(patterns, kIdentityPatterns);
    add(patterns, kHugPatterns);
    add(patterns, kGreetingPatterns);
    add(patterns, kFarewellPatterns);
    add(patterns, kHowAreYouPatterns);
    add(needles, kLewdRequests);
    add(needles, kLewdWords);
    add(needles, kQuestionWords);
    add(needles, std::initializer_list<const char*>{"you", "lets"});
    // The groups start empty because they can only be asked of a finished set.
    Responders made{PatternSet(patterns, needles), {}, {}, {}, {}};
    auto group = [&made](const Group& range) {
      return made.set.Needles(range.begin, range.end);
    };
    made.requests = group(kRequestNeedles);
    made.words = group(kWordNeedles);
    made.questionWords = group(kQuestionNeedles);
    made.youOrLets = group(kYouOrLetsNeedles);
    return made;
  }();
  respondersMade = &responders;
  return responders;
}

const Responders& TheResponders() {
  return respondersMade != nullptr ? *respondersMade : MakeResponders();
}

// Gives the lowest matching index in the whole set, or a negative number for no match. The text
// must have been read with this same set, as its results are stored by that set's numbering.
int FirstOf(const Group& group, const ScannedText& text) {
  return TheResponders().set.FirstMatch(text, group.begin, group.end);
}

// Whether the first name-like word of `text` is `name`, A-Z folded.
bool BeginsWithName(const char* text, const char* name) {
  // The first letter of that word tells most lines apart at once; a line
  // that opens with the quote marker has the marker for its first word.
  if (name[0] != '\0' && !(text[0] == '(' && text[1] == '>')) {
    // A line without any name character runs to its NUL, which differs from the name's first
    // letter, so the answer is false.
    const char* p = text;
    while (*p != '\0' && !IsNameCharacter(*p)) ++p;
    if (FoldAscii(*p) != FoldAscii(name[0])) return false;
  }
  // The word has no NUL, so this is NamesEqual.
  return EqualFoldingAscii(FirstNameWordView(text), std::string_view(name));
}

}  // namespace

// Making the first line also builds the set. The text is not copied, so it must outlive this
// object. Case::kFolded is a promise that the line holds no A-Z, since the scan then does not look
// for capitals.
ResponderLine::ResponderLine(const char* text, Case letters)
    : ScannedText(text, TheResponders().set, letters) {}

int IsAbusive(const char* text) {
  if (text == nullptr) return 0;
  return IsAbusive(ResponderLine(text));
}

// Three independent ways make a line abusive: a pattern of the abusive group, the
// "creat...with...back" pattern together with "you" or "lets", or a lewd request together with a
// lewd word.
int IsAbusive(const ScannedText& text) {
  if (FirstOf(kAbusive, text) >= 0) return 1;
  const Responders& responders = TheResponders();
  const PatternSet& set = responders.set;
  // The pattern first: the search for the list above has answered it
  // already.
  if (FirstOf(kCreatedWithBack, text) >= 0 &&
      set.AnyFoundIn(text, responders.youOrLets, text.bytes())) {
    return 1;
  }
  if (set.AnyFoundIn(text, responders.requests, text.bytes()) &&
      set.AnyFoundIn(text, responders.words, text.bytes())) {
    return 1;
  }
  return 0;
}

int IsQuestion(const char* text, const char* name) {
  if (text == nullptr) return 0;
  return IsQuestion(ResponderLine(text), name);
}

// With the name "vexbot", the line "vexbot can you sing" is tested from behind the name; otherwise
// "can you " would not be at the front. A null name skips this step.
int IsQuestion(const ScannedText& scanned, const char* name) {
  const char* text = scanned.bytes();
  if (text == nullptr || *text == '\0') return 0;
  if (name != nullptr && BeginsWithName(text, name)) {
    text = TextAfterFirstWord(text);
    // Nothing follows the name, so there is no question to find.
    if (text == nullptr) return 0;
  }
  for (const char* prefix : kQuestionPrefixes) {
    // Comparing the first character spares most calls of HasPrefix, and fails at once on an empty
    // rest.
    if (text[0] == prefix[0] && HasPrefix(text, prefix)) return 1;
  }
  // The scan covered the whole line, name included, so the advanced pointer goes along to say
  // where the tested part begins.
  const Responders& responders = TheResponders();
  return responders.set.AnyFoundIn(scanned, responders.questionWords, text) ? 1
                                                                            : 0;
}

// Hours 0 to 11 are morning, 12 to 16 afternoon and 17 onwards evening, so 2 at night is still
// "morning".
const char* TimeOfDayWord(Platform& platform) {
  const int hour = platform.LocalHour();
  if (hour < 12) return "morning";
  if (hour < 17) return "afternoon";
  return "evening";
}

int Conversation::RespondEmpty(const std::string& speaker,
                               const std::string& text, int whispered) {
  if (!IsBlank(text)) return 0;
  host_.LogLimited(LogKind::kEmptyTalk, "NULL input from %s.", speaker.c_str());
  switch (RandomBelow(4)) {
    case 0:
      host_.Reply(whispered, speaker, "HuH?\r\n");
      break;
    case 1:
      host_.Reply(whispered, speaker, "You don't say!\r\n");
      break;
    case 2:
      host_.Reply(whispered, speaker, "Could you reprase that, %s?\r\n",
                  speaker.c_str());
      break;
    default:
      host_.Reply(whispered, speaker, "Hey, Speak up %s, I can't hear ya.\r\n",
                  speaker.c_str());
      break;
  }
  return 1;
}

int Conversation::RespondAbuse(const std::string& speaker,
                               const ScannedText& text, int whispered) {
  if (IsAbusive(text)) {
    switch (RandomBelow(3)) {
      case 0:
        host_.Reply(whispered, speaker, "You fucker dont say that stuff,%s\r\n",
                    speaker.c_str());
        break;
      case 1:
        host_.Reply(whispered, speaker, "My My, Such a potty-Mouth!!\n");
        break;
      default:
        host_.Reply(whispered, speaker,
                    "Someone should wash your mouth out with soap!\r\n");
        break;
    }
    if (host_.HasOperatorRights()) {
      host_.BanOnOwn(speaker);
    } else {
      host_.Reply(whispered, speaker, "%s squelched.\r\n", speaker.c_str());
      seen_.SetSquelched(speaker);
    }
    return 1;
  }
  const int identity = FirstOf(kIdentity, text);
  if (identity == static_cast<int>(kIdentity.begin)) {
    host_.Reply(whispered, speaker, "Who i am is not inportant...\r\n");
    return 1;
  }
  if (identity > 0) {
    host_.Reply(whispered, speaker,
                "I am a Gloam bot made by: Tarnwick   \r\n");
    return 1;
  }
  return 0;
}

int Conversation::RespondHug(const std::string& speaker,
                             const ScannedText& text, int) {
  if (FirstOf(kHug, text) < 0) return 0;
  // The answer is an action in the channel even for a whispered request.
  if (RandomBelow(2) == 0) {
    host_.Send("/me Hugs %s.\r\n", speaker.c_str());
  } else {
    host_.Send("/me Shakes %s's hand, instead.\r\n", speaker.c_str());
  }
  return 1;
}

int Conversation::RespondGreeting(const std::string& speaker,
                                  const ScannedText& text, int whispered) {
  const int match = FirstOf(kGreeting, text);
  if (match < 0) return 0;
  if (match < static_cast<int>(kFirstFarewell)) {
    // Each user is greeted once per run.
    if (seen_.IsGreeted(speaker)) return 1;
    switch (RandomBelow(4)) {
      case 0:
        host_.Reply(whispered, speaker, "Hi, %s - How are you?\r\n",
                    speaker.c_str());
        break;
      case 1:
        host_.Reply(whispered, speaker, "SuP %s?\r\n", speaker.c_str());
        break;
      case 2:
        host_.Reply(whispered, speaker, "GO0D %s, %s\r\n",
                    TimeOfDayWord(host_.platform()), speaker.c_str());
        break;
      default:
        host_.Reply(whispered, speaker, "HaiL %s!\r\n", speaker.c_str());
        break;
    }
    seen_.SetGreeted(speaker);
    return 1;
  }
  if (match < static_cast<int>(kFirstHowAreYou)) {
    switch (RandomBelow(3)) {
      case 0:
        host_.Reply(whispered, speaker, "Bye, %s!\r\n", speaker.c_str());
        break;
      case 1:
        host_.Reply(whispered, speaker, "See ya, %s!\r\n", speaker.c_str());
        break;
      default:
        host_.Reply(whispered, speaker,
                    "Later, %s - Nice chatting with you!\r\n", speaker.c_str());
        break;
    }
    return 1;
  }
  // How are you.
  if (RandomBelow(2) == 0) {
    host_.Reply(whispered, speaker, "Do you care? =) \r\n");
  } else {
    host_.Reply(whispered, speaker, "Just fine, %s, Thanx!.\r\n",
                speaker.c_str());
  }
  return 1;
}

int Conversation::RespondFallback(const std::string& speaker,
                                  const ScannedText& text, int whispered) {
  if (IsQuestion(text, channel_.uniqueName().c_str())) {
    host_.Reply(whispered, speaker, "How should i know?\r\n");
    return 1;
  }
  switch (RandomBelow(7)) {
    case 0:
      host_.Reply(whispered, speaker, "Please go on, %s.\r\n", speaker.c_str());
      break;
    case 1:
      host_.Reply(whispered, speaker, "Oh, Really? Do TeLL!\r\n");
      break;
    case 2:
      host_.Reply(whispered, speaker,
                  "Maybe i'm a little slow, But I dont  understand what you "
                  "mean.\r\n");
      break;
    case 3:
      host_.Reply(whispered, speaker,
                  "That's fascinating, %s! Tell me more!!\r\n",
                  speaker.c_str());
      break;
    case 4:
      host_.Reply(whispered, speaker, "What are you talking about?\r\n");
      break;
    case 5:
      host_.Reply(whispered, speaker, "I must have missed something...\r\n");
      break;
    default:
      host_.Reply(whispered, speaker,
                  "I just don't get what you're saying, %s\r\n",
                  speaker.c_str());
      break;
  }
  return 1;
}

}  // namespace vex
