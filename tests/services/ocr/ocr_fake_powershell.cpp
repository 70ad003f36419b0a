// Plays powershell.exe for the tests: writes its arguments, each followed by a NUL byte, to the
// file named by LORIMEK_FAKE_OCR_RECORD, then behaves as LORIMEK_FAKE_OCR_MODE says.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

int main(int argc, char* argv[])
{
    if (const char* record = std::getenv("LORIMEK_FAKE_OCR_RECORD")) {
        if (FILE* file = std::fopen(record, "wb")) {
            for (int i = 1; i < argc; ++i)
                std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
            std::fclose(file);
        }
    }
    // Like PowerShell, fail when the script given to -File is not there.
    if (argc < 8 || ::access(argv[7], R_OK) != 0)
        return 1;

    const char* mode = std::getenv("LORIMEK_FAKE_OCR_MODE");
    const std::string m = mode ? mode : "lines";
    if (m == "lines") {
        std::fputs("\r\n  \r\nFirst line\r\n\r\nSecond line \xC3\xA9\r\n\r\n", stdout);
        return 0;
    }
    if (m == "empty")
        return 0;
    if (m == "exit2") {
        std::fputs("partial output\r\n", stdout);
        return 2;
    }
    if (m == "crash")
        std::abort();
    if (m == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::fputs("too late\r\n", stdout);
        return 0;
    }
    return 3;
}
