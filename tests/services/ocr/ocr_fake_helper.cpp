// Plays lorimek-ocr for the tests. Speaks the same framing (decimal length, line feed, bytes);
// what it answers depends on the first word of the requested file (or of FILE.cmd beside it, so
// that a real image can carry a command):
//   echo TEXT        answers TEXT           slow MS TEXT   answers TEXT after MS milliseconds
//   env              answers $OMP_THREAD_LIMIT            pid    answers its process id
//   crash            aborts                  hang   never answers
//   garbage          answers a malformed header            quit   exits without answering
//   crashes N TEXT   aborts on the first N requests for the file (counted in FILE.count), then
//                    answers TEXT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

bool readRequest(std::string& path)
{
    std::string header;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        header += char(c);
    if (c == EOF || header.empty())
        return false;
    path.assign(std::stoul(header), '\0');
    return path.empty() || std::fread(path.data(), 1, path.size(), stdin) == path.size();
}

void answer(const std::string& text)
{
    std::printf("%zu\n", text.size());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

int main()
{
    std::string path;
    while (readRequest(path)) {
        std::ifstream commandFile(path + ".cmd", std::ios::binary);
        std::ifstream file(path, std::ios::binary);
        std::istream& source = commandFile ? static_cast<std::istream&>(commandFile) : file;
        const std::string content((std::istreambuf_iterator<char>(source)),
                                  std::istreambuf_iterator<char>());
        std::istringstream words(content);
        std::string command;
        words >> command;
        const auto rest = [&](std::size_t skip) {
            return content.size() > skip ? content.substr(skip) : std::string();
        };
        if (command == "echo") {
            answer(rest(5));
        } else if (command == "slow") {
            int ms = 0;
            std::string text;
            words >> ms >> text;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            answer(text);
        } else if (command == "env") {
            const char* limit = std::getenv("OMP_THREAD_LIMIT");
            answer(limit ? limit : "unset");
        } else if (command == "pid") {
            answer(std::to_string(::getpid()));
        } else if (command == "crashes") {
            int times = 0;
            std::string text;
            words >> times >> text;
            int seen = 0;
            std::ifstream(path + ".count") >> seen;
            std::ofstream(path + ".count") << seen + 1;
            if (seen < times)
                std::abort();
            answer(text);
        } else if (command == "crash") {
            std::abort();
        } else if (command == "hang") {
            std::this_thread::sleep_for(std::chrono::seconds(60));
        } else if (command == "garbage") {
            std::fputs("not a length\n", stdout);
            std::fflush(stdout);
        } else if (command == "quit") {
            return 0;
        } else {
            answer("");
        }
    }
    return 0;
}
