// velt-plot SVG_FILE: draws the insertion loss of a pad and, below it on an axis of its own, the
// return loss at both ports against frequency with cairo's SVG surface. velt runs it for --plot and
// writes on its standard input the title lines (at most 16), a line "--", "log" or "linear", then
// one line per point (at most 100000): frequency in Hz, return loss at port 1, at port 2, insertion
// loss, in dB ("inf" allowed). The frequencies are finite and rise strictly. Status 0 when the file
// was written whole, else 1 with one line on standard error that names the reason.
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
// The notes of values drawn on an edge of their axis; tests find them by it.
constexpr rgb NOTE_COLOUR = {0.75, 0.35, 0};

constexpr double WIDTH = 900, HEIGHT = 760;
constexpr double LEFT = 80, RIGHT = 40, BOTTOM = 130;
// The insertion loss panel above, the return loss panel below, the gap between them.
constexpr double IL_HEIGHT = 170, GAP = 32;
// The insertion loss axis spans at least this much, so that a flat pad's few thousandths of a
// dB show as such and not as a swing across the panel.
constexpr double MIN_IL_SPAN_DB = 0.1;

int fail(const std::string& why) {
    std::fprintf(stderr, "velt-plot: %s\n", why.c_str());
    return 1;
}

// A frequency in engineering notation to `digits` significant digits: "6 GHz", "1.5 MHz".
std::string frequency_text(double f, int digits = 6) {
    const char* units[] = {"Hz", "kHz", "MHz", "GHz", "THz"};
    int u = 0;
    while (u < 4 && std::fabs(f) >= 1000) {
        f /= 1000;
        ++u;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g %s", digits, f, units[u]);
    return buf;
}

struct axes {
    double x0, x1, y0, y1;  // plot area in device units (y0 the top)
    double fmin, fmax;
    bool log;
    double db_min, db_max;  // the level at the bottom and at the top edge
    double x(double f) const {
        const double t =
            log ? (std::log10(f) - std::log10(fmin)) / (std::log10(fmax) - std::log10(fmin))
                : (f - fmin) / (fmax - fmin);
        return x0 + t * (x1 - x0);
    }
    // A level beyond the axis, infinite ones included, is drawn on its edge (see clipped).
    double y(double db) const {
        const double v = std::isnan(db) ? db_min : std::min(std::max(db, db_min), db_max);
        return y1 - (v - db_min) / (db_max - db_min) * (y1 - y0);
    }
    bool clipped(double db) const { return !(db >= db_min && db <= db_max); }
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

// Grid lines of the frequency axis, with their labels under it when `labelled`: the first and
// the last frequency of the sweep at the ends, the ticks between them that leave room.
void frequency_axis(cairo_t* cr, const axes& a, bool labelled) {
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
    // The ends' labels, each as wide as its text; a tick label that would touch one is left out.
    const std::string ends[2] = {frequency_text(a.fmin), frequency_text(a.fmax)};
    double end_half[2];
    for (int i = 0; i < 2; ++i) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, ends[i].c_str(), &e);
        end_half[i] = e.x_advance / 2;
    }
    for (const auto& t : ticks) {
        const double x = a.x(t.first);
        cairo_set_source_rgb(cr, t.second ? 0.75 : 0.9, t.second ? 0.75 : 0.9,
                             t.second ? 0.75 : 0.9);
        line(cr, x, a.y0, x, a.y1);
        if (!t.second || !labelled) continue;
        const std::string label = frequency_text(t.first);
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        if (x - e.x_advance / 2 < a.x0 + 2 * end_half[0] + 12 ||
            x + e.x_advance / 2 > a.x1 - 2 * end_half[1] - 12)
            continue;
        cairo_set_source_rgb(cr, 0, 0, 0);
        text_at(cr, label, x, a.y1 + 18, 0.5);
    }
    if (!labelled) return;
    // The ends, with a mark below the axis: the start's label begins there, the stop's ends
    // there.
    cairo_set_source_rgb(cr, 0, 0, 0);
    line(cr, a.x0, a.y1, a.x0, a.y1 + 5);
    line(cr, a.x1, a.y1, a.x1, a.y1 + 5);
    text_at(cr, ends[0], a.x0, a.y1 + 18, 0);
    text_at(cr, ends[1], a.x1, a.y1 + 18, 1);
}

// Grid lines and labels of a level axis every `step` dB from its bottom, the labels with
// `decimals` digits after the point; the axis' name turned along its left side.
void level_axis(cairo_t* cr, const axes& a, double step, int decimals, const char* name) {
    const long n = std::lround((a.db_max - a.db_min) / step);
    for (long i = 0; i <= n; ++i) {
        const double db = a.db_min + static_cast<double>(i) * step;
        const double y = a.y(db);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        line(cr, a.x0, y, a.x1, y);
        cairo_set_source_rgb(cr, 0, 0, 0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, db);
        text_at(cr, buf, a.x0 - 8, y + 4, 1);
    }
    cairo_save(cr);
    cairo_move_to(cr, 22, (a.y0 + a.y1) / 2);
    cairo_rotate(cr, -M_PI / 2);
    cairo_text_extents_t e;
    cairo_text_extents(cr, name, &e);
    cairo_rel_move_to(cr, -e.x_advance / 2, 0);
    cairo_show_text(cr, name);
    cairo_restore(cr);
    cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    cairo_stroke(cr);
}

