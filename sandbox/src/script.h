#ifndef VEX_SANDBOX_SCRIPT_H_
#define VEX_SANDBOX_SCRIPT_H_

// Scenario scripts: what simulated users do, and what a connected client
// (usually the bot) is expected to say, one step a line.
//
//   # A comment; blank lines are ignored too.
//   channel Main               the channel that `join` uses from here on
//                              (Main until a `channel` step says otherwise)
//   wait-login Robo [30]       wait until a client named Robo has logged in
//                              and joined a channel other than the lobby (at
//                              most 30 s by default); a miss ends the run as
//                              failed
//   wait-join Robo [30]        wait until the client Robo is in the current
//                              channel; a miss is a failure, the run goes on
//   join Ann [Other Channel]   simulated Ann logs in (when new) and joins the
//                              channel, by default the current one
//   leave Ann                  Ann logs off
//   say Ann hi Robo            Ann talks in her channel
//   emote Ann waves            Ann emotes ("/me waves")
//   whisper Ann Robo validate secret
//                              Ann whispers "validate secret" to Robo
//   as Ann /kick Bob           Ann sends any line, slash commands included
//   pause 2                    wait 2 seconds (fractions allowed: 0.5)
//   expect Robo "Yo!" [10]     wait until Robo sends a line containing Yo!
//                              (at most 10 s by default); a miss is reported,
//                              counts as a failure, and the run goes on
//   expect-none Robo "Yo!" 3   fail if Robo sends a line containing Yo!
//                              within 3 s
//   expect-told Robo "2010 NAME" [10]
//   expect-none-told Robo "quota" 30
//                              the same for the lines the server sent to the
//                              client Robo (without their CR LF)
//   grant Robo tempop          give a logged-in user exactly these rights:
//                              admin, operator, voice, tempop or none
//   rule limit 2 Main          a channel rule: limit N, operators-only,
//                              restricted, or open (drops the channel's rules)
//   quit                       end the run here
//
// Texts to expect are written between double quotes (the text runs from the
// first to the last double quote on the line, so it may hold quotes of its
// own) or as one word without quotes, and are looked for in the lines the
// client sent as the server received them ("/w Ann Authentication
// Accepted.", "/kick Bob", "Yo!"). `expect` looks at the lines the client
// has sent since the line that met the previous `expect` for that client, or
// since the start of the run, so a line that arrived during a `pause` before
// the `expect` still counts; `expect-none` looks at the same lines and
// consumes none. `expect-told` and `expect-none-told` keep a cursor of their
// own over the lines sent to the client. Durations are seconds, at most
// 3600. The run ends after the last step.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace sandbox {

struct Step {
  enum class Kind {
    kChannel,
    kWaitLogin,
    kWaitJoin,
    kJoin,
    kLeave,
    kSay,
    kEmote,
    kWhisper,
    kAs,
    kPause,
    kExpect,
    kExpectNone,
    kExpectTold,
    kExpectNoneTold,
    kGrant,
    kRule,
    kQuit,
  };

  Kind kind = Kind::kQuit;
  int line_number = 0;
  std::string source;  // the step as written, for reports
  std::string user;    // who acts, or who is waited for
  std::string target;  // whom a whisper is for
  std::string text;    // what is said, expected, granted, the channel or
                       // the rule
  std::int64_t duration_ms = 0;
};

// Parses a script; `origin` names it in messages. On failure the status
// lists every bad line as "origin:line: reason", one a line.
Status ParseScript(std::string_view text, std::string_view origin,
                   std::vector<Step>* steps);
Status LoadScript(const std::string& path, std::vector<Step>* steps);

}  // namespace sandbox

#endif  // VEX_SANDBOX_SCRIPT_H_
