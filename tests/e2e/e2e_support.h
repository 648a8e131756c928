#ifndef VEX_TESTS_E2E_E2E_SUPPORT_H_
#define VEX_TESTS_E2E_E2E_SUPPORT_H_

// Support for the end-to-end tests: a scripted chat server on a loopback
// address and the real vex binary running in a scratch directory. Nothing
// here uses the bot's own code; the two sides meet only on the wire and in
// the files of the bot's working directory.
//
// The bot always connects to port 6112, so every test listens on a loopback
// address of its own and the tests can run in parallel. Addresses in use
// (never reuse one; add new tests at the end):
//   127.0.0.2   ClientCoreE2eTest.SendsLoginThenJoinAndKeepsPasswordOutOfLog
//   127.0.0.3   ClientCoreE2eTest.ReconnectsAtOnceAfterLongConnection
//   127.0.0.4   ClientCoreE2eTest.PausesBeforeReconnectingAfterShortConnection
//   127.0.0.5   ClientCoreE2eTest.FailedStartUpExitsWithReasonAndNoConnection
//   127.0.0.6   ConversationE2eTest.GreetsOnceInChannel
//   127.0.0.7   ConversationE2eTest.AnswersWhisperedQuestionByWhisper
//   127.0.0.8   ConversationE2eTest.SquelchesFloodingUserForGood
//   127.0.0.9   ModerationE2eTest.ValidatedMasterManagesAccessAndKicks
//   127.0.0.10  ClientCoreE2eTest.UnreadableUserListStopsStartUp
//   127.0.0.11 to 127.0.0.29: the owner's experience (owner_e2e_test.cc)
//   127.0.0.11  OwnerE2eTest.CheckGivesItsVerdictOnEveryMistake
//   127.0.0.12  OwnerE2eTest.OptionsNeverStartTheBot
//   127.0.0.13  OwnerE2eTest.ASecondBotInTheDirectoryIsTurnedAway
//   127.0.0.14  OwnerE2eTest.HangUpReopensTheLogAndReloadsTheUserList
//   127.0.0.15  OwnerE2eTest.TermStopsAConnectedBotCleanly
//   127.0.0.16  OwnerE2eTest.IntStopsTheBotDuringALoginBackOff
//   127.0.0.17  OwnerE2eTest.ALogThatCannotBeOpenedIsReported
//   127.0.0.18  OwnerE2eTest.MistakesThatStopStartUpNameTheKey
//   127.0.0.37  SecretsE2eTest.TheProcessIsNotDumpable
//   127.0.0.30 to 127.0.0.36: the bot against vex-sandbox, which behaves as
//               a real server does (tests/e2e/real_server_e2e_test.cc)
//   127.0.0.38 to 127.0.0.43: what leaves the bot and when, against
//               vex-sandbox (tests/e2e/output_path_e2e_test.cc)
//   127.0.0.38  OutputPathTest.ScenarioHolds/output_classes
//   127.0.0.39  OutputPathTest.ScenarioHolds/whole_answers
//   127.0.0.40  OutputPathTest.ScenarioHolds/wrapped_help
//   127.0.0.41  OutputPathTest.ScenarioHolds/long_say
//   127.0.0.42  OutputPathTest.ScenarioHolds/accepted_designate
//   127.0.0.43  ShitlistedWaveTest.AMastersWhereIsAnsweredWhileTheBansGoOn
//   127.0.0.44 to 127.0.0.49: what owners expect beyond the first commands,
//               against vex-sandbox (tests/e2e/owner_additions_e2e_test.cc)
//   127.0.0.44
//   OwnerAdditionsE2eTest.ATimedBanIsListedWhileItHoldsAndLiftedOnTime
//   127.0.0.45  OwnerAdditionsE2eTest.ATimedBanIsLiftedOnTimeAcrossARestart
//   127.0.0.46  OwnerAdditionsE2eTest.RefusalsAreToldAndTheOwnersAnswersAnswer
//   10.213.N.1  DeadLinkTest (tests/fault/dead_link_test.cc): the server on
//               one end of a virtual link, the bot in a network namespace of
//               its own on the other; N is derived from the test's pid
//   127.0.0.50  DemoE2eTest (tests/CMakeLists.txt runs demo/run-demo.sh)
//   127.0.0.100 to 127.0.0.149: the fault-injection tests in tests/fault/
//   127.0.0.100 FaultTable/FaultTableTest.*/no_listener
//   127.0.0.101 FaultTable/FaultTableTest.*/accept_then_close
//   127.0.0.102 FaultTable/FaultTableTest.*/close_mid_line
//   127.0.0.103 FaultTable/FaultTableTest.*/reset
//   127.0.0.104 FaultTable/FaultTableTest.*/long_line_then_normal_line
//   127.0.0.105 FaultTable/FaultTableTest.*/random_megabyte
//   127.0.0.106 FaultTable/FaultTableTest.*/dribbled_line
//   127.0.0.107 FaultTable/FaultTableTest.*/flood_of_100000_lines
//   127.0.0.108 FaultTable/FaultTableTest.*/server_stops_reading
//   127.0.0.110 FloodTest.JoinsAndLeavesOfAnEmptyChannel
//   127.0.0.111 FloodTest.AMastersBurstOfOneCommand
//   127.0.0.112 FloodTest.AMillionNewNamesLeaveTheMemoryFlatPastTheLimit
//   127.0.0.113 FloodTest.GuessesAreLoggedAHandfulAndTheGuesserStaysLockedOut
//   127.0.0.114 FaultTable/FaultTableTest.*/join_leave_flood
//   127.0.0.115 FaultTable/FaultTableTest.*/command_flood
//   127.0.0.116 FaultTable/FaultTableTest.*/new_names_flood
//   127.0.0.117 FaultTable/FaultTableTest.*/guessing_flood
//   127.0.0.118 FloodTest.NamesTakingTurnsGetAHandfulOfGuessesExamined
//   127.0.0.126 FloodTest.AShitlistedNameJoiningAndLeavingCostsTheLogAFewLines
//   127.0.0.127 FloodTest.AMillionNamesThatValidateLeaveTheMemoryFlat
//   127.0.0.128 to 127.0.0.131: the owner's experience while the bot runs
//               (OwnerReloadE2eTest in tests/e2e/owner_reload_e2e_test.cc)
//   127.0.0.128 HangUpTakesTheNewSettingsAndKeepsValidations
//   127.0.0.129 ARefusedLoginIsToldOnStandardErrorOncePerAttempt
//   127.0.0.130 AHandEditLivesThroughACommandsSave
//   127.0.0.140 CrashSafetyTest.LogIsCompleteUpToTheLastEventAfterKill
//   127.0.0.141 CrashSafetyTest.UserListSurvivesKillDuringSaves
//   127.0.0.120 to 127.0.0.125: the files the bot reads and writes
//               (tests/e2e/files_e2e_test.cc)
//   127.0.0.120 FilesE2eTest.DevicesInsteadOfFilesFailAtOnce
//   127.0.0.121 FilesE2eTest.ThousandsOfUnknownKeysCostAHundredLogLines
//   127.0.0.122 FilesE2eTest.ServerTextReachesTheLogWithItsControlBytesEscaped
//   127.0.0.123 FilesE2eTest.TheLogAndTheLockAreNotWorldReadable
//   127.0.0.124 FilesE2eTest.TermEndsASlowStartUpAndASlowReload
//   127.0.0.125 FilesE2eTest.TermEndsACheckOfALargeUserList
//   127.0.0.150 and 127.0.0.151: PackageInstallTest
//   (packaging/check_install.sh)
//   127.0.0.200 BenchmarkSmokeTest and the bench preset's Benchmarks: the
//               real bot over loopback TCP (bench/end_to_end.cc)

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vex::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Deadline for anything that should happen without a pause: generous, it
// only turns a hang into a failure.
inline constexpr Clock::duration kPromptly = seconds(20);

