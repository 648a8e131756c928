#include "bot/chat_bot.h"
#include "bot/chat_client.h"

namespace vex {

bool ChatClient::ServiceSignals() {
  const Platform::Signals caught = platform_.TakeSignals();
  if (caught.stop && !stopRequested_) {
    // The access list is saved at every change and the log flushed at
    // every line: nothing is left to write but this.
    Log("Stopping");
    stopRequested_ = true;
  }
  // A reload of a large user list would only hold a stop up.
  if (caught.hangUp && !stopRequested_) OnHangUp();
  return stopRequested_;
}

void ChatClient::OnHangUp() {
  if (ReopenLog()) Log("Reopened the log.");
}

void ChatBot::OnHangUp() {
  ChatClient::OnHangUp();
  // Validations live in the seen list, which this leaves alone. The
  // configuration comes first: it may name another user list.
  ReloadConfig();
  ReloadUserList();
  // Read again even when the key is unchanged: the owner edits the file.
  LoadOwnerResponses(true);
}

}  // namespace vex
