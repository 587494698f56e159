// Fuzzes the command line for scripts in process: the input is its words, separated by NUL
// bytes, after "velt". Every run must end with status 0, 1, 2 or 3 (a stock that builds no pad
// asked for, said in the report's notes), and say why on standard error when it is 1 or 2;
// never with a signal or a fault.
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "common/output.h"
#include "fuzz_setup.h"

namespace {

int err_fd = -1;

// Whether the option word (or its abbreviation, at least three characters after "--") names
// one of these options.
bool names(const std::string& word, std::initializer_list<const char*> options) {
    if (word.rfind("--", 0) != 0) return false;
    const std::string name = word.substr(2, word.find('=') - 2);
    if (name.size() < 2) return false;
    for (const char* o : options)
        if (std::strncmp(o, name.c_str(), name.size()) == 0) return true;
    return false;
}

// Runs that would take seconds (millions of samples, a long sweep, a wide two-part search)
// or write outside the scratch folder are left out: they are correct, only slow or unsafe here.
bool too_heavy_or_unsafe(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.find('/') != std::string::npos) return true;
        if (!names(w, {"mc", "freq", "neighbours"})) continue;
        const std::string value = w.find('=') != std::string::npos
                                      ? w.substr(w.find('=') + 1)
                                      : (i + 1 < words.size() ? words[i + 1] : "");
        std::size_t run = 0;
        for (char c : value) {
            run = (c >= '0' && c <= '9') ? run + 1 : 0;
            if (run > 3 || c == 'e' || c == 'E' || c == 'k' || c == 'M' || c == 'G') return true;
        }
    }
    return false;
}

// Removes what a run wrote into the scratch folder (Touchstone, plot, Smith chart and sample
// files).
void clear_scratch() {
    DIR* d = fdopendir(dup(fuzz_scratch::dir_fd));
    if (d == nullptr) __builtin_trap();
    std::vector<std::string> found;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n != "VELTOUT.ATT") found.push_back(n);
    }
    closedir(d);
    for (const std::string& n : found)
        unlinkat(fuzz_scratch::dir_fd, n.c_str(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_setup();
    fuzz_scratch_setup();
    err_fd = memfd_create("velt-cli-stderr", 0);
    if (err_fd < 0) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = {"velt"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    if (words.size() > 64 || too_heavy_or_unsafe(words)) return 0;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    if (ftruncate(err_fd, 0) != 0 || lseek(err_fd, 0, SEEK_SET) != 0) __builtin_trap();
    const int null_fd = open("/dev/null", O_WRONLY);
    out_use_fds(null_fd, err_fd);
    fuzz_scratch_enter();
    const int status = cli_main(static_cast<int>(words.size()), argv.data());
    out_flush();
    fuzz_scratch_leave();
    clear_scratch();
    out_use_fds(null_fd, null_fd);
    close(null_fd);
    const off_t said = lseek(err_fd, 0, SEEK_END);
    if (status < 0 || status > 3) __builtin_trap();
    if ((status == 1 || status == 2) && said <= 0) __builtin_trap();
    return 0;
}
