/*
 * Answers HTTP requests on loopback with canned replies, well-formed or deliberately broken. One
 * thread accepts connections and starts a thread for each, which reads one request, copies the
 * reply for its path, sends it in the reply's shape and closes. mutex_ guards the replies, the
 * request count and the stop flag, and stopping_ wakes threads that stall or trickle so that the
 * destructor can join them.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace nvtest {
namespace {

void sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
    // into an error instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the client gave up, as it should on a refused body
    sent += static_cast<size_t>(n);
  }
}

// The path of the request line "GET /path HTTP/1.1", after the headers are in.
std::string readRequestPath(int fd) {
  // Each recv gives up after 5 seconds, so a silent client cannot keep this thread from being
  // joined.
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string request;
  char chunk[4096];
  // The headers may come in pieces, so the whole request is searched again after each one.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return {};
    request.append(chunk, static_cast<size_t>(n));
  }
  const size_t start = request.find(' ');
  const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
  // For "GET /file HTTP/1.1" the spaces are at 3 and 9, giving 5 characters from position 4:
  // "/file".
  return end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
}

// The declared length is passed apart from the body so that a reply can promise more than it
// sends.
std::string headers(const Reply& reply, std::uint64_t declaredLength) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Canned\r\n";
  if (reply.shape != Reply::kNoLength) head += "Content-Length: " + std::to_string(declaredLength) + "\r\n";
  if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
  return head + "Connection: close\r\n\r\n";
}

}  // namespace

LocalServer::LocalServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("the local test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses listener_ at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LocalServer::~LocalServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a thread between checking the flag and going to sleep cannot miss
    // the wake-up.
    stopped_ = true;
  }
  stopping_.notify_all();
  // Joined before the connections: once it has ended, nothing adds to connections_ during the loop
  // below.
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  ::close(listener_);
}

void LocalServer::serve(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an earlier reply for the path. Reply has no default constructor, so operator[] would
  // not compile.
  replies_.insert_or_assign(path, std::move(reply));
}

std::string LocalServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalServer::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalServer::acceptLoop() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return;
    }
    pollfd ready{listener_, POLLIN, 0};
    // stopping_ cannot interrupt a wait on the socket, so poll returns after 50 ms at most to let
    // the loop look at stopped_ again.
    if (::poll(&ready, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) connections_.emplace_back([this, connection] { answer(connection); });
  }
}

// Sends `bytes` one at a time, round and round, at the pace of a server that
// never quite stops, until the client hangs up or the server stops.
void LocalServer::trickle(int connection, const std::string& bytes) {
  for (size_t i = 0; !bytes.empty(); i = (i + 1) % bytes.size()) {
    if (::send(connection, &bytes[i], 1, MSG_NOSIGNAL) != 1) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // False after 10 ms without a stop, which sends the next byte; true ends the trickle.
    if (stopping_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopped_; })) return;
  }
}

// Holds a connection open without a word until the server stops.
void LocalServer::stall() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_.wait_for(lock, std::chrono::seconds(30), [this] { return stopped_; });
}

void LocalServer::answer(int connection) {
  const std::string path = readRequestPath(connection);
  Reply reply{404, "not found"};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the reply goes out, so a client that has its answer finds its request in
    // requests().
    if (!path.empty()) ++requests_;
    auto it = replies_.find(path);
    // Copied so that the lock is not held while sending or stalling.
    if (it != replies_.end()) reply = it->second;
  }
  // Runs without the lock, so it may call serve() or requests() itself.
  if (reply.onRequest) reply.onRequest();
  switch (reply.shape) {
    case Reply::kStallBeforeHeaders:
      stall();
      break;
    case Reply::kStallInBody:
      sendAll(connection, headers(reply, reply.body.size()) + reply.body.substr(0, reply.body.size() / 2));
      stall();
      break;
    case Reply::kShort:
      sendAll(connection, headers(reply, reply.body.size() + 10) + reply.body);
      break;
    case Reply::kOversized:
      // Widened to 64 bits before the shift, as 2^31 does not fit in an int.
      sendAll(connection, headers(reply, std::uint64_t{1} << 31) + reply.body);
      break;
    case Reply::kTrickle:
      sendAll(connection, headers(reply, 1u << 20));
      trickle(connection, reply.body);
      break;
    case Reply::kWhole:
    case Reply::kNoLength:
      // For kNoLength, headers() leaves the length out and the close below marks the end of the
      // body.
      sendAll(connection, headers(reply, reply.body.size()) + reply.body);
      break;
  }
  ::shutdown(connection, SHUT_RDWR);
  ::close(connection);
}

}  // namespace nvtest
