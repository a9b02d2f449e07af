// One client socket: reads requests within the limits, hands them to the request handler and
// writes the responses, keeping the connection alive between them. Work for a session runs on
// the application pool; its reply comes back to the connection's loop.
#ifndef WT_HTTP_CONNECTION_CONNECTION_H_
#define WT_HTTP_CONNECTION_CONNECTION_H_

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/connection/ConnectionContext.h"
#include "http/message/HttpMessage.h"
#include "http/connection/LoopLoad.h"
#include "http/sessions/SessionWork.h"

namespace Wt {
namespace http {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The socket's executor must run one handler at a time (a loop run by a single thread, or a
  // strand): the connection's handlers never run concurrently.
  Connection(boost::asio::ip::tcp::socket&& socket, ConnectionContext& context,
             LoopLoad load = LoopLoad());
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start();
  // For a stopping server: closes the connection now if it waits between requests, else after
  // the response in progress.
  void closeWhenIdle();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void waitForRequest();
  void onFirstBytes(boost::beast::error_code ec, std::size_t bytes);
  void readRequest();
  void parseHead();
  void onHeadBytes(boost::beast::error_code ec, std::size_t bytes);
  void onRead(boost::beast::error_code ec, std::size_t bytes);
  void oversizedHead();
  void handleRequest();
  void runForSession(SessionWork work, std::string requestLine, bool headOnly, bool keepAlive);
  void reply(HttpResponse&& response, const std::string& requestLine, bool headOnly,
             bool keepAlive);
  void replyAndClose(int status, const std::string& text);
  void send(HttpResponse response, const std::string& requestLine, bool headOnly, bool keepAlive);
  void sendHeadThenFile(FileBytes file, bool keepAlive);
  void cork(bool on);
  void onWrite(bool keepAlive, boost::beast::error_code ec, std::size_t bytes);
  void logWriteFailure(boost::beast::error_code ec) const;
  void linger();
  void close();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  // The response being written: its head, and its body unless that comes from a file.
  std::string head_;
  SharedBytes body_;
  ConnectionContext& context_;
  LoopLoad load_;
  std::optional<ConnectionTracker::Handle> trackerHandle_;
  std::string clientAddress_;
  std::size_t headBytes_ = 0;  // of the request being read, taken in by the parser
  unsigned requestsServed_ = 0;
  bool idle_ = true;
  bool lingerOnClose_ = false;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_CONNECTION_H_
