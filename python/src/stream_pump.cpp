#include "python/src/stream_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "python/src/calls.h"

namespace pymod {

namespace {

// Bytes taken from the stream at a time: a pipe's usual capacity.
constexpr std::size_t kChunk = 64 * 1024;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::unique_ptr<StreamPump> StreamPump::of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 ||
      !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    return nullptr;
  }
  // A FIFO opened so does not wait for its writer; poll then waits for
  // the writer's data, and for its end, in steps.
  int source = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (source < 0) return nullptr;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ::close(source);
    return nullptr;
  }
  // The main thread never waits on the pipe: the reader may be slow, or
  // done with it.
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<StreamPump>(new StreamPump(source, ends[0], ends[1]));
}

StreamPump::StreamPump(int source, int read_end, int write_end)
    : source_(source),
      read_end_(read_end),
      write_end_(write_end),
      held_(kChunk) {}

StreamPump::~StreamPump() {
  close_fd(source_);
  close_fd(write_end_);
  close_fd(read_end_);
}

std::string StreamPump::reader_path() const {
  return "/proc/self/fd/" + std::to_string(read_end_);
}

void StreamPump::end_pipe() {
  close_fd(write_end_);
  close_fd(source_);
}

bool StreamPump::step(bool stop) {
  if (write_end_ < 0) return false;
  bool holding = held_from_ < held_to_;
  if (stop || (source_ended_ && !holding)) {
    end_pipe();
    return false;
  }
  pollfd watched{};
  watched.fd = holding ? write_end_ : source_;
  watched.events = holding ? POLLOUT : POLLIN;
  int ready = ::poll(&watched, 1, static_cast<int>(kSignalCheck.count()));
  if (ready <= 0) return true;  // time to check for signals, or EINTR
  if (holding) {
    // The reader still has the pipe open (this pump holds its read end
    // too), so a write fails only for want of room.
    ssize_t n =
        ::write(write_end_, held_.data() + held_from_, held_to_ - held_from_);
    if (n > 0) held_from_ += static_cast<std::size_t>(n);
    return true;
  }
  ssize_t n = ::read(source_, held_.data(), held_.size());
  if (n > 0) {
    held_from_ = 0;
    held_to_ = static_cast<std::size_t>(n);
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    // The end of the data, or a failure to read on: the reader sees the
    // stream end there.
    source_ended_ = true;
  }
  return true;
}

}  // namespace pymod
