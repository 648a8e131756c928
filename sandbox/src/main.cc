// vex-sandbox: a small local chat server that speaks the server side of the
// line-oriented gateway on TCP port 6112, for trying the bot offline and for
// its end-to-end tests. See README.md beside this directory.

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "accounts.h"
#include "format.h"
#include "gateway.h"
#include "options.h"
#include "script.h"
#include "script_runner.h"
#include "server.h"
#include "transcript.h"

namespace {

int Fail(const std::string& message) {
  std::fputs(("vex-sandbox: " + message + "\n").c_str(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sandbox;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Options options;
  if (Status parsed = ParseOptions(arguments, &options); !parsed.ok()) {
    return Fail(parsed.message() + "\n" + Usage());
  }
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (Status checked = CheckListenAddress(options); !checked.ok()) {
    return Fail(checked.message());
  }

  Accounts accounts;
  if (!options.accounts_path.empty()) {
    if (Status loaded = Accounts::Load(options.accounts_path, &accounts);
        !loaded.ok()) {
      return Fail(loaded.message());
    }
  }
  std::optional<ScriptRunner> script;
  if (!options.script_path.empty()) {
    std::vector<Step> steps;
    if (Status loaded = LoadScript(options.script_path, &steps); !loaded.ok()) {
      return Fail("bad script:\n" + loaded.message());
    }
    script.emplace(std::move(steps));
  }
  Transcript transcript;
  if (!options.transcript_path.empty()) {
    if (Status opened = transcript.OpenFile(options.transcript_path);
        !opened.ok()) {
      return Fail(opened.message());
    }
  }

  ServerConfig config;
  config.address = options.listen == "localhost" ? "127.0.0.1" : options.listen;
  // The console comes by itself only for a terminal that the program has in
  // the foreground: started in the background, reading would stop it.
  const bool foreground_terminal =
      ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
  config.console =
      !options.no_console && (options.console || foreground_terminal);
  config.verbose = options.verbose;
  config.output_cap = options.output_cap;
  config.send_buffer = options.send_buffer;

  GatewaySettings settings;
  settings.flood_limit = !options.no_flood_limit;
  settings.designate = options.designate;
  settings.rules = std::move(options.rules);
  Server server(config, Gateway(std::move(accounts), std::move(settings)),
                std::move(script), &transcript);
  if (Status listening = server.Listen(); !listening.ok()) {
    return Fail(listening.message());
  }
  std::fputs(Format("vex-sandbox: listening on %s:%d\n", config.address.c_str(),
                    config.port)
                 .c_str(),
             stderr);
  if (config.console) transcript.Show("Type /help for console commands.");
  return server.Run();
}