// The bot's fixed server port.
inline constexpr int kServerPort = 6112;

// A chat server that listens on address:6112, accepts every connection and
// records what each one sends. One background thread does the accepting and
// reading; the test thread sends, closes and waits. Connections are numbered
// 0, 1, ... in the order they were accepted.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string address);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // False when the address could not be bound; error() says why.
  bool listening() const { return listenFd_ >= 0; }
  const std::string& error() const { return error_; }
  const std::string& address() const { return address_; }

  size_t ConnectionCount() const;
  [[nodiscard]] bool WaitForConnections(size_t count,
                                        Clock::duration timeout) const;
  // When connection `index` was accepted; the connection must exist.
  Clock::time_point AcceptedAt(size_t index) const;

  // Every byte received on the connection so far ("" when it does not
  // exist).
  std::string Received(size_t index) const;
  [[nodiscard]] bool WaitForText(size_t index, std::string_view text,
                                 Clock::duration timeout) const;
  [[nodiscard]] bool WaitForBytes(size_t index, size_t count,
                                  Clock::duration timeout) const;
  // The first complete line (with its CR LF) that begins with `prefix`, once
  // it has arrived; nothing when none arrives in time.
  std::optional<std::string> WaitForLine(size_t index, std::string_view prefix,
                                         Clock::duration timeout) const;
  // How many complete lines received so far begin with `prefix`.
  size_t CountLines(size_t index, std::string_view prefix) const;
  [[nodiscard]] bool WaitForLineCount(size_t index, std::string_view prefix,
                                      size_t count,
                                      Clock::duration timeout) const;

  // Waits for the bot's login line on the connection (its account name and
  // password, each ended by CR LF) and confirms it as the server does, with
  // "2010 NAME <name>". False when no login line came in time.
  [[nodiscard]] bool ConfirmLogin(size_t index, std::string_view name = "Robo",
                                  Clock::duration timeout = kPromptly);
  // Sends each line followed by CR LF, all in one write. False when the
  // connection is gone or the write fails.
  bool SendLines(size_t index, std::initializer_list<std::string_view> lines);
  // Ends the connection from the server's side.
  void Close(size_t index);
  // True once the bot has closed the connection (or it was closed here).
  [[nodiscard]] bool WaitForClosed(size_t index, Clock::duration timeout) const;

 private:
  struct Connection {
    int fd = -1;
    Clock::time_point acceptedAt;
    std::string received;
    bool closed = false;
  };

  void Serve();
  bool WaitUntil(Clock::duration timeout, auto condition) const;

  std::string address_;
  std::string error_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::unique_ptr<Connection>> connections_;
  bool stopping_ = false;
  std::thread thread_;
};

