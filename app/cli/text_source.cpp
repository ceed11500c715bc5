// The text sources: a string, a descriptor read chunk by chunk into a buffer
// that keeps only the window, and a file mapped whole whose pages behind the
// window are handed back as the window moves on.
#include "app/cli/text_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Read size for descriptors; any size works, this one keeps calls few.
constexpr std::size_t kReadChunk = 256 * 1024;

// A mapped file's pages behind the window are handed back in steps this
// large, so that the memory held stays near the window however long the file.
constexpr int64_t kReleaseStep = 8 * 1024 * 1024;

std::string NulMessage(const std::string& what, int64_t offset) {
  return what + " holds a NUL byte at offset " + std::to_string(offset) +
         ", which the engine cannot take";
}

// The bytes in a std::string, which keeps a NUL past its end.
class CBufferedSource : public CTextSource {
 public:
  CBufferedSource(std::string text, int fd, bool owns_fd, std::string name, std::string nul_name)
      : m_buffer(std::move(text)), m_fd(fd), m_owns_fd(owns_fd), m_nul_name(std::move(nul_name)) {
    m_name = std::move(name);
    struct stat status {};
    m_may_wait = fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode));
    m_ended = fd < 0;
    if (const void* nul = std::memchr(m_buffer.data(), 0, m_buffer.size())) {
      m_error = NulMessage(m_nul_name, static_cast<const char*>(nul) - m_buffer.data());
      m_buffer.clear();
    }
    Point();
  }
  ~CBufferedSource() override {
    if (m_owns_fd) {
      close(m_fd);
    }
  }
  CBufferedSource(const CBufferedSource&) = delete;
  CBufferedSource& operator=(const CBufferedSource&) = delete;

  bool More() override {
    if (m_ended || !m_error.empty()) {
      return false;
    }
    // Dropped bytes are moved out only once they outweigh the kept ones, so
    // that a growing window is not copied over and over.
    if (m_begin > 0 && m_begin >= static_cast<std::size_t>(m_size)) {
      m_buffer.erase(0, m_begin);
      m_begin = 0;
    }
    const std::size_t room = static_cast<std::size_t>(kMaxWindow - m_size);
    const std::size_t want = room < kReadChunk ? room + 1 : kReadChunk;
    const std::size_t old = m_buffer.size();
    if (m_may_wait && m_before_wait) {
      m_before_wait();
    }
    m_buffer.resize(old + want);
    ssize_t got = -1;
    do {
      got = read(m_fd, &m_buffer[old], want);
    } while (got < 0 && errno == EINTR);
    m_buffer.resize(old + (got > 0 ? static_cast<std::size_t>(got) : 0));
    Point();
    if (got == 0) {
      m_ended = true;
      return false;
    }
    if (got < 0) {
      m_error = "cannot read " + m_name + ": " + std::strerror(errno);
      return false;
    }
    if (static_cast<std::size_t>(got) > room) {
      m_error = m_name + (m_base == 0 ? " is longer than " : " has a stretch longer than ") +
                std::to_string(kMaxWindow) + " bytes" +
                (m_base == 0 ? "" : " that one search must see whole");
      return false;
    }
    if (const void* nul = std::memchr(m_buffer.data() + old, 0, static_cast<std::size_t>(got))) {
      m_error = NulMessage(m_nul_name, m_base + (static_cast<const char*>(nul) - m_data));
      return false;
    }
    return true;
  }

  void Drop(int64_t count) override {
    m_begin += static_cast<std::size_t>(count);
    m_base += count;
    Point();
  }

 private:
  void Point() {
    m_data = &m_buffer[0] + m_begin;
    m_size = static_cast<int64_t>(m_buffer.size() - m_begin);
  }

  std::string m_buffer;
  std::size_t m_begin = 0;  // the window starts here
  int m_fd;
  bool m_owns_fd;
  bool m_may_wait = false;  // not a regular file: a read may wait for its bytes
  std::string m_nul_name;
};

// A regular file mapped privately and writable (the changes stay ours), with
// at least one zero byte mapped past its end.
class CMappedSource : public CTextSource {
 public:
  CMappedSource(char* map, std::size_t map_length, int64_t size, std::string name)
      : m_map(map), m_map_length(map_length) {
    m_name = std::move(name);
    m_data = map;
    m_size = size;
    m_ended = true;
    FindNul();
  }
  ~CMappedSource() override { munmap(m_map, m_map_length); }
  CMappedSource(const CMappedSource&) = delete;
  CMappedSource& operator=(const CMappedSource&) = delete;

  bool More() override { return false; }

  void Drop(int64_t count) override {
    m_data += count;
    m_size -= count;
    m_base += count;
    if (m_base - m_released >= kReleaseStep) {
      Release(m_base);
    }
  }

 private:
  // Hands back the whole pages before offset.
  void Release(int64_t offset) {
    const int64_t page = sysconf(_SC_PAGESIZE);
    const int64_t end = offset / page * page;
    if (end > m_released) {
      madvise(m_map + m_released, static_cast<std::size_t>(end - m_released), MADV_DONTNEED);
      m_released = end;
    }
  }

  void FindNul() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (int64_t at = 0; at < m_size; at += kReleaseStep) {
      const int64_t step = m_size - at < kReleaseStep ? m_size - at : kReleaseStep;
      if (const void* nul = std::memchr(m_map + at, 0, static_cast<std::size_t>(step))) {
        m_error = NulMessage(m_name, static_cast<const char*>(nul) - m_map);
        return;
      }
      madvise(m_map + at, static_cast<std::size_t>(step) / page * page, MADV_DONTNEED);
    }
  }

  char* m_map;
  std::size_t m_map_length;
  int64_t m_released = 0;  // pages before this offset are handed back
};

// Maps fd's size bytes and a zero byte past them; null when it cannot.
char* MapWithNul(int fd, std::size_t size, std::size_t& map_length) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  map_length = (size / page + 1) * page;
  // A reservation one page longer than the file, the file mapped over its
  // start: the bytes past the file's end read as zero.
  void* reserved = mmap(nullptr, map_length, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) {
    return nullptr;
  }
  void* map = mmap(reserved, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
  if (map == MAP_FAILED) {
    munmap(reserved, map_length);
    return nullptr;
  }
  return static_cast<char*>(map);
}

}  // namespace

bool CTextSource::ReadWhole() {
  while (More()) {
  }
  return m_error.empty();
}

std::unique_ptr<CTextSource> CTextSource::OfString(std::string text) {
  return std::make_unique<CBufferedSource>(std::move(text), -1, false, "the text", "the text");
}

std::unique_ptr<CTextSource> CTextSource::OfDescriptor(int fd, std::string name) {
  return std::make_unique<CBufferedSource>(std::string(), fd, false, std::move(name), "the text");
}

std::unique_ptr<CTextSource> CTextSource::OfFile(const std::string& path, std::string& error) {
  const std::string name = "'" + path + "'";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
      status.st_size <= kMaxWindow) {
    std::size_t map_length = 0;
    if (char* map = MapWithNul(fd, static_cast<std::size_t>(status.st_size), map_length)) {
      close(fd);
      return std::make_unique<CMappedSource>(map, map_length, status.st_size, name);
    }
  }
  return std::make_unique<CBufferedSource>(std::string(), fd, true, name, name);
}
