// The main of a fuzz target without libFuzzer: each file named on the command line goes
// once through the target's LLVMFuzzerTestOneInput (after its LLVMFuzzerInitialize, when
// it has one), in the order given. A failed check aborts, as under the fuzzer; a run
// without any input is a failure, since it tested nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s: no input to replay\n", argv[0]);
    return 1;
  }
  // All inputs are read first: a target's initialisation may change the directory.
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
    inputs.emplace_back(std::istreambuf_iterator<char>(in),
                        std::istreambuf_iterator<char>());
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  for (const std::string& bytes : inputs)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size());
  std::fprintf(stderr, "%d inputs replayed\n", argc - 1);
  return 0;
}
