// Makes the benchmark's watched directories, COUNT files numbered from FIRST on in DIR:
//
//   make_files KIND DIR PREFIX FIRST COUNT
//
//   plain     PREFIX's first two letters and 6 digits, .ZIP; one name in 20 a long
//             name PREFIX-upload-NNNNNN.tar.gz, listed under its alias
//   crafted   valid 8.3 names whose file-index hash, as the announcer had it before the
//             index took a seed per run (FNV-1a of the 12 name columns, folded by
//             >> 29), has the same low 16 bits: each look-up met all the others
//   aliased   long names with one long prefix,
//             upload-from-the-same-uploader-NNNNNN.tar.gz
//   cases     the 128 case variants of 7-letter names, qxxxxxx.zip
//
// Sizes (sparse) and dates come in 50 groups, so that every listing column varies; the
// dates are in local time, as touch -d gives them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::uint64_t Step(std::uint64_t hash, unsigned char c) {
  return (hash ^ c) * 1099511628211ull;
}

// Names whose 12 columns ("NNNNNNNN EXT") hash to low 16 bits 0. Prefix p gives its 7
// first name characters; the 8th and the extension are searched. The names come in
// the order of the prefixes, so the list is the same on every run.
std::vector<std::string> CraftedNames(long count) {
  constexpr std::uint64_t kMask = 0xFFFF;
  unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::string> out;
  for (long first = 0; static_cast<long>(out.size()) < count; first += 256) {
    std::vector<std::vector<std::string>> found(256);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (long p = t; p < 256; p += threads) {
          char name[13] = "CRAFTED  XXX";
          long n = first + p;
          for (int k = 6; k >= 1; --k, n /= 36) name[k] = kChars[n % 36];
          std::uint64_t h7 = 14695981039346656037ull;
          for (int k = 0; k < 7; ++k) h7 = Step(h7, static_cast<unsigned char>(name[k]));
          for (int a = 0; a < 36; ++a) {
            std::uint64_t ha = Step(Step(h7, kChars[a]), ' ');
            for (int b = 0; b < 36; ++b) {
              std::uint64_t hb = Step(ha, kChars[b]);
              for (int c = 0; c < 36; ++c) {
                std::uint64_t hc = Step(hb, kChars[c]);
                for (int d = 0; d < 36; ++d) {
                  std::uint64_t h = Step(hc, kChars[d]);
                  if (((h ^ (h >> 29)) & kMask) != 0) continue;
                  name[7] = kChars[a];
                  std::string host(name, 8);
                  host += '.';
                  host += kChars[b];
                  host += kChars[c];
                  host += kChars[d];
                  found[p].push_back(host);
                }
              }
            }
          }
        }
      });
    }
    for (std::thread& w : workers) w.join();
    for (auto& names : found)
      for (auto& name : names) out.push_back(name);
  }
  out.resize(count);
  return out;
}

std::string Numbered(const char* pattern, long i) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

std::string CaseVariant(long i) {
  long base = i / 128, variant = i % 128;
  std::string name = "q";
  for (int j = 0; j < 6; ++j, base /= 26) name += static_cast<char>('a' + base % 26);
  for (int j = 0; j < 7; ++j)
    if (variant & (1 << j)) name[j] = static_cast<char>(name[j] - 32);
  return name + ".zip";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(
        stderr, "usage: make_files plain|crafted|aliased|cases DIR PREFIX FIRST COUNT\n");
    return 2;
  }
  std::string_view kind = argv[1];
  std::string dir = argv[2];
  std::string prefix = argv[3];
  long first = std::atol(argv[4]), count = std::atol(argv[5]);
  std::vector<std::string> crafted;
  if (kind == "crafted") crafted = CraftedNames(count);
  for (long i = first; i < first + count; ++i) {
    std::string name;
    if (kind == "crafted") {
      name = crafted[static_cast<std::size_t>(i - first)];
    } else if (kind == "aliased") {
      name = Numbered("upload-from-the-same-uploader-%06ld.tar.gz", i);
    } else if (kind == "cases") {
      name = CaseVariant(i);
    } else if (kind == "plain") {
      name = i % 20 == 7 ? Numbered((prefix + "-upload-%06ld.tar.gz").c_str(), i)
                         : Numbered((prefix.substr(0, 2) + "%06ld.ZIP").c_str(), i);
    } else {
      std::fprintf(stderr, "make_files: %s is no kind\n", argv[1]);
      return 2;
    }
    long group = (i - first) % 50;
    std::string path = dir + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, group * 104729 + 17) != 0 || close(fd) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = static_cast<int>(group % 9);
    tm.tm_mday = static_cast<int>(10 + group % 10);
    tm.tm_hour = static_cast<int>(10 + group % 10);
    tm.tm_min = static_cast<int>(group + 10);
    tm.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
