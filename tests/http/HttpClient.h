// Plain synchronous HTTP for the connector's tests: one request per connection unless a
// Connection object is kept, and raw bytes where a well-formed request is not the point.
#ifndef TESTS_HTTP_HTTP_CLIENT_H_
#define TESTS_HTTP_HTTP_CLIENT_H_

#include <map>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

using Response = boost::beast::http::response<boost::beast::http::string_body>;
using Headers = std::map<std::string, std::string>;

class HttpConnection {
 public:
  explicit HttpConnection(unsigned short port);
  Response request(const std::string& method, const std::string& target,
                   const Headers& headers = {}, const std::string& body = {});
  // Writes bytes as they are; returns everything the server sends until it closes the connection.
  std::string sendRaw(const std::string& bytes);
  boost::asio::ip::tcp::socket& socket() { return socket_; }

 private:
  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

// The responses in bytes a server sent, read the way a strict client reads them: each body is
// exactly as long as its Content-Length says. What follows the last whole response (an
// incomplete or malformed one) is left in rest.
std::vector<Response> parseResponses(const std::string& bytes, std::string& rest);

Response httpRequest(unsigned short port, const std::string& method, const std::string& target,
                     const Headers& headers = {}, const std::string& body = {});

// A page load the way a browser does it.
Response loadPage(unsigned short port, const std::string& target, const Headers& extra = {});

// The session id a fake-server page shows.
std::string sessionIdOf(const Response& page);

// An event request to a session.
Response postEvents(unsigned short port, const std::string& sessionId, const std::string& body);

std::string gunzip(const std::string& data);

#endif  // TESTS_HTTP_HTTP_CLIENT_H_
