// The module draws no plots: a WebAssembly module starts no other program, so --plot finds no
// plotter and says so, as a build without the drawing library does. The page draws its own.
#include "cli/plot_launch.h"

std::string find_plotter(std::string& looked) {
    looked = "a WebAssembly module runs no other program";
    return "";
}

std::string run_plotter(const std::string&, const std::string&, const std::string&) {
    return "no plotter";
}

std::string plot_file_refusal(int) {
    return "no plotter";
}
