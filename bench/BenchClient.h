// The HTTP client of every load generator in bench/: one blocking keep-alive connection to
// 127.0.0.1:port, one request at a time, reconnecting on the next request once the server has
// closed. Plain sockets, so that a request costs the client one gather write and, for a small
// response, one read: the figures measure the server, not the client. Bodies are framed by
// Content-Length (all the servers benchmarked here send) or end with the connection.
#ifndef BENCH_BENCH_CLIENT_H_
#define BENCH_BENCH_CLIENT_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchRequest.h"
#include "BenchResponse.h"

namespace bench {

class BenchClient {
 public:
  explicit BenchClient(unsigned short port) : port_(port), buffer_(kBufferSize) {}
  ~BenchClient() { disconnect(); }
  BenchClient(const BenchClient&) = delete;
  BenchClient& operator=(const BenchClient&) = delete;

  // Opens the connection unless it is open; callers that time requests call it first, so that
  // a reconnection stays outside the timed part, as a browser keeps its connection between
  // requests. Throws when the server cannot be reached.
  void connect() {
    if (fd_ >= 0)
      return;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
      fail("socket");
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      if (errno != EINTR)
        fail("connect");
  }

  void disconnect() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
    begin_ = end_ = 0;
  }

  // Sends the request and reads its response, which stays valid until the next call (its
  // buffers are reused, so a benchmark does not allocate per request); the caller may move the
  // body out. Throws on a transport error or a response it cannot frame, after closing the
  // connection.
  BenchResponse& send(const BenchRequest& request) {
    connect();
    try {
      write(request);
      read(request.headOnly());
    } catch (...) {
      disconnect();
      throw;
    }
    if (!response_.keepAlive)
      disconnect();
    return response_;
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::size_t kMaxBody = 256 * 1024 * 1024;

  [[noreturn]] void fail(const char* what) {
    const std::string message = std::string(what) + ": " + std::strerror(errno);
    disconnect();
    throw std::runtime_error(message);
  }

  // Head and body in one gather write, as a browser's request leaves in one segment.
  void write(const BenchRequest& request) {
    iovec parts[2] = {{const_cast<char*>(request.head().data()), request.head().size()},
                      {const_cast<char*>(request.body().data()), request.body().size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = request.body().empty() ? 1 : 2;
    while (message.msg_iovlen > 0) {
      const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR)
        continue;
      if (sent < 0)
        fail("send");
      skipSent(message, static_cast<std::size_t>(sent));
    }
  }

  static void skipSent(msghdr& message, std::size_t sent) {
    while (message.msg_iovlen > 0 && sent >= message.msg_iov->iov_len) {
      sent -= message.msg_iov->iov_len;
      ++message.msg_iov;
      --message.msg_iovlen;
    }
    if (message.msg_iovlen > 0) {
      message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + sent;
      message.msg_iov->iov_len -= sent;
    }
  }

  void read(bool headOnly) {
    do
      readHead();
    while (response_.status >= 100 && response_.status < 200);  // interim: the real one follows
    const std::string_view length = response_.header("content-length");
    const std::string_view coding = response_.header("transfer-encoding");
    if (!coding.empty() && !BenchResponse::listsToken(coding, "identity"))
      throw std::runtime_error("unsupported transfer coding: " + std::string(coding));
    if (headOnly || response_.status == 204 || response_.status == 304)
      response_.body.clear();
    else if (!length.empty())
      readBody(contentLength(length));
    else
      readUntilClose();
  }

  // Reads up to the blank line after the header fields; sets status, head and keepAlive.
  void readHead() {
    if (begin_ == end_)
      begin_ = end_ = 0;  // all read: the whole buffer is free again
    std::size_t searched = 0;  // unread bytes already searched, counted from begin_
    std::size_t headEnd;
    while ((headEnd = find(begin_ + searched, "\r\n\r\n")) == std::string_view::npos) {
      searched = std::max<std::size_t>(searched, end_ - begin_ < 3 ? 0 : end_ - begin_ - 3);
      if (begin_ == 0 && end_ == buffer_.size())
        throw std::runtime_error("response head larger than " + std::to_string(kBufferSize) +
                                 " bytes");
      if (receive() == 0)
        throw std::runtime_error(end_ == begin_ ? "connection closed before a response"
                                                : "connection closed in a response head");
    }
    response_.head.assign(buffer_.data() + begin_, headEnd + 4 - begin_);
    begin_ = headEnd + 4;
    parseStatusLine();
    const std::string_view connection = response_.header("connection");
    const bool http10 = response_.head.compare(0, 8, "HTTP/1.0") == 0;
    response_.keepAlive = http10 ? BenchResponse::listsToken(connection, "keep-alive")
                                 : !BenchResponse::listsToken(connection, "close");
  }

  void parseStatusLine() {
    const std::string& head = response_.head;
    int status = 0;
    if (head.compare(0, 7, "HTTP/1.") != 0 || head.size() < 12 ||
        std::from_chars(head.data() + 9, head.data() + 12, status).ptr != head.data() + 12)
      throw std::runtime_error("not an HTTP/1 status line: " + head.substr(0, head.find('\r')));
    response_.status = status;
  }

  static std::size_t contentLength(std::string_view value) {
    std::size_t length = 0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), length);
    if (parsed.ptr != value.data() + value.size() || length > kMaxBody)
      throw std::runtime_error("bad Content-Length: " + std::string(value));
    return length;
  }

  // Takes what the head's read brought along, then reads the rest straight into the body:
  // a large file is not copied through the buffer.
  void readBody(std::size_t length) {
    std::string& body = response_.body;
    body.resize(length);
    std::size_t have = std::min(length, end_ - begin_);
    std::memcpy(body.data(), buffer_.data() + begin_, have);
    begin_ += have;
    while (have < length) {
      const std::size_t got = receiveInto(body.data() + have, length - have);
      if (got == 0)
        throw std::runtime_error("connection closed in a response body");
      have += got;
    }
  }

  void readUntilClose() {
    response_.keepAlive = false;
    response_.body.assign(buffer_.data() + begin_, end_ - begin_);
    begin_ = end_ = 0;
    while (receive() > 0) {
      response_.body.append(buffer_.data(), end_);
      end_ = 0;
    }
  }

  std::size_t find(std::size_t from, std::string_view what) const {
    const std::string_view unread(buffer_.data() + from, end_ - from);
    const std::size_t at = unread.find(what);
    return at == std::string_view::npos ? at : from + at;
  }

  // Moves the unread bytes to the front, making room behind them.
  void compact() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }

  std::size_t receive() {
    if (end_ == buffer_.size())
      compact();
    const std::size_t got = receiveInto(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    return got;
  }

  std::size_t receiveInto(char* into, std::size_t room) {
    for (;;) {
      const ssize_t got = ::recv(fd_, into, room, 0);
      if (got >= 0)
        return static_cast<std::size_t>(got);
      if (errno != EINTR)
        fail("receive");
    }
  }

  unsigned short port_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the first unread byte in buffer_
  std::size_t end_ = 0;    // one past the last byte received
  BenchResponse response_;
};

}  // namespace bench

#endif  // BENCH_BENCH_CLIENT_H_
