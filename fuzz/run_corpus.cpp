// Runs a fuzz target as a plain program over its seed corpus: every file named on the command
// line, and every file in every directory named, is handed once to LLVMFuzzerTestOneInput.
// Arguments that begin with '-' are libFuzzer's options and are passed over, so that one command
// line serves this program and a libFuzzer build of the same target. A fault shows as the
// target's abort or a sanitizer's report; a corpus that holds no file is a failure too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Hands one file's bytes to the target.
void run_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        const fs::path path = argv[i];
        if (fs::is_directory(path)) {
            for (const fs::directory_entry& e : fs::directory_iterator(path))
                if (e.is_regular_file()) {
                    run_file(e.path());
                    ++inputs;
                }
        } else if (fs::is_regular_file(path)) {
            run_file(path);
            ++inputs;
        } else {
            std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
            return 1;
        }
    }
    std::printf("%d inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}
