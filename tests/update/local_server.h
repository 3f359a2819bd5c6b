// A small HTTP/1.1 server on 127.0.0.1 at an ephemeral port, for the
// updater's network tests: each path answers with a canned reply, including
// the broken ones a real server or an attacker may send. Nothing it does
// leaves the machine.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nvtest {

struct Reply {
  enum Shape {
    kWhole,               // Content-Length and the whole body
    kNoLength,            // no Content-Length: the body ends when the connection closes
    kShort,               // a Content-Length 10 bytes beyond the body, then the connection closes
    kStallBeforeHeaders,  // accepts the request and sends nothing
    kStallInBody,         // sends the headers and half the body, then nothing
    kOversized,           // a Content-Length of 2 GiB, the body, then the connection closes
    kTrickle,             // a Content-Length of 1 MiB, then the body's bytes over and over,
                          // one every 10 ms, until the client goes or the server stops
  };
  Reply(int status, std::string body, Shape shape = kWhole) : status(status), body(std::move(body)), shape(shape) {}
  int status;
  std::string body;
  Shape shape;
  std::string location;  // a Location header when not empty
  // Run on the server's thread when the request has come in, before the
  // reply goes out: what happens elsewhere while a client waits for it.
  std::function<void()> onRequest;
};

inline Reply redirectTo(const std::string& location) {
  Reply reply(302, "moved");
  reply.location = location;
  return reply;
}

class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Paths without a reply answer 404.
  void serve(const std::string& path, Reply reply);
  // "http://127.0.0.1:PORT" + path.
  std::string url(const std::string& path) const;
  int port() const { return port_; }
  // How many requests have come in so far.
  int requests();

 private:
  void acceptLoop();
  void answer(int connection);
  void stall();
  void trickle(int connection, const std::string& bytes);

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  int requests_ = 0;
  std::map<std::string, Reply> replies_;
  std::vector<std::thread> connections_;  // touched only by the accepting thread
  std::thread acceptor_;
};

}  // namespace nvtest
