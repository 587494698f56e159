// velt-plot SVG_FILE: draws the return loss at both ports and the insertion loss of a pad
// against frequency with cairo's SVG surface. velt runs it for --plot and writes on its
// standard input the title lines (at most 16), a line "--", "log" or "linear", then one line per
// point (at most 100000): frequency in Hz, return loss at port 1, at port 2, insertion loss, in
// dB ("inf" allowed). The frequencies are finite and rise strictly. Status 0 when the file was
// written whole, else 1 with one line on standard error that names the reason.
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What velt sends at most; every loop of the drawing is bounded by these or by constants.
constexpr std::size_t MAX_TITLE_LINES = 16;
constexpr std::size_t MAX_POINTS = 100000;
constexpr double MAX_LINEAR_TICKS = 40;

struct sample {
    double f, rl1, rl2, il;
};

struct rgb {
    double r, g, b;
};

// The colours of the three traces; tests find the traces by them.
constexpr rgb RL1_COLOUR = {0, 0, 1};
constexpr rgb RL2_COLOUR = {0.8, 0, 0};
constexpr rgb IL_COLOUR = {0, 0.5, 0};

constexpr double WIDTH = 900, HEIGHT = 580;
constexpr double LEFT = 80, RIGHT = 30, BOTTOM = 90;

int fail(const std::string& why) {
    std::fprintf(stderr, "velt-plot: %s\n", why.c_str());
    return 1;
}

std::string frequency_text(double f) {
    const char* units[] = {"Hz", "kHz", "MHz", "GHz", "THz"};
    int u = 0;
    while (u < 4 && std::fabs(f) >= 1000) {
        f /= 1000;
        ++u;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g %s", f, units[u]);
    return buf;
}

struct axes {
    double x0, x1, y0, y1;  // plot area in device units (y0 the top)
    double fmin, fmax;
    bool log;
    double db_max;
    double x(double f) const {
        const double t =
            log ? (std::log10(f) - std::log10(fmin)) / (std::log10(fmax) - std::log10(fmin))
                : (f - fmin) / (fmax - fmin);
        return x0 + t * (x1 - x0);
    }
    double y(double db) const {
        const double v = std::isnan(db) ? 0 : std::min(std::max(db, 0.0), db_max);
        return y1 - v / db_max * (y1 - y0);
    }
};

void line(cairo_t* cr, double xa, double ya, double xb, double yb) {
    cairo_move_to(cr, xa, ya);
    cairo_line_to(cr, xb, yb);
    cairo_stroke(cr);
}

void text_at(cairo_t* cr, const std::string& s, double x, double y, double align) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - align * e.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

// Grid lines and labels of the frequency axis.
void frequency_axis(cairo_t* cr, const axes& a) {
    std::vector<std::pair<double, bool>> ticks;  // frequency, labelled
    if (a.log) {
        for (int k = static_cast<int>(std::floor(std::log10(a.fmin)));
             k <= static_cast<int>(std::ceil(std::log10(a.fmax))); ++k) {
            for (int m = 1; m < 10; ++m) {
                const double f = m * std::pow(10.0, k);
                if (f >= a.fmin * (1 - 1e-12) && f <= a.fmax * (1 + 1e-12))
                    ticks.emplace_back(f, m == 1);
            }
        }
    } else {
        // Ticks at whole multiples of a step of 2, 5 or 10 times a power of ten, counted as whole
        // numbers: over a span only a few steps of the numbers wide, adding the step to the
        // frequency would not move it.
        const double span = a.fmax - a.fmin, raw = span / 8;
        const double mag = std::pow(10.0, std::floor(std::log10(raw)));
        const double step = raw / mag < 2 ? 2 * mag : raw / mag < 5 ? 5 * mag : 10 * mag;
        const double first = std::ceil(a.fmin / step), last = std::floor(a.fmax / step + 1e-9);
        if (std::isfinite(first) && std::isfinite(last) && last - first < MAX_LINEAR_TICKS) {
            for (int i = 0; i <= static_cast<int>(last - first); ++i) {
                const double f = (first + i) * step;
                if (f >= a.fmin - step * 1e-9 && f <= a.fmax + step * 1e-9)
                    ticks.emplace_back(f, true);
            }
        }
    }
    for (const auto& t : ticks) {
        const double x = a.x(t.first);
        cairo_set_source_rgb(cr, t.second ? 0.75 : 0.9, t.second ? 0.75 : 0.9,
                             t.second ? 0.75 : 0.9);
        line(cr, x, a.y0, x, a.y1);
        if (t.second) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            text_at(cr, frequency_text(t.first), x, a.y1 + 18, 0.5);
        }
    }
}

void level_axis(cairo_t* cr, const axes& a) {
    const double step = a.db_max <= 30 ? 2 : a.db_max <= 60 ? 5 : 10;
    for (double db = 0; db <= a.db_max + 1e-9; db += step) {
        const double y = a.y(db);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        line(cr, a.x0, y, a.x1, y);
        cairo_set_source_rgb(cr, 0, 0, 0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", db);
        text_at(cr, buf, a.x0 - 8, y + 4, 1);
    }
}

// One polyline per trace; a dashed one lets an equal trace under it show.
void trace(cairo_t* cr, const axes& a, const std::vector<sample>& pts, double sample::*field,
           rgb colour, bool dashed) {
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_set_line_width(cr, 2);
    const double dash[] = {8, 5};
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double x = a.x(pts[i].f), y = a.y(pts[i].*field);
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 1);
}

