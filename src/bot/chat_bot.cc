/*
 * Builds the bot from its parts, brings it up from its configuration file and reads that file
 * again while it runs. Setup takes the settings first because they name the user list and answers
 * files and give the ban file its place; a fatal fault on the way returns 0 with the reason in
 * setupError_. LoadConfig and ReloadConfig both read into a local Settings and hand it over whole
 * through ApplySettings, so a failed read leaves the settings in force alone.
 */
#include "bot/chat_bot.h"

#include <string>
#include <vector>

#include "core/config_reader.h"
#include "core/format.h"
#include "core/note_log.h"
#include "moderation/command_handlers.h"
#include "moderation/command_table.h"
#include "users/user_list_file.h"

namespace vex {

// conversation_ receives this object while the members declared after it are not yet constructed,
// so its constructor must not call back into them. It also takes seenList_, which therefore has to
// stay declared before it in the class.
ChatBot::ChatBot(Platform& platform, CommandTable& commands)
    : ChatClient(platform),
      commands_(commands),
      accessList_(platform),
      seenList_(platform, ChatClient::channel().roster()),
      conversation_(*this, seenList_, addressing(), ChatClient::channel()),
      startedAt_(platform.MonotonicSeconds()) {}

ChatBot::~ChatBot() {
  // Nothing is saved here; OnShutdown writes the access list and has to run before this.
  accessList_.Clear();
  seenList_.Clear();
}

int ChatBot::Setup(const char* configPath) {
  configPath_ = configPath;
  if (!LoadConfig(configPath)) return 0;
  RegisterCommands(commands_);
  // The password must never go where the server expects the account name.
  setupError_ = settings_.AccountProblem(configPath);
  if (!setupError_.empty()) return 0;
  const std::string& userListPath = settings_.userListPath;
  if (userListPath.empty()) {
    setupError_ = Format("%s: no userlist file is configured", configPath);
    return 0;
  }
  NoteLog notes(mutableLog());
  notes.Begin(userListPath);
  std::string failure;
  const int loaded = accessList_.Load(
      [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  if (!loaded) {
    setupError_ = failure;
    return 0;
  }
  // Without a server the bot would only log failed connections for ever.
  if (!settings_.IsSet("server")) {
    setupError_ = Format("%s: server is not set", configPath);
    return 0;
  }
  if (settings_.server.empty()) {
    setupError_ = Format("%s: server is empty", configPath);
    return 0;
  }
  // banPath_ was already set by ApplySettings during LoadConfig, from the user list path.
  LoadBans();
  // Without its answers the bot still makes small talk: no reason to stop.
  LoadOwnerResponses(false);
  return 1;
}

int ChatBot::LoadOwnerResponses(bool reload) {
  OwnerResponses& responses = conversation_.mutableOwnerResponses();
  const std::string& path = settings_.responsesPath;
  // No file named is no failure: earlier answers are dropped and 0 comes back without a problem
  // line.
  if (path.empty()) {
    responses.Clear();
    return 0;
  }
  NoteLog notes(mutableLog());
  notes.Begin(path);
  std::string failure;
  const bool loaded = responses.Load(
      path, [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  // Counted after Load even when it failed, since answers read before stay in place: with 3 of
  // them the message says it keeps 3 answers, with 0 that the bot talks without them.
  const size_t count = responses.size();
  const char* answers = count == 1 ? "answer" : "answers";
  if (!loaded) {
    if (count == 0) {
      Problem("Cannot read the owner's answers: %s; talking without them.",
              failure.c_str());
    } else {
      Problem(
          "Cannot reload the owner's answers: %s; keeping the %zu %s read "
          "before.",
          failure.c_str(), count, answers);
    }
    return 0;
  }
  if (reload) {
    Log("Reloaded the owner's answers from %s: %zu %s.", path.c_str(), count,
        answers);
  } else {
    Log("Read the owner's answers from %s: %zu %s.", path.c_str(), count,
        answers);
  }
  return 1;
}

int ChatBot::LoadConfig(const char* path) {
  // What reading the configuration skipped or changed, within bounds.
  NoteLog notes(mutableLog());
  notes.Begin(path);
  Settings read;
  const int loaded = ReadSettings(
      path, &read, [&](const std::string& note) { notes.Add(note); },
      &setupError_);
  notes.End();
  if (loaded) ApplySettings(read);
  return loaded;
}

int ChatBot::ReloadConfig() {
  if (configPath_.empty()) return 0;  // the settings came from no file
  const char* path = configPath_.c_str();
  NoteLog notes(mutableLog());
  notes.Begin(path);
  Settings read;
  // A local reason, so that a failed reload leaves setupError_ as it was.
  std::string failure;
  const int loaded = ReadSettings(
      path, &read, [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  // What would stop a start-up must not stop a running bot.
  if (loaded) failure = read.AccountProblem(path);
  if (loaded && failure.empty() && read.userListPath.empty()) {
    failure = Format("%s: no userlist file is configured", path);
  }
  if (loaded && failure.empty() && read.server.empty()) {
    failure = Format("%s: server is %s", path,
                     read.IsSet("server") ? "empty" : "not set");
  }
  if (!failure.empty()) {
    Problem("Cannot reload %s: %s; the settings stay as they were.", path,
            failure.c_str());
    return 0;
  }
  const std::vector<std::string> changed = read.ChangedKeys(settings_);
  std::string now;
  std::string later;
  int laterKeys = 0;
  for (const std::string& key : changed) {
    // With username and home changed, now is "home", later is "username" and laterKeys is 1, so
    // the log says "changed home; username, which counts from the next connection".
    const bool atNextConnection =
        key == "username" || key == "password" || key == "server";
    laterKeys += atNextConnection ? 1 : 0;
    std::string& list = atNextConnection ? later : now;
    list += list.empty() ? key : ", " + key;
  }
  const bool homeChanged = read.homeChannel != settings_.homeChannel;
  // ApplySettings sets the home channel from the file, so the current one is saved first. If the
  // file said A, join made B home and the file still says A, B is put back; if it now says C, C
  // stays.
  const std::string home = this->home().homeChannel();
  ApplySettings(read);
  if (!homeChanged) SetHomeChannel(home);
  if (changed.empty()) {
    Log("Reloaded %s: no setting changed.", path);
  } else {
    const char* when = laterKeys == 0 ? ""
                       : laterKeys == 1
                           ? ", which counts from the next connection"
                           : ", which count from the next connection";
    Log("Reloaded %s: changed %s%s%s%s.", path, now.c_str(),
        !now.empty() && !later.empty() ? "; " : "", later.c_str(), when);
  }
  return 1;
}

void ChatBot::ApplySettings(const Settings& settings) {
  ChatClient::ApplySettings(settings);
  settings_ = settings;
  // Only the path changes; the entries in memory stay until the list is loaded again.
  accessList_.SetPath(settings.userListPath);
  // The ban file stays where the bot found it: one at a new place was
  // never read, and saving would overwrite it.
  if (banPath_.empty() && !settings.userListPath.empty()) {
    banPath_ = BanBook::PathBeside(settings.userListPath);
  }
  seenList_.SetLimit(settings.seenLimit);
}

int64_t ChatBot::Now() const { return platform().MonotonicSeconds(); }

int64_t ChatBot::Uptime() const { return Now() - startedAt_; }

int ChatBot::LogV(const char* format, va_list arguments) {
  return mutableLog().LogV(format, arguments);
}

int ChatBot::OnTalk(const std::string& speaker, std::string& text,
                    int whispered) {
  // Replaces the client's version without calling it; channel talk arrives through
  // ChatClient::OnChannelTalk with whispered 0.
  return conversation_.OnTalk(speaker, text, whispered);
}

int ChatBot::HasOperatorRights() const {
  // The operator flags come from the settings, so a reload that changes them counts from the next
  // call.
  return channel().HasOps(settings_.opFlags);
}

}  // namespace vex
