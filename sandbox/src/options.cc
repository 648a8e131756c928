/*
 * Turns the command line into an Options value and decides whether its listen address is
 * acceptable. Parsing works on a private copy that reaches the caller only when every argument was
 * good, so a failure leaves the caller's options as they were. The address check is a separate
 * step: main runs it after handling --help, so the help text appears whatever address was given.
 * Problems come back as a Status with a message; nothing here prints or exits.
 */
#include "options.h"

#include "format.h"
#include "socket.h"

namespace sandbox {

namespace {

// Accepts plain decimal digits only, so an empty text, a sign or a blank fails. The cap of 12
// characters is checked first and keeps the sum below 10^12, which a long long holds without
// overflow. Leading zeros count towards the 12. *value is written only on success.
bool ParseCount(const std::string& text, long long low, long long high,
                long long* value) {
  if (text.empty() || text.size() > 12) return false;
  long long result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < low || result > high) return false;
  *value = result;
  return true;
}

}  // namespace

Status ParseOptions(const std::vector<std::string>& arguments,
                    Options* options) {
  // Starts from the defaults of Options. A repeated option overwrites its earlier value, while
  // each --rule is applied on top of the ones before it.
  Options result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool has_value = false;
    const size_t equals = name.find('=');
    // Splits at the first '=' only, so "--accounts=a=b" yields the value "a=b". Arguments without
    // the leading "--" stay whole, so "-h=1" ends up as an unknown option.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      has_value = true;
    }
    // Takes the option's value from after '=' or from the next argument.
    auto take_value = [&](std::string* out) -> Status {
      if (!has_value) {
        if (i + 1 >= arguments.size()) {
          return Status::Error(Format("%s needs a value", name.c_str()));
        }
        // Advancing i here keeps the loop from reading the value as an option of its own. The next
        // argument is taken whatever it looks like: "--script --verbose" names a script file
        // "--verbose".
        value = arguments[++i];
      }
      *out = value;
      return Status::Ok();
    };
    auto flag = [&](bool* out) -> Status {
      // "--verbose=1" is an error rather than a value silently ignored.
      if (has_value) {
        return Status::Error(Format("%s takes no value", name.c_str()));
      }
      *out = true;
      return Status::Ok();
    };

    Status status = Status::Ok();
    if (name == "--listen") {
      status = take_value(&result.listen);
    } else if (name == "--allow-remote") {
      status = flag(&result.allow_remote);
    } else if (name == "--accounts") {
      status = take_value(&result.accounts_path);
    } else if (name == "--script") {
      status = take_value(&result.script_path);
    } else if (name == "--transcript") {
      status = take_value(&result.transcript_path);
    } else if (name == "--console") {
      status = flag(&result.console);
    } else if (name == "--no-console") {
      status = flag(&result.no_console);
    } else if (name == "--verbose") {
      status = flag(&result.verbose);
    } else if (name == "--no-flood-limit") {
      status = flag(&result.no_flood_limit);
    } else if (name == "--designate") {
      status = flag(&result.designate);
    } else if (name == "--rule") {
      std::string rule;
      status = take_value(&rule);
      if (status.ok()) status = result.rules.Apply(rule);
      if (!status.ok()) {
        status = Status::Error("--rule: " + status.message());
      }
    } else if (name == "--help" || name == "-h") {
      status = flag(&result.help);
    } else if (name == "--output-cap" || name == "--send-buffer") {
      std::string text;
      status = take_value(&text);
      long long number = 0;
      // The upper bound, 2^30 or 1073741824, fits a 32-bit int, so the narrowing for send_buffer
      // below loses nothing.
      if (status.ok() && !ParseCount(text, 1024, 1LL << 30, &number)) {
        status = Status::Error(
            Format("%s wants a number of bytes from 1024 on", name.c_str()));
      }
      if (status.ok() && name == "--output-cap") {
        result.output_cap = static_cast<size_t>(number);
      } else if (status.ok()) {
        result.send_buffer = static_cast<int>(number);
      }
    } else {
      status = Status::Error(Format("unknown option '%s'", name.c_str()));
    }
    // The first bad argument ends the parse, even after a --help.
    if (!status.ok()) return status;
  }
  // Checked after the loop so that the order of the two options does not matter.
  if (result.console && result.no_console) {
    return Status::Error("--console and --no-console exclude each other");
  }
  *options = std::move(result);
  return Status::Ok();
}

Status CheckListenAddress(const Options& options) {
  unsigned address = 0;
  Status parsed = ParseAddress(options.listen, &address);
  if (!parsed.ok()) return parsed;
  // The parsed address is read only once parsing succeeded. For 127.x.x.x addresses --allow-remote
  // makes no difference.
  if (!IsLoopback(address) && !options.allow_remote) {
    return Status::Error(
        Format("%s is not a loopback address; the sandbox has no real "
               "security, so give --allow-remote to listen there anyway",
               options.listen.c_str()));
  }
  return Status::Ok();
}

// main prints this to standard output for --help and to standard error below a parse error. The
// defaults quoted here are plain text, so a changed default has to be edited here too.
std::string Usage() {
  return "usage: vex-sandbox [options]\n"
         "A local chat server on TCP port 6112 for trying the bot offline.\n"
         "\n"
         "  --listen ADDR       IPv4 address to listen on (default 127.0.0.1;\n"
         "                      only 127.x.x.x without --allow-remote)\n"
         "  --allow-remote      allow a non-loopback listen address\n"
         "  --accounts FILE     'name[#attributes] password' lines; without\n"
         "                      it any name logs in with any password\n"
         "  --script FILE       play a scenario of simulated users; the run\n"
         "                      ends with the script (exit 0 when every\n"
         "                      expectation was met, 1 otherwise)\n"
         "  --console           read console commands from standard input\n"
         "                      even when it is not a terminal\n"
         "  --no-console        never read standard input\n"
         "  --transcript FILE   also write the transcript to FILE\n"
         "  --verbose           log every raw line received and sent to\n"
         "                      standard error\n"
         "  --rule RULE         a channel rule, again for each: 'limit N\n"
         "                      CHANNEL', 'operators-only CHANNEL' or\n"
         "                      'restricted CHANNEL'\n"
         "  --no-flood-limit    take any number and length of lines\n"
         "  --designate         offer /designate and heirs\n"
         "  --output-cap BYTES  the unsent output a client may have before\n"
         "                      it is disconnected (default 65536)\n"
         "  --send-buffer BYTES the kernel send buffer of each connection\n"
         "  --help              this text\n"
         "\n"
         "Exit status: 0 success, 1 a script failed, 2 bad arguments, files\n"
         "or listen address.\n";
}

}  // namespace sandbox
