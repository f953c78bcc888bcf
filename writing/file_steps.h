// The file-system steps of the atomic writer (writing/atomic_file.h):
// file descriptors closed once, unique new files, whole writes, the file a
// path names through its links, folders read, synced and made. Internal to
// the profiles library; a failed system call is thrown as SystemError for
// the writer to word.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace writing {

// A failed system call, carried to the one place that words the message.
struct SystemError {
  int code;
};

using Note = std::function<void(const std::string&)>;

// Tells `text` to `note`, or as a line of standard error when none is given.
void tell(const Note& note, const std::string& text);

// Six letters or digits, drawn at random.
std::string random_letters();

// A file descriptor, closed once: by close(), or when it goes.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes, telling whether everything written reached the file.
  int close() {
    int result = ::close(std::exchange(fd, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
  }
};

// A new file of a unique name `folder` + `prefix` + letters + `suffix`,
// its bits `mode` less the umask.
std::pair<std::string, Fd> new_unique_file(const std::string& folder,
                                           const std::string& prefix,
                                           const std::string& suffix,
                                           mode_t mode = 0600);

// All of `content` into `fd`, asking `stop` between pieces (WriteStopped).
void write_all(int fd, std::string_view content,
               const std::function<bool()>& stop);

// A pipe, a terminal or /dev/stdout cannot be replaced by a rename (and
// must not be: renaming over a device node would remove it): it is written
// straight into.
void write_to_stream(const std::string& path, std::string_view content,
                     const std::function<bool()>& stop);

// A file that cannot be replaced by a rename written over in place: the
// room taken first where the file system can tell, so that a full disk
// fails before the old text is touched; the rest cut off after.
void write_in_place(const std::string& target, std::string_view content,
                    bool flush);

// The folder of a path ("" or ending in '/') and its last name.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

// The file a path names, through any chain of links: the file a link
// names is replaced, the link stays, also when that file is still to be
// made. A pipe or a device is written through the path as given (the links
// of /dev/stdout lead to no name).
std::string target_of(const std::string& path);

// Whether anything, a dangling link too, has this name.
bool exists(const std::string& path);

// A folder's entries on the disk (where the file system can tell).
void sync_folder(const std::string& folder);

// A file's whole text, none where it cannot be read (a link is not followed).
std::optional<std::string> file_text(const std::string& path);

// The names in `folder` that begin with `prefix`, sorted.
std::vector<std::string> folder_names(const std::string& folder,
                                      std::string_view prefix);

// The folder through its links, from the root, ending in '/'.
std::string absolute_folder(const std::string& folder);

// The folders made for -d DIR, in the order made.
std::vector<std::string> make_folders(const std::string& folder);

}  // namespace writing
