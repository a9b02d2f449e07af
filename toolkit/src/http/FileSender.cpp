/*
 * Sends a byte range of a file with sendfile(2) on a non-blocking socket, waiting for writability
 * whenever the kernel buffer is full. One shared FileSender per transfer stays alive through its
 * pending wait and timer handlers. finish() stops the timer and hands the result to the callback
 * when the range is sent, or when an error or timeout ends the transfer.
 */
#include "http/FileSender.h"

#include <sys/sendfile.h>

#include <cerrno>

#include <boost/asio/error.hpp>

#include "http/FileDescriptor.h"

namespace net = boost::asio;

namespace Wt {
namespace http {

namespace {

// Caps each call at 1 GiB; longer ranges take several calls.
const long long kMaxPerCall = 1LL << 30;

}  // namespace

void FileSender::start(net::ip::tcp::socket& socket, FileBytes bytes,
                       std::chrono::steady_clock::duration timeout, Done done) {
  auto sender = std::make_shared<FileSender>(socket, std::move(bytes), std::move(done));
  sender->deadline_.expires_after(timeout);
  sender->deadline_.async_wait([sender](boost::system::error_code ec) {
    // On expiry the socket's pending wait is cancelled, which ends the transfer through finish()
    // with an error.
    if (!ec && !sender->finished_)
      sender->socket_.cancel(ec);
  });
  boost::system::error_code ec;
  // Non-blocking, so sendfile returns EAGAIN instead of stalling the thread.
  socket.native_non_blocking(true, ec);
  if (ec)
    return sender->finish(ec);
  sender->sendSome();
}

FileSender::FileSender(net::ip::tcp::socket& socket, FileBytes bytes, Done done)
    : socket_(socket), bytes_(std::move(bytes)), done_(std::move(done)),
      deadline_(socket.get_executor()) {}

void FileSender::sendSome() {
  while (bytes_.length > 0) {
    // sendfile advances a copy; bytes_ is moved by what was actually sent.
    off_t offset = bytes_.offset;
    ssize_t n = ::sendfile(socket_.native_handle(), bytes_.file->get(), &offset,
                           static_cast<std::size_t>(std::min(bytes_.length, kMaxPerCall)));
    if (n > 0) {
      bytes_.offset += n;
      bytes_.length -= n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      socket_.async_wait(net::socket_base::wait_write,
                         [self = shared_from_this()](boost::system::error_code ec) {
                           if (ec)
                             return self->finish(ec);
                           self->sendSome();
                         });
      return;
    } else {  // the file shrank since its size was sent, or the client is gone
      return finish(n == 0 ? net::error::make_error_code(net::error::eof)
                           : boost::system::error_code(errno, boost::system::system_category()));
    }
  }
  finish({});
}

void FileSender::finish(boost::beast::error_code ec) {
  finished_ = true;
  deadline_.cancel();
  // Moved out before the call, so done_ is empty after finishing.
  Done done = std::move(done_);
  done(ec);
}

}  // namespace http
}  // namespace Wt
