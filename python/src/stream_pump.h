// A sample that is a stream (a FIFO, `<(...)`, /dev/stdin, a terminal)
// read on the interpreter's main thread. The reader would wait in the
// system for a writer or for data, deaf to the user's Ctrl-C; instead the
// main thread opens the stream without waiting and passes its bytes into a
// pipe, which the reader reads to its end as it would the stream, in
// steps of at most a signal check (calls.h). Asked to stop, the pump ends
// the pipe, so the reader reaches its end and the call can raise.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pymod {

class StreamPump {
 public:
  // The pump of `path`; none where it is not a stream or cannot be opened
  // so (the reader then reads it, and reports it, itself).
  static std::unique_ptr<StreamPump> of(const std::string& path);
  ~StreamPump();
  StreamPump(const StreamPump&) = delete;
  StreamPump& operator=(const StreamPump&) = delete;

  // The name under which the reader opens the pipe.
  std::string reader_path() const;

  // One step (calls.h MainThreadStep): false once the stream's bytes are
  // all passed on, or a stop was asked, and the pipe is ended.
  bool step(bool stop);

 private:
  StreamPump(int source, int read_end, int write_end);
  void end_pipe();

  int source_;
  int read_end_;
  int write_end_;
  bool source_ended_ = false;
  // Bytes read from the stream, those from held_from_ to held_to_ not
  // yet in the pipe; made once, so that a step never fails.
  std::vector<char> held_;
  std::size_t held_from_ = 0, held_to_ = 0;
};

}  // namespace pymod
