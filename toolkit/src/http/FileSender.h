// Sends a slice of an open file to a socket with sendfile(2): the kernel moves the bytes, none
// pass through the process. Waits whenever the socket is full; a client that stops reading
// for longer than the timeout has its socket closed.
#ifndef WT_HTTP_FILE_SENDER_H_
#define WT_HTTP_FILE_SENDER_H_

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include "http/HttpMessage.h"

namespace Wt {
namespace http {

class FileSender : public std::enable_shared_from_this<FileSender> {
 public:
  using Done = std::function<void(boost::beast::error_code)>;

  // The socket must outlive the sending; done runs on the socket's executor.
  static void start(boost::asio::ip::tcp::socket& socket, FileBytes bytes,
                    std::chrono::steady_clock::duration timeout, Done done);

  FileSender(boost::asio::ip::tcp::socket& socket, FileBytes bytes, Done done);

 private:
  void sendSome();
  void finish(boost::beast::error_code ec);

  boost::asio::ip::tcp::socket& socket_;
  FileBytes bytes_;
  Done done_;
  boost::asio::steady_timer deadline_;
  bool finished_ = false;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILE_SENDER_H_