// Reads one number of a point line whole: a decimal number, "inf", "-inf" or "nan".
bool number_of(const std::string& word, double& v) {
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

// The SVG goes to a descriptor of the plotter's own, so that a failed write (a full disk, the
// file size limit) is seen with its reason.
struct svg_file {
    int fd = -1;
    int error = 0;  // errno of the first failed write
};

cairo_status_t write_svg(void* closure, const unsigned char* data, unsigned int length) {
    svg_file& out = *static_cast<svg_file*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(out.fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.error = n < 0 ? errno : ENOSPC;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: velt-plot SVG_FILE (the sweep on standard input)");
    std::vector<std::string> title;
    std::string text;
    while (std::getline(std::cin, text) && text != "--") {
        if (title.size() == MAX_TITLE_LINES)
            return fail("more than " + std::to_string(MAX_TITLE_LINES) + " title lines");
        title.push_back(text);
    }
    std::string scale;
    if (!std::getline(std::cin, scale) || (scale != "log" && scale != "linear"))
        return fail("expected the title, a line \"--\" and \"log\" or \"linear\"");
    const bool log = scale == "log";
    std::vector<sample> pts;
    while (std::getline(std::cin, text)) {
        if (pts.size() == MAX_POINTS)
            return fail("more than " + std::to_string(MAX_POINTS) + " frequencies");
        const std::string line = "point line " + std::to_string(pts.size() + 1);
        std::istringstream in(text);
        std::string w[4], more;
        sample s;
        if (!(in >> w[0] >> w[1] >> w[2] >> w[3]) || (in >> more) || !number_of(w[0], s.f) ||
            !number_of(w[1], s.rl1) || !number_of(w[2], s.rl2) || !number_of(w[3], s.il))
            return fail(line + " is not four numbers");
        if (!std::isfinite(s.f) || s.f < 0 || (log && !(s.f > 0)))
            return fail(line + ": the frequency must be finite and 0 Hz or more (above 0 Hz on a " +
                        "logarithmic axis)");
        if (!pts.empty() && !(s.f > pts.back().f))
            return fail(line + ": the frequencies must rise");
        pts.push_back(s);
    }
    if (pts.size() < 2) return fail("a plot needs at least two frequencies");

    axes a;
    a.log = log;
    a.fmin = pts.front().f;
    a.fmax = pts.back().f;
    // The level axis reaches the next 10 dB above the highest finite value, 10 to 100 dB; higher
    // return losses run along the top edge.
    double top = 0;
    for (const sample& s : pts)
        for (double v : {s.rl1, s.rl2, s.il})
            if (std::isfinite(v)) top = std::max(top, v);
    a.db_max = std::min(100.0, std::max(10.0, std::ceil(top / 10) * 10));
    const double title_height = 24.0 + 18.0 * static_cast<double>(title.size());
    a.x0 = LEFT;
    a.x1 = WIDTH - RIGHT;
    a.y0 = title_height + 10;
    a.y1 = HEIGHT - BOTTOM;

    svg_file out;
    out.fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out.fd < 0) return fail(std::string("cannot open the SVG file: ") + std::strerror(errno));
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(write_svg, &out, WIDTH, HEIGHT);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        ::close(out.fd);
        return fail(std::string("cannot draw: ") +
                    cairo_status_to_string(cairo_surface_status(surface)));
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_line_width(cr, 1);

    cairo_set_font_size(cr, 12);
    frequency_axis(cr, a);
    level_axis(cr, a);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    cairo_stroke(cr);
    text_at(cr, "frequency", (a.x0 + a.x1) / 2, a.y1 + 38, 0.5);
    cairo_save(cr);
    cairo_move_to(cr, 28, (a.y0 + a.y1) / 2);
    cairo_rotate(cr, -M_PI / 2);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "loss [dB]", &e);
    cairo_rel_move_to(cr, -e.x_advance / 2, 0);
    cairo_show_text(cr, "loss [dB]");
    cairo_restore(cr);

    trace(cr, a, pts, &sample::rl1, RL1_COLOUR, false);
    trace(cr, a, pts, &sample::rl2, RL2_COLOUR, true);
    trace(cr, a, pts, &sample::il, IL_COLOUR, false);

    // Legend under the axis, its samples filled (the traces are the only stroked paths in their
    // colours).
    const struct {
        const char* what;
        rgb colour;
        bool dashed;
    } legend[] = {{"return loss, port 1", RL1_COLOUR, false},
                  {"return loss, port 2", RL2_COLOUR, true},
                  {"insertion loss", IL_COLOUR, false}};
    double lx = a.x0;
    const double ly = HEIGHT - 22;
    for (const auto& l : legend) {
        cairo_set_source_rgb(cr, l.colour.r, l.colour.g, l.colour.b);
        if (l.dashed) {
            cairo_rectangle(cr, lx, ly - 6, 8, 3);
            cairo_rectangle(cr, lx + 13, ly - 6, 8, 3);
        } else {
            cairo_rectangle(cr, lx, ly - 6, 24, 3);
        }
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, lx + 30, ly);
        cairo_show_text(cr, l.what);
        lx += 220;
    }

    cairo_set_font_size(cr, 14);
    for (std::size_t i = 0; i < title.size(); ++i)
        text_at(cr, title[i], WIDTH / 2, 24 + 18 * static_cast<double>(i), 0.5);

    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Release the caches of the drawing and font libraries, so that a leak checker sees only
    // what this program left.
    cairo_debug_reset_static_data();
    FcFini();
    const bool closed = ::close(out.fd) == 0;
    if (out.error != 0)
        return fail(std::string("cannot write the SVG file: ") + std::strerror(out.error));
    if (status != CAIRO_STATUS_SUCCESS)
        return fail(std::string("cannot draw: ") + cairo_status_to_string(status));
    if (!closed) return fail(std::string("cannot write the SVG file: ") + std::strerror(errno));
    return 0;
}
