// Drawing a sweep with velt-plot, the small helper program installed with velt that holds the
// drawing library, so that velt itself starts without loading it.
#pragma once

#include <string>

// velt-plot under ../libexec/velt of the running program (/proc/self/exe) when installed, else
// beside it (the build tree).
std::string plotter_beside_program();

// Runs `plotter SVG_PATH` with `input` (see plot_input) on its standard input. Empty when the
// plot was written, else one line saying why not (the plotter's own message when it gave one).
std::string run_plotter(const std::string& plotter, const std::string& svg_path,
                        const std::string& input);
