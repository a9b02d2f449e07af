#include "HttpClient.h"

#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <zlib.h>

namespace net = boost::asio;
namespace bhttp = boost::beast::http;

HttpConnection::HttpConnection(unsigned short port) : socket_(ioc_) {
  socket_.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
}

Response HttpConnection::request(const std::string& method, const std::string& target,
                                 const Headers& headers, const std::string& body) {
  // Version 11 means HTTP/1.1. Host is set first, so a "Host" entry in headers replaces it.
  bhttp::request<bhttp::string_body> req(bhttp::string_to_verb(method), target, 11);
  req.set(bhttp::field::host, "127.0.0.1");
  for (const auto& h : headers)
    req.set(h.first, h.second);
  req.body() = body;
  // A POST with an empty body still gets Content-Length: 0. A bodiless GET gets no length field.
  if (!body.empty() || method == "POST")
    req.prepare_payload();
  bhttp::write(socket_, req);
  bhttp::response_parser<bhttp::string_body> parser;
  // A HEAD response announces a length but carries no body; without skip, the read would wait for
  // those bytes.
  parser.skip(method == "HEAD");
  parser.body_limit(64 * 1024 * 1024);
  // Bytes read past this response stay in buffer_ for the next request on this connection.
  bhttp::read(socket_, buffer_, parser);
  return parser.release();
}

std::string HttpConnection::sendRaw(const std::string& bytes) {
  boost::system::error_code ec;
  // Write errors are ignored so that whatever the server sent before closing is still read.
  net::write(socket_, net::buffer(bytes), ec);
  std::string received;
  char chunk[4096];
  for (;;) {
    std::size_t n = socket_.read_some(net::buffer(chunk), ec);
    received.append(chunk, n);
    if (ec)
      return received;
  }
}

// Each response gets a fresh eager parser. An incomplete or failing one resets offset to its
// start, so rest holds it whole. For example, one full response followed by half a header gives
// one response, and rest holds the half header.
std::vector<Response> parseResponses(const std::string& bytes, std::string& rest) {
  std::vector<Response> responses;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    bhttp::response_parser<bhttp::string_body> parser;
    parser.eager(true);
    parser.body_limit(64 * 1024 * 1024);
    std::size_t start = offset;
    boost::system::error_code ec;
    // put may take only part of the input, such as just the header, so it is fed again until done,
    // failed or out of bytes.
    while (!ec && !parser.is_done() && offset < bytes.size())
      offset += parser.put(net::buffer(bytes.data() + offset, bytes.size() - offset), ec);
    if (!parser.is_done()) {
      offset = start;
      break;
    }
    responses.push_back(parser.release());
  }
  rest = bytes.substr(offset);
  return responses;
}

Response httpRequest(unsigned short port, const std::string& method, const std::string& target,
                     const Headers& headers, const std::string& body) {
  HttpConnection c(port);
  return c.request(method, target, headers, body);
}

// The extra headers override the default Accept, because map assignment replaces it.
Response loadPage(unsigned short port, const std::string& target, const Headers& extra) {
  Headers headers{{"Accept", "text/html,application/xhtml+xml,*/*;q=0.8"}};
  for (const auto& h : extra)
    headers[h.first] = h.second;
  return httpRequest(port, "GET", target, headers);
}

// Returns the text between <p id="sid"> and the next '<'. For example, <p id="sid">abc</p> gives
// "abc". A page without the marker gives an empty string.
std::string sessionIdOf(const Response& page) {
  const std::string open = "<p id=\"sid\">";
  std::size_t start = page.body().find(open);
  if (start == std::string::npos)
    return "";
  start += open.size();
  return page.body().substr(start, page.body().find('<', start) - start);
}

Response postEvents(unsigned short port, const std::string& sessionId, const std::string& body) {
  return httpRequest(port, "POST", "/?wtd=" + sessionId,
                     {{"Content-Type", "application/json"}}, body);
}

std::string gunzip(const std::string& data) {
  z_stream z{};
  // A window of 15+16 makes zlib expect a gzip wrapper rather than raw zlib.
  if (inflateInit2(&z, 15 + 16) != Z_OK)
    throw std::runtime_error("inflateInit2");
  std::string out;
  char chunk[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  // Truncated or corrupt input ends the loop with a code other than stream end; the stream is
  // freed before the throw.
  if (rc != Z_STREAM_END)
    throw std::runtime_error("not a gzip stream");
  return out;
}
