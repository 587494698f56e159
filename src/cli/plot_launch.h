// Drawing a sweep with velt-plot, the small helper program installed with velt that holds the
// drawing library, so that velt itself starts without loading it.
#pragma once

#include <string>

// The build step that makes the plotter, for the message of a Velt without one.
inline constexpr char PLOTTER_BUILD_STEP[] = "cmake --build --preset default --target plotter";

// The absolute path of velt-plot: under ../libexec/velt of the running program (as read from
// /proc/self/exe) when installed, else beside it (the build tree). Empty when there is none
// there, or when the running program's folder cannot be read: the current folder and PATH are
// never searched. `looked` says where it was looked for.
std::string find_plotter(std::string& looked);

// Runs `plotter SVG_PATH` with `input` (see plot_input) on its standard input. Empty when the
// plotter ended with status 0, else one line saying why not (the plotter's own message when it
// gave one). While it runs it is the helper of the file being made (out_new_file_helper).
std::string run_plotter(const std::string& plotter, const std::string& svg_path,
                        const std::string& input);

// Whether the file open at fd holds a whole SVG document: empty when it does, else why not.
std::string plot_file_refusal(int fd);
