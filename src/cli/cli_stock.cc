#include "cli/cli_stock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_values.h"
#include "engine/package_file.h"
#include "engine/shown.h"
#include "engine/units.h"

namespace {

bool reads_as_values(const char* value) {
    if (!*value) return false;
    for (const std::string& w : comma_list(value)) {
        double v = 0;
        if (parse_ohms(w.c_str(), v) != unit_error::none) return false;
    }
    return true;
}

// The whole file of an option ("--stock", a "stock file"), at most `most` bytes.
std::string file_text(const std::string& option, const std::string& what, const std::string& name,
                      std::size_t most) {
    // A folder is told apart before it is opened: not every system opens one for reading.
    struct stat st {};
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        fail(option + ": '" + name + "' is a directory, not a " + what);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(option + ": cannot read '" + name + "': " + std::strerror(errno));
    std::string text;
    // On the heap: the WebAssembly module's stack is 64 kB in all.
    std::vector<char> buf(65536);
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            close(fd);
            fail(option + ": cannot read '" + name + "': " + std::strerror(e));
        }
        text.append(buf.data(), static_cast<std::size_t>(n));
        if (text.size() > most) {
            close(fd);
            fail(option + ": '" + name + "' is larger than " + std::to_string(most >> 20) +
                 " MB, not a " + what);
        }
    }
    close(fd);
    return text;
}

}  // namespace

std::shared_ptr<const part_stock> stock_option(const char* value) {
    auto stock = std::make_shared<part_stock>();
    std::string error;
    if (reads_as_values(value)) {
        if (!parse_stock_list(value, *stock, error)) fail(error);
        return stock;
    }
    if (!*value) fail("--stock needs a file name or a list of values");
    if (std::strchr(value, ',') && std::strchr(value, '/') == nullptr) {
        // Meant as a list: say which item does not read.
        if (!parse_stock_list(value, *stock, error)) fail(error);
    }
    const std::string name = value;
    // A stock is a list of parts: a file beyond 64 MB is not one.
    if (!parse_stock_csv(file_text("--stock", "stock file", name, 64u << 20), name, *stock, error))
        fail("--stock: " + error);
    return stock;
}

std::vector<package_rating> packages_option(const char* value) {
    if (!*value) fail("--packages needs a file name");
    const std::string name = value;
    std::vector<package_rating> table;
    std::string error;
    // A table of at most 100 packages is far below 1 MB.
    if (!parse_package_csv(file_text("--packages", "package file", name, 1u << 20), name, table,
                           error))
        fail("--packages: " + error);
    return table;
}

std::vector<double> excluded_values(const char* value) {
    std::vector<double> out;
    for (const std::string& w : comma_list(value)) {
        double v = 0;
        if (parse_ohms(w.c_str(), v) != unit_error::none || !(v > 0) || !std::isfinite(v))
            fail("--exclude: " + shown(w.c_str()) + " is not a value in ohms above 0");
        out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
