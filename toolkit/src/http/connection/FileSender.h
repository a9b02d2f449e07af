// Sends a slice of an open file to a socket with sendfile(2): the kernel moves the bytes, none
// pass through the process. Waits whenever the socket is full. The timeout bounds each stall,
// not the whole slice: a client that keeps taking bytes, however slowly, gets all of them; one
// that takes none for the length of the timeout has its socket closed.
#ifndef WT_HTTP_CONNECTION_FILE_SENDER_H_
#define WT_HTTP_CONNECTION_FILE_SENDER_H_

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include "http/message/HttpMessage.h"

namespace Wt {
namespace http {

class FileSender : public std::enable_shared_from_this<FileSender> {
 public:
  using Done = std::function<void(boost::beast::error_code)>;

  // The socket must outlive the sending; done runs on the socket's executor, with
  // boost::asio::error::timed_out when the client stalled.
  static void start(boost::asio::ip::tcp::socket& socket, FileBytes bytes,
                    std::chrono::steady_clock::duration timeout, Done done);

  FileSender(boost::asio::ip::tcp::socket& socket, FileBytes bytes,
             std::chrono::steady_clock::duration timeout, Done done);

 private:
  void sendSome();
  void watchProgress();
  void checkProgress();
  long long bytesTaken() const;
  void finish(boost::beast::error_code ec);

  boost::asio::ip::tcp::socket& socket_;
  FileBytes bytes_;
  Done done_;
  const std::chrono::steady_clock::duration timeout_;
  boost::asio::steady_timer check_;
  long long handed_ = 0;  // to the kernel so far
  long long takenAtLastProgress_ = 0;
  std::chrono::steady_clock::time_point lastProgress_;
  bool stalled_ = false;
  bool finished_ = false;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_FILE_SENDER_H_
