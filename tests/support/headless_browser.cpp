/*
 * Locates a Chromium binary and runs it once for each picture through run_program, which bounds
 * its time. screenshot has the browser write a PNG beside the SVG and decodes it into an Image.
 * screenshots_with_text_hidden calls it twice, on the document as it stands and on a copy with a
 * style rule added. Rendering failures come back as text for the caller to report.
 */
#include "headless_browser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "child_process.h"

namespace test_support {

namespace {

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string find_chromium() {
  // A CHROMIUM that cannot be run gives an empty result, with no fallback to PATH; an empty value
  // counts as unset.
  if (const char* set = std::getenv("CHROMIUM"); set && *set) {
    return executable(set) ? set : "";
  }
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::vector<std::string> dirs;
  // An empty entry, as in /bin::/usr/bin, stands for the current folder.
  for (std::string d; std::getline(folders, d, ':');)
    dirs.push_back(d.empty() ? "." : d);
  // Names outside, folders inside: a chromium in the last folder wins over a chromium-browser in
  // the first.
  for (const char* name : {"chromium", "chromium-browser"}) {
    for (const auto& d : dirs) {
      if (executable(d + "/" + name)) return d + "/" + name;
    }
  }
  return "";
}

std::string screenshot(const std::string& chromium, const ScratchFolder& folder,
                       const std::string& svg_path, int width, int height,
                       Image& image) {
  std::string png = svg_path + ".png";
  // A browser profile of its own for each picture: two runs never share one.
  std::string profile =
      folder.file("profile-" + std::filesystem::path(svg_path).stem().string());
  std::filesystem::create_directory(profile);
  std::vector<std::string> args{
      chromium,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + profile,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + png,
      "file://" + svg_path};
  // The sandbox refuses to start as root; users are not root.
  if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  RunResult r = run_program(args, folder.path(), 120);
  if (r.timed_out) return "chromium did not finish in 120 s";
  // The picture decides success; the exit status and the first 2000 bytes of standard error only
  // explain a PNG that could not be read.
  std::string error = read_png(png, image);
  if (!error.empty()) {
    return "no screenshot (" + error + "), chromium status " +
           std::to_string(r.status) + ": " + r.err.substr(0, 2000);
  }
  return "";
}

std::string screenshots_with_text_hidden(const std::string& chromium,
                                         const ScratchFolder& folder,
                                         const std::string& name, int width,
                                         int height, Image& shot,
                                         Image& text_hidden) {
  std::string svg = folder.read(name);
  // Without an svg tag the inner find gives npos, and a search from there gives npos too, so one
  // check covers both a missing and an unclosed tag.
  std::size_t open_end = svg.find('>', svg.find("<svg"));
  if (open_end == std::string::npos) return name + " is not an SVG document";
  // Hidden text still takes part in the layout, so nothing else in the picture moves and the two
  // shots can be compared pixel by pixel.
  svg.insert(open_end + 1, "<style>text{visibility:hidden}</style>");
  folder.write("text-hidden-" + name, svg);
  std::string error =
      screenshot(chromium, folder, folder.file(name), width, height, shot);
  if (!error.empty()) return error;
  return screenshot(chromium, folder, folder.file("text-hidden-" + name), width,
                    height, text_hidden);
}

}  // namespace test_support
