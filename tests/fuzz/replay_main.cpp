// Replays saved fuzz inputs without libFuzzer: each argument is a file or a
// folder of files, run once through the fuzz target. An argument that gives no
// input (missing, or a folder with no file but hidden ones) fails the replay:
// a corpus or regression folder that went empty or moved must not pass unseen.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 1;
}

int RunPath(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return 0;
    if (!S_ISDIR(info.st_mode)) return RunFile(path);
    int count = 0;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') count += RunPath(path + "/" + e->d_name);
        closedir(dir);
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const int count = RunPath(argv[i]);
        std::printf("%s: replayed %d inputs\n", argv[i], count);
        if (count == 0) {
            std::fprintf(stderr, "%s: no input to replay\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
