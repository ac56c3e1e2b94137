/*
 * Builds a device's link from its entry and wraps it with logging, error bookkeeping and a
 * recursive mutex. Every operation takes that mutex, so a thread holding it through lockSequence
 * can keep issuing commands while other threads wait. command strips the line end, refuses
 * unsendable lines locally, passes the rest to the link and records the outcome in lastError and
 * the log. exchange reduces that outcome to the lines of an accepted reply.
 */
#include "device.h"

#include "serial_stream.h"
#include "sim_link.h"
#include "stream_link.h"
#include "tcp_stream.h"

namespace kelvane::driver {

std::unique_ptr<Link> makeLink(const DeviceEntry& entry) {
  switch (entry.kind) {
    case DeviceKind::Sim:
      return std::make_unique<SimLink>(entry);
    case DeviceKind::Tcp:
      return std::make_unique<StreamLink>(std::make_unique<TcpStream>(
          entry.host, entry.port, std::chrono::milliseconds{entry.connectTimeoutMs}));
    case DeviceKind::Serial:
      return std::make_unique<StreamLink>(std::make_unique<SerialStream>(entry.path, entry.baud));
  }
  // Reached only for a kind value outside the three enumerators.
  return nullptr;
}

Device::Device(DeviceEntry entry, std::unique_ptr<Link> link)
    : m_entry(std::move(entry)), m_link(std::move(link)) {
  // A link handed in, such as a test double, is kept; otherwise the entry decides which one is
  // built.
  if (!m_link) m_link = makeLink(m_entry);
}

Device::~Device() {
  close();
}

bool Device::open() {
  std::lock_guard lock(m_mutex);
  // Opening an open device keeps it, but reconnects a link that was lost.
  m_open = m_link->connect();
  return m_open;
}

void Device::close() {
  std::lock_guard lock(m_mutex);
  if (m_open) m_link->disconnect();
  m_open = false;
  m_pending.clear();
  // Closing also closes the command log, so after a reopen nothing is logged until setEnabled is
  // called again.
  m_log.setEnabled(false, {});
}

std::string Device::linkError() const {
  return m_link->error();
}

LinkReply Device::command(std::string_view line) {
  return command(line, timeout());
}

LinkReply Device::command(std::string_view line, std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_mutex);
  if (!m_open) {
    // -1 is also the no-answer code, so lastError shows a closed device and a silent one alike.
    m_lastError = -1;
    return LinkReply{};
  }
  // A caller's own CR or LF is removed before logging and checking, so "ID\r" is neither logged
  // with ^M nor refused; the link adds its own line end.
  line = withoutLineEnd(line);
  m_log.command(line);
  if (!isSendable(line)) {
    // Refused here on every kind of link alike, as the controller refuses it when it is in-process.
    LinkReply refused;
    refused.status = LinkReply::Status::Refused;
    refused.error = LinkReply::kSyntaxError;
    m_log.refused(refused.error);
    m_lastError = refused.error;
    return refused;
  }
  // The mutex stays held for the whole wait, so no other thread's command can be sent before this
  // reply is framed.
  LinkReply reply = m_link->exchange(line, timeout);
  switch (reply.status) {
    case LinkReply::Status::Accepted:
      m_log.reply(reply.lines);
      m_lastError = 0;
      break;
    case LinkReply::Status::Refused:
      m_log.reply(reply.lines);
      m_log.refused(reply.error);
      m_lastError = reply.error;
      break;
    case LinkReply::Status::NoAnswer:
      m_log.noAnswer(m_link->error());
      m_lastError = -1;
      break;
  }
  return reply;
}

std::optional<std::vector<std::string>> Device::exchange(std::string_view line) {
  LinkReply reply = command(line);
  // A refusal and a missing answer both become nullopt; lastError tells them apart.
  if (reply.status != LinkReply::Status::Accepted) return std::nullopt;
  return std::move(reply.lines);
}

void Device::lockSequence() {
  // Blocks while another thread holds the mutex. Because the mutex is recursive, the owner can
  // nest calls and still use command, send and the other locking methods.
  m_mutex.lock();
  m_sequenceOwner = std::this_thread::get_id();
  ++m_sequenceDepth;
}

bool Device::releaseSequence() {
  // A thread that did not lock is turned away rather than unlocking a mutex it does not own. The
  // depth counts nested lockSequence calls, and the owner is cleared only when the outermost lock
  // is released.
  if (m_sequenceOwner.load() != std::this_thread::get_id()) return false;
  if (--m_sequenceDepth == 0) m_sequenceOwner = std::thread::id{};
  m_mutex.unlock();
  return true;
}

bool Device::send(std::string_view line) {
  std::lock_guard lock(m_mutex);
  if (!m_open) return false;
  m_log.command(line);
  // No reply is awaited, so success only means the bytes went out; lastError is then reset to 0.
  const bool sent = m_link->sendAlone(line);
  if (!sent) m_log.noAnswer(m_link->error());
  m_lastError = sent ? 0 : -1;
  return sent;
}

void Device::discardPending() {
  std::lock_guard lock(m_mutex);
  m_pending.clear();
  // The local queue is emptied even on a closed device; the link's unread input is drained only
  // while the device is open.
  if (m_open) m_link->discardPending();
}

}  // namespace kelvane::driver
