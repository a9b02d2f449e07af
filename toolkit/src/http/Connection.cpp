/*
 * Serves HTTP requests on one TCP connection. It waits for a request, reads it under size limits
 * and a deadline, hands it to the request handler and writes the reply, then loops while
 * keep-alive holds. Each asynchronous step holds a shared_ptr to the connection, keeping it alive
 * while an operation is pending, and the tracker lets the server ask idle connections to close
 * during shutdown. Oversized or malformed requests get a short error reply, after which the
 * connection lingers so the client can read it.
 */
#include "http/Connection.h"

#include <algorithm>
#include <cctype>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "http/AccessLog.h"
#include "http/HttpDate.h"
#include "http/RequestHandler.h"

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;

namespace Wt {
namespace http {

namespace {

// Size of the first read after an idle wait, and of each discarded read while lingering.
const std::size_t kFirstReadBytes = 4096;

std::string lowerCase(beast::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

HttpRequest toHttpRequest(const bhttp::request<bhttp::string_body>& message,
                          const std::string& clientAddress) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  request.body = message.body();
  request.clientAddress = clientAddress;
  for (const auto& field : message) {
    std::string& value = request.headers[lowerCase(field.name_string())];
    // Repeated fields join in arrival order: two Accept fields "a" and "b" give "a, b".
    value += (value.empty() ? "" : ", ") + std::string(field.value());
  }
  return request;
}

}  // namespace

Connection::Connection(net::ip::tcp::socket&& socket, ConnectionContext& context)
    : stream_(std::move(socket)), context_(context) {
  beast::error_code ec;
  net::ip::tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
  // If the peer's address cannot be read, the log shows "-".
  clientAddress_ = ec ? "-" : peer.address().to_string();
}

Connection::~Connection() {
  if (trackerHandle_)
    context_.tracker.remove(*trackerHandle_);
}

void Connection::start() {
  // Registered before the first read, so shutdown can find the connection.
  trackerHandle_ = context_.tracker.add(shared_from_this());
  net::dispatch(stream_.get_executor(),
                beast::bind_front_handler(&Connection::waitForRequest, shared_from_this()));
}

void Connection::closeWhenIdle() {
  // Posted to the connection's own executor, so idle_ is read on the same executor that sets it.
  net::post(stream_.get_executor(), [self = shared_from_this()] {
    if (self->idle_)
      self->close();
  });
}

// Between requests the idle timeout applies; once a request's first byte is in, the request
// deadline does. Bytes left over from a pipelined request skip the wait.
void Connection::waitForRequest() {
  // During shutdown no new request is awaited.
  if (context_.stopping) {
    close();
    return;
  }
  idle_ = true;
  if (buffer_.size() > 0) {
    readRequest();
    return;
  }
  stream_.expires_after(context_.limits.idleTimeout);
  stream_.async_read_some(buffer_.prepare(kFirstReadBytes),
                          beast::bind_front_handler(&Connection::onFirstBytes, shared_from_this()));
}

void Connection::onFirstBytes(beast::error_code ec, std::size_t bytes) {
  if (ec) {
    close();
    return;
  }
  buffer_.commit(bytes);
  readRequest();
}

void Connection::readRequest() {
  idle_ = false;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(context_.limits.headerLimitBytes));
  parser_->body_limit(context_.bodyLimitBytes);
  stream_.expires_after(context_.limits.requestDeadline);
  bhttp::async_read(stream_, buffer_, *parser_,
                    beast::bind_front_handler(&Connection::onRead, shared_from_this()));
}

void Connection::onRead(beast::error_code ec, std::size_t) {
  // Both limit errors answer 413 before the generic parse-error case is checked.
  if (ec == bhttp::error::body_limit || ec == bhttp::error::header_limit)
    return replyAndClose(413, "Payload Too Large");
  // Any other parser error answers 400. End of stream and a partial message mean the client
  // stopped sending, so the connection just closes.
  if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
      ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
    return replyAndClose(400, "Bad Request");
  if (ec)
    return close();  // the client went away, or was too slow
  handleRequest();
}

void Connection::handleRequest() {
  const auto& message = parser_->get();
  HttpRequest request = toHttpRequest(message, clientAddress_);
  const bool headOnly = message.method() == bhttp::verb::head;
  // Short-circuit: the count only grows when keep-alive could still apply. With a limit of 100,
  // the request that brings the count to 100 is answered with keep-alive off.
  const bool keepAlive = message.keep_alive() && !context_.stopping &&
                         ++requestsServed_ < context_.limits.maxRequestsPerConnection;
  // Version 11 gives "HTTP/1.1"; 10 gives "HTTP/1.0".
  std::string requestLine = request.method + " " + request.target + " HTTP/" +
                            std::to_string(message.version() / 10) + "." +
                            std::to_string(message.version() % 10);
  if (headOnly)
    request.method = "HEAD";
  HttpResponse response = context_.handler.handle(request);
  send(std::move(response), requestLine, headOnly, keepAlive);
}

void Connection::replyAndClose(int status, const std::string& text) {
  idle_ = false;
  lingerOnClose_ = true;
  // The log shows "-" for the request line, because no request was parsed.
  send(plainResponse(status, text), "-", false, false);
}

void Connection::send(HttpResponse response, const std::string& requestLine, bool headOnly,
                      bool keepAlive) {
  // Held in a member because async_write reads it after send() returns; onWrite() releases it.
  response_ = std::make_shared<Response>(static_cast<bhttp::status>(response.status), 11);
  Response& r = *response_;
  r.set(bhttp::field::date, formatHttpDate(std::time(nullptr)));
  if (!response.contentType.empty())
    r.set(bhttp::field::content_type, response.contentType);
  for (const auto& header : response.headers)
    r.insert(header.first, header.second);
  r.keep_alive(keepAlive);
  const std::size_t bodySize = response.body.size();
  r.body() = std::move(response.body);
  // Sets Content-Length from the full body before a HEAD reply drops the body, so HEAD reports the
  // GET length.
  r.prepare_payload();
  if (headOnly)
    r.body().clear();
  context_.accessLog.record(clientAddress_, requestLine, response.status,
                            headOnly ? 0 : bodySize);
  stream_.expires_after(context_.limits.requestDeadline);
  bhttp::async_write(stream_, r,
                     beast::bind_front_handler(&Connection::onWrite, shared_from_this(), keepAlive));
}

void Connection::onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
  response_.reset();
  if (!ec && lingerOnClose_) {
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    // Lingering is bounded by the request deadline but never lasts more than two seconds: a 30 s
    // deadline lingers 2 s.
    stream_.expires_after(std::min<std::chrono::milliseconds>(context_.limits.requestDeadline,
                                                              std::chrono::seconds(2)));
    return linger();
  }
  if (ec || !keepAlive)
    return close();
  waitForRequest();
}

// After refusing a request whose rest is still on its way, closing at once would make the
// kernel reset the connection and could destroy the refusal before the client reads it; so
// stop sending and discard what still arrives, for a bounded time.
void Connection::linger() {
  buffer_.clear();
  // Reads until an error, which the client closing or the expiry set in onWrite() produces.
  stream_.async_read_some(buffer_.prepare(kFirstReadBytes),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec)
                              return self->close();
                            self->linger();
                          });
}

void Connection::close() {
  beast::error_code ec;
  // Errors are ignored, because the connection is being abandoned.
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  stream_.socket().close(ec);
}

}  // namespace http
}  // namespace Wt