// The vex binary running in a fresh scratch directory of its own. The
// directory holds the working directory "work" (Vex.cfg, the user list and
// Vex.log live there) and the captured standard output and error. The
// process is killed and reaped, and the directory removed, on destruction.
class BotProcess {
 public:
  BotProcess();
  // A process that runs in `workDir`, another's working directory, with
  // standard output and error of its own; the directory is left as it is.
  explicit BotProcess(const std::filesystem::path& workDir);
  ~BotProcess();
  BotProcess(const BotProcess&) = delete;
  BotProcess& operator=(const BotProcess&) = delete;

  const std::filesystem::path& workDir() const { return workDir_; }

  // Writes or reads a file of the working directory, byte for byte.
  void WriteFile(const std::string& name, std::string_view contents) const;
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  // Starts the binary in the working directory, with fresh capture files,
  // behind `launcher` (a command that runs the rest of its arguments, such
  // as {"ip", "netns", "exec", "name"}) when one is given. False (with the
  // reason in error()) when it could not be started.
  [[nodiscard]] bool Start(const std::vector<std::string>& launcher = {});
  // Starts the binary with these arguments, without waiting for it.
  [[nodiscard]] bool StartWith(const std::vector<std::string>& arguments);
  // Starts the binary with these arguments and waits for it to end: its
  // exit status, or nothing when it did not exit normally in time (it is
  // then killed).
  std::optional<int> Run(const std::vector<std::string>& arguments,
                         Clock::duration timeout = kPromptly);
  // Sends a signal to the running process.
  void Signal(int number) const;
  // SIGKILL and reap; nothing when it is not running.
  void Kill();
  // Waits for the process to end by itself; its wait status on success.
  std::optional<int> WaitForExit(Clock::duration timeout);
  // The most memory the last process that ended by itself held, in KiB.
  long peakKiB() const { return peakKiB_; }
  bool running() const { return pid_ > 0; }
  // The process id while it runs, for looking at /proc; -1 otherwise.
  pid_t pid() const { return pid_; }
  const std::string& error() const { return error_; }

  std::string Log() const { return ReadFile("Vex.log"); }
  [[nodiscard]] bool WaitForLog(std::string_view text,
                                Clock::duration timeout) const;
  std::string Stdout() const;
  // How much the bot has written to standard output, without reading it
  // (a report may run to gigabytes).
  uintmax_t StdoutBytes() const;
  std::string Stderr() const;

 private:
  [[nodiscard]] bool Launch(const std::vector<std::string>& launcher,
                            const std::vector<std::string>& arguments);

  std::filesystem::path root_;
  std::filesystem::path workDir_;
  pid_t pid_ = -1;
  long peakKiB_ = 0;
  std::string error_;
};

// The real vex-sandbox chat server as a child process, run in a scratch
// directory of its own with the files it is given: standard input from
// /dev/null, standard output (its transcript) and error kept in files there.
// Killed and reaped, and the directory removed, on destruction.
class SandboxProcess {
 public:
  SandboxProcess();
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // Writes a file of the scratch directory; returns its path.
  std::string WriteFile(const std::string& name,
                        std::string_view contents) const;
  // Starts the program with these arguments, in the scratch directory.
  [[nodiscard]] bool Start(const std::vector<std::string>& arguments);
  // Waits for the program to end by itself; its wait status on success.
  std::optional<int> WaitForExit(Clock::duration timeout);
  // SIGKILL and reap; nothing when it is not running.
  void Kill();
  std::string Stdout() const;
  std::string Stderr() const;
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::string error_;
};

// The text of a Vex.cfg for a bot named Robo that connects to `address`,
// joins "Main" and loads "users.lst", followed by `extraLines`.
std::string BasicConfig(const std::string& address,
                        std::string_view extraLines = "");

// A report of vex --check without the notice it gives a root user, which
// counts as no problem: the tests may run as root or not.
std::string WithoutRootNotice(std::string report);

// How often `text` occurs in `haystack` (non-overlapping).
size_t CountOccurrences(std::string_view haystack, std::string_view text);

// Makes bytes such as the login line's 0x03 0x04 readable in messages.
std::string Printable(std::string_view bytes);

}  // namespace vex::e2e

#endif  // VEX_TESTS_E2E_E2E_SUPPORT_H_