// The insertion loss axis: a step of 1, 2 or 5 times a power of ten, some five steps over the
// finite values and a little room (at least MIN_IL_SPAN_DB about their middle), from a whole
// step below them to one above; the decimals the step needs.
void insertion_loss_scale(const std::vector<sample>& pts, axes& a, double& step, int& decimals) {
    double lo = INFINITY, hi = -INFINITY;
    for (const sample& s : pts) {
        if (!std::isfinite(s.il)) continue;
        lo = std::min(lo, s.il);
        hi = std::max(hi, s.il);
    }
    if (!(lo <= hi)) lo = hi = 0;
    // A little room above and below, so that no trace runs on the frame.
    const double room = (hi - lo) * 0.04;
    lo -= room;
    hi += room;
    if (hi - lo < MIN_IL_SPAN_DB) {
        const double middle = lo / 2 + hi / 2;
        lo = middle - MIN_IL_SPAN_DB / 2;
        hi = middle + MIN_IL_SPAN_DB / 2;
    }
    const double raw = (hi - lo) / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / mag * (1 - 1e-9);  // 2 and not 2.0000000000000018
    step = m <= 1 ? mag : m <= 2 ? 2 * mag : m <= 5 ? 5 * mag : 10 * mag;
    // Whole steps, not moved by the last bit of a division.
    a.db_min = std::floor(lo / step + 1e-9) * step;
    a.db_max = std::ceil(hi / step - 1e-9) * step;
    decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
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

    // Both panels share the frequency axis.
    axes il;
    il.log = log;
    il.fmin = pts.front().f;
    il.fmax = pts.back().f;
    il.x0 = LEFT;
    il.x1 = WIDTH - RIGHT;
    il.y0 = 30.0 + 18.0 * static_cast<double>(title.size());
    il.y1 = il.y0 + IL_HEIGHT;
    axes rl = il;
    rl.y0 = il.y1 + GAP;
    rl.y1 = HEIGHT - BOTTOM;
    double il_step = 1;
    int il_decimals = 0;
    insertion_loss_scale(pts, il, il_step, il_decimals);
    // The return loss axis reaches from 0 to the next 10 dB above the highest finite value, 10
    // to 100 dB; higher return losses run along its top edge.
    double top = 0;
    for (const sample& s : pts)
        for (double v : {s.rl1, s.rl2})
            if (std::isfinite(v)) top = std::max(top, v);
    rl.db_min = 0;
    rl.db_max = std::min(100.0, std::max(10.0, std::ceil(top / 10) * 10));
    // What runs along an edge, said under the legend.
    std::size_t rl_above = 0, rl_infinite = 0, il_clipped = 0;
    for (const sample& s : pts) {
        const bool infinite = std::isinf(s.rl1) || std::isinf(s.rl2);
        rl_infinite += infinite;
        rl_above += !infinite && (rl.clipped(s.rl1) || rl.clipped(s.rl2));
        il_clipped += il.clipped(s.il);
    }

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
    frequency_axis(cr, il, false);
    level_axis(cr, il, il_step, il_decimals, "insertion loss [dB]");
    frequency_axis(cr, rl, true);
    level_axis(cr, rl, rl.db_max <= 30 ? 2 : rl.db_max <= 60 ? 5 : 10, 0, "return loss [dB]");
    cairo_set_source_rgb(cr, 0, 0, 0);
    text_at(cr, "frequency", (rl.x0 + rl.x1) / 2, rl.y1 + 38, 0.5);

    trace(cr, rl, pts, &sample::rl1, RL1_COLOUR, false);
    trace(cr, rl, pts, &sample::rl2, RL2_COLOUR, true);
    trace(cr, il, pts, &sample::il, IL_COLOUR, false);

    // Legend under the axis, its samples filled (the traces are the only stroked paths in their
    // colours).
    const struct {
        const char* what;
        rgb colour;
        bool dashed;
    } legend[] = {{"return loss, port 1", RL1_COLOUR, false},
                  {"return loss, port 2", RL2_COLOUR, true},
                  {"insertion loss", IL_COLOUR, false}};
    double lx = rl.x0;
    const double ly = rl.y1 + 66;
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

    // The notes of values drawn on an edge, in a colour of their own.
    double ny = ly + 22;
    cairo_set_source_rgb(cr, NOTE_COLOUR.r, NOTE_COLOUR.g, NOTE_COLOUR.b);
    const std::string of_all = " of " + std::to_string(pts.size()) + " frequencies";
    if (rl_above + rl_infinite > 0) {
        std::string note = "clipped to the top edge of the return loss:";
        if (rl_above > 0)
            note += " above " + std::to_string(static_cast<int>(rl.db_max)) + " dB at " +
                    std::to_string(rl_above) + of_all + (rl_infinite > 0 ? ";" : "");
        if (rl_infinite > 0)
            note += " infinite (a perfect match) at " + std::to_string(rl_infinite) + of_all;
        text_at(cr, note, rl.x0, ny, 0);
        ny += 18;
    }
    if (il_clipped > 0) {
        const std::string note = "clipped to an edge of the insertion loss: not finite at " +
                                 std::to_string(il_clipped) + of_all;
        text_at(cr, note, rl.x0, ny, 0);
    }

    cairo_set_source_rgb(cr, 0, 0, 0);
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
