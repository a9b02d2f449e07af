#include "http/connection/Connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <variant>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <Wt/WLogger>

#include "http/connection/AccessLog.h"
#include "http/sessions/ApplicationPool.h"
#include "http/connection/FileSender.h"
#include "http/RequestHandler.h"
#include "http/connection/ResponseHead.h"

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;

namespace Wt {
namespace http {

namespace {

const std::size_t kReadBytes = 4096;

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
  request.version = static_cast<int>(message.version());
  for (const auto& field : message) {
    std::string name = lowerCase(field.name_string());
    ++request.fieldCounts[name];
    std::string& value = request.headers[name];
    value += (value.empty() ? "" : ", ") + std::string(field.value());
  }
  return request;
}

// The body as shared bytes: the response's own string is moved, not copied.
SharedBytes sharedBody(HttpResponse& response) {
  if (response.sharedBody)
    return std::move(*response.sharedBody);
  const std::size_t size = response.body.size();
  return SharedBytes{std::make_shared<const std::string>(std::move(response.body)), 0, size};
}

}  // namespace

Connection::Connection(net::ip::tcp::socket&& socket, ConnectionContext& context, LoopLoad load)
    : stream_(std::move(socket)), context_(context), load_(std::move(load)) {
  beast::error_code ec;
  net::ip::tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
  clientAddress_ = ec ? "-" : peer.address().to_string();
}

Connection::~Connection() {
  if (trackerHandle_)
    context_.tracker.remove(*trackerHandle_);
}

void Connection::start() {
  trackerHandle_ = context_.tracker.add(shared_from_this());
  net::dispatch(stream_.get_executor(),
                beast::bind_front_handler(&Connection::waitForRequest, shared_from_this()));
}

void Connection::closeWhenIdle() {
  net::post(stream_.get_executor(), [self = shared_from_this()] {
    if (self->idle_)
      self->close();
  });
}

// Between requests the idle timeout applies; once a request's first byte is in, the request
// deadline does. Bytes left over from a pipelined request skip the wait.
void Connection::waitForRequest() {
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
  stream_.async_read_some(buffer_.prepare(kReadBytes),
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
  headBytes_ = 0;
  stream_.expires_after(context_.limits.requestDeadline);
  parseHead();
}

// The parser's own limit bounds the request line and the fields each, and only the part it has
// not taken in yet, so a client could send small field after small field until the deadline;
// the whole head is bounded here.
void Connection::parseHead() {
  beast::error_code ec;
  const std::size_t used = parser_->put(buffer_.data(), ec);
  buffer_.consume(used);
  headBytes_ += used;
  if (ec && ec != bhttp::error::need_more)
    return onRead(ec, 0);
  const std::size_t limit = context_.limits.headerLimitBytes;
  if (parser_->is_header_done()) {
    if (headBytes_ > limit)
      return oversizedHead();
    bhttp::async_read(stream_, buffer_, *parser_,
                      beast::bind_front_handler(&Connection::onRead, shared_from_this()));
    return;
  }
  if (headBytes_ + buffer_.size() >= limit)
    return oversizedHead();
  stream_.async_read_some(buffer_.prepare(kReadBytes),
                          beast::bind_front_handler(&Connection::onHeadBytes, shared_from_this()));
}

void Connection::onHeadBytes(beast::error_code ec, std::size_t bytes) {
  if (ec)
    return close();  // the client went away, or was too slow
  buffer_.commit(bytes);
  parseHead();
}

void Connection::onRead(beast::error_code ec, std::size_t) {
  if (ec == bhttp::error::header_limit)
    return oversizedHead();
  if (ec == bhttp::error::body_limit)
    return replyAndClose(413, "Payload Too Large");
  if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
      ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
    return replyAndClose(400, "Bad Request");
  if (ec)
    return close();  // the client went away, or was too slow
  handleRequest();
}

// A request line the parser has taken in, or one that ends within the limit in the bytes it
// left in the buffer, makes the header fields the oversized part; else the target is.
void Connection::oversizedHead() {
  const net::const_buffer bytes = buffer_.cdata();
  const std::string_view unparsed(static_cast<const char*>(bytes.data()),
                                  std::min(bytes.size(), context_.limits.headerLimitBytes));
  const bool requestLineEnded =
      !parser_->get().target().empty() || unparsed.find("\r\n") != std::string_view::npos;
  if (!requestLineEnded)
    return replyAndClose(414, "URI Too Long");
  replyAndClose(431, "Request Header Fields Too Large");
}

void Connection::handleRequest() {
  const auto& message = parser_->get();
  HttpRequest request = toHttpRequest(message, clientAddress_);
  const bool headOnly = message.method() == bhttp::verb::head;
  const bool keepAlive = message.keep_alive() && !context_.stopping &&
                         ++requestsServed_ < context_.limits.maxRequestsPerConnection;
  std::string requestLine = request.method + " " + request.target + " HTTP/" +
                            std::to_string(message.version() / 10) + "." +
                            std::to_string(message.version() % 10);
  if (headOnly)
    request.method = "HEAD";
  RequestHandler::Routed routed = context_.handler.dispatch(std::move(request));
  if (auto* work = std::get_if<SessionWork>(&routed))
    return runForSession(std::move(*work), std::move(requestLine), headOnly, keepAlive);
  reply(std::get<HttpResponse>(std::move(routed)), requestLine, headOnly, keepAlive);
}

// Light work for an idle session runs right here. Other work goes to the pool: the connection
// reads nothing more until the reply is back on its own loop, so its state is left alone
// meanwhile; the task only holds it alive.
void Connection::runForSession(SessionWork work, std::string requestLine, bool headOnly,
                               bool keepAlive) {
  if (work.light) {
    std::optional<HttpResponse> response;
    if (context_.pool.runHereIfIdle(work.sessionId, [&] { response = work.run(); }))
      return reply(response ? std::move(*response) : plainResponse(500, "Internal Server Error"),
                   requestLine, headOnly, keepAlive);
  }
  context_.pool.post(work.sessionId, [self = shared_from_this(), run = std::move(work.run),
                                      requestLine = std::move(requestLine), headOnly,
                                      keepAlive]() mutable {
    net::post(self->stream_.get_executor(),
              [self, response = run(), requestLine = std::move(requestLine), headOnly,
               keepAlive]() mutable {
                self->reply(std::move(response), requestLine, headOnly, keepAlive);
              });
  });
}

void Connection::reply(HttpResponse&& response, const std::string& requestLine, bool headOnly,
                       bool keepAlive) {
  if (response.closeConnection)
    lingerOnClose_ = true;
  const bool keepOpen = keepAlive && !response.closeConnection;
  send(std::move(response), requestLine, headOnly, keepOpen);
}

void Connection::replyAndClose(int status, const std::string& text) {
  idle_ = false;
  lingerOnClose_ = true;
  send(plainResponse(status, text), "-", false, false);
}

void Connection::send(HttpResponse response, const std::string& requestLine, bool headOnly,
                      bool keepAlive) {
  const std::size_t bodySize = response.bodySize();
  context_.accessLog.record(clientAddress_, requestLine, response.status,
                            headOnly ? 0 : bodySize);
  head_ = responseHead(response, bodySize, keepAlive);
  stream_.expires_after(context_.limits.requestDeadline);
  if (response.fileBody && !headOnly)
    return sendHeadThenFile(std::move(*response.fileBody), keepAlive);
  body_ = headOnly ? SharedBytes{} : sharedBody(response);
  std::array<net::const_buffer, 2> buffers{
      net::buffer(head_),
      net::const_buffer(body_.data(), body_.size())};
  net::async_write(stream_, buffers,
                   beast::bind_front_handler(&Connection::onWrite, shared_from_this(), keepAlive));
}

// The head waits in the socket (corked) until the file's first bytes join it.
void Connection::sendHeadThenFile(FileBytes file, bool keepAlive) {
  cork(true);
  net::async_write(
      stream_, net::buffer(head_),
      [self = shared_from_this(), file = std::move(file), keepAlive](beast::error_code ec,
                                                                     std::size_t) {
        if (ec)
          return self->onWrite(keepAlive, ec, 0);
        FileSender::start(self->stream_.socket(), file, self->context_.limits.requestDeadline,
                          [self, keepAlive](beast::error_code ec) {
                            self->cork(false);
                            self->onWrite(keepAlive, ec, 0);
                          });
      });
}

void Connection::cork(bool on) {
  int value = on ? 1 : 0;
  ::setsockopt(stream_.socket().native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

void Connection::onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
  head_.clear();
  body_ = SharedBytes{};
  if (ec)
    logWriteFailure(ec);
  if (!ec && lingerOnClose_) {
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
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
  stream_.async_read_some(buffer_.prepare(kReadBytes),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec)
                              return self->close();
                            self->linger();
                          });
}

// A client that goes away or stops reading mid-response is an ordinary event, not the server's
// fault; only another failure (a file that cannot be read) deserves the operator's attention.
void Connection::logWriteFailure(beast::error_code ec) const {
  const bool clientSide = ec == net::error::broken_pipe || ec == net::error::connection_reset ||
                          ec == net::error::not_connected || ec == net::error::timed_out ||
                          ec == net::error::operation_aborted || ec == beast::error::timeout;
  Wt::log(clientSide ? "debug" : "error")
      << "http: " << clientAddress_ << ": response not sent: " << ec.message();
}

void Connection::close() {
  beast::error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  stream_.socket().close(ec);
}

}  // namespace http
}  // namespace Wt
