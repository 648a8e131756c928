/*
 * Resolves the server, connects a socket to it and moves bytes both ways, with the platform object
 * making the system calls. Open counts the tries around Attempt, which leaves either a connected
 * socket or a reason in failure_. Send and Close do nothing while sock_ is -1.
 */
#include "core/connection.h"

#include "core/format.h"
#include "platform/platform.h"

namespace vex {

namespace {

// A network-order IPv4 address as four decimal numbers.
std::string AddressText(uint32_t address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  return Format("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool IsDottedAddress(const std::string& server) {
  for (char c : server) {
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  }
  return true;
}

}  // namespace

Connection::~Connection() { Close(); }

bool Connection::Open() {
  if (Attempt()) {
    // Two failures and then a success leave 2 here and 0 in the running count.
    failuresBeforeOpen_ = failuresInARow_;
    failuresInARow_ = 0;
    return true;
  }
  ++failuresInARow_;
  return false;
}

bool Connection::Attempt() {
  uint32_t address = 0;
  if (IsDottedAddress(server_)) {
    address = platform_.DottedAddress(server_);
  } else if (!platform_.LookupHost(server_, &address)) {
    failure_ = Format("Cannot find the server \"%s\": %s%s", server_.c_str(),
                      platform_.FailureReason().c_str(),
                      server_.find(':') != std::string::npos
                          ? " (the port is always 6112: give the host "
                            "name alone)"
                          : "");
    return false;
  }
  sock_ = platform_.OpenSocket();
  if (sock_ == -1) {
    failure_ =
        Format("Cannot open a socket: %s", platform_.FailureReason().c_str());
    return false;
  }
  if (platform_.ConnectSocket(sock_, address, kPort) == 0) {
    connectedAt_ = platform_.MonotonicSeconds();
    // Drops an unfinished line of an earlier connection, which would otherwise run into the first
    // new one.
    lines_ = LineFramer();
    return true;
  }
  failure_ =
      Format("Cannot connect to %s port %u: %s", AddressText(address).c_str(),
             static_cast<unsigned>(kPort), platform_.FailureReason().c_str());
  platform_.CloseSocket(sock_);
  sock_ = -1;
  return false;
}

void Connection::Close() {
  if (sock_ != -1) {
    platform_.CloseSocket(sock_);
    sock_ = -1;
  }
}

void Connection::Send(const std::string& bytes) {
  if (sock_ != -1) platform_.SendAll(sock_, bytes.data(), bytes.size());
}

long Connection::Receive() {
  char* space = lines_.Space();
  const long received = platform_.Receive(sock_, space, lines_.Room());
  // Only a positive count is committed; 0 and failures add nothing to the buffer.
  if (received > 0) lines_.Received(static_cast<size_t>(received));
  return received;
}

}  // namespace vex
