#include "http/connection/FileSender.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>

#include <algorithm>
#include <cerrno>

#include <boost/asio/error.hpp>

namespace net = boost::asio;

namespace Wt {
namespace http {

namespace {

const long long kMaxPerCall = 1LL << 30;
// How often a sending looks for progress in each timeout: a stalled client is closed between
// one timeout and a quarter more after it took its last byte.
const int kChecksPerTimeout = 4;

}  // namespace

void FileSender::start(net::ip::tcp::socket& socket, FileBytes bytes,
                       std::chrono::steady_clock::duration timeout, Done done) {
  auto sender = std::make_shared<FileSender>(socket, std::move(bytes), timeout, std::move(done));
  boost::system::error_code ec;
  socket.native_non_blocking(true, ec);
  if (ec)
    return sender->finish(ec);
  sender->takenAtLastProgress_ = sender->bytesTaken();
  sender->watchProgress();
  sender->sendSome();
}

FileSender::FileSender(net::ip::tcp::socket& socket, FileBytes bytes,
                       std::chrono::steady_clock::duration timeout, Done done)
    : socket_(socket), bytes_(std::move(bytes)), done_(std::move(done)), timeout_(timeout),
      check_(socket.get_executor()), lastProgress_(std::chrono::steady_clock::now()) {}

void FileSender::sendSome() {
  while (bytes_.size() > 0) {
    off_t offset = bytes_.first();
    ssize_t n = ::sendfile(socket_.native_handle(), bytes_.descriptor(), &offset,
                           static_cast<std::size_t>(std::min(bytes_.size(), kMaxPerCall)));
    if (n > 0) {
      bytes_.advance(n);
      handed_ += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      socket_.async_wait(net::socket_base::wait_write,
                         [self = shared_from_this()](boost::system::error_code ec) {
                           if (self->stalled_)  // even if writable by now: it came too late
                             return self->finish(net::error::timed_out);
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

// Progress is looked for now and then rather than at each sendfile: the socket reports room
// only once a third of its buffer is free, which a slow client may take longer than the timeout
// to drain, though it never stops taking bytes.
void FileSender::watchProgress() {
  check_.expires_after(timeout_ / kChecksPerTimeout);
  check_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec && !self->finished_)
      self->checkProgress();
  });
}

void FileSender::checkProgress() {
  const auto now = std::chrono::steady_clock::now();
  const long long taken = bytesTaken();
  if (taken > takenAtLastProgress_) {
    takenAtLastProgress_ = taken;
    lastProgress_ = now;
  } else if (now - lastProgress_ >= timeout_) {
    stalled_ = true;
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    return;
  }
  watchProgress();
}

// What the client has acknowledged: the bytes handed to the kernel less those it still holds.
// Without the kernel's count, the bytes handed to it.
long long FileSender::bytesTaken() const {
  int held = 0;
  if (::ioctl(socket_.native_handle(), SIOCOUTQ, &held) != 0)
    held = 0;
  return handed_ - held;
}

void FileSender::finish(boost::beast::error_code ec) {
  finished_ = true;
  check_.cancel();
  Done done = std::move(done_);
  done(ec);
}

}  // namespace http
}  // namespace Wt
