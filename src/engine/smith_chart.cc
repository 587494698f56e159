#include "engine/smith_chart.h"

#include <charconv>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "engine/number_format.h"

namespace {

constexpr double WIDTH = 760, RADIUS = 300, CX = WIDTH / 2;
// The values of the grid, in units of the port's reference impedance.
constexpr double GRID[] = {0.2, 0.5, 1, 2, 5};
const char BLUE[] = "#0000ff", RED[] = "#cc0000", GRID_GREY[] = "#c0c0c0";

// A coordinate of the drawing: three decimals at most, without the locale, never "-0".
std::string num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    std::string s(buf, static_cast<std::size_t>(r.ptr - buf));
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string text_element(double x, double y, const std::string& anchor, const std::string& s,
                         const std::string& more = "") {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\"" + more +
           ">" + escaped(s) + "</text>\n";
}

struct chart {
    double cy;
    double x(double re) const { return CX + RADIUS * re; }
    double y(double im) const { return cy - RADIUS * im; }
};

// One reflection coefficient of the sweep: S11 (port 0) or S22 (port 1).
struct trace_style {
    int port;
    const char* name;
    const char* colour;
    const char* dash;  // the stroke-dasharray attribute, or ""
    double size;       // of the markers: S11's larger, so that S22's on top leave them seen
    double label_dy;   // the labels of the markers above (S11) or below (S22) them
};

std::string trace(const chart& c, const rf_sweep& sw, const trace_style& t) {
    std::string points;
    for (const rf_point& p : sw.points) {
        const std::complex<double> g = p.s[t.port][t.port];
        if (!points.empty()) points += ' ';
        points += num(c.x(g.real())) + "," + num(c.y(g.imag()));
    }
    std::string s = "<polyline class=\"trace " + std::string(t.name) +
                    "\" fill=\"none\" stroke=\"" + t.colour +
                    "\" stroke-width=\"2\" stroke-linejoin=\"round\"" + t.dash + " points=\"" +
                    points + "\"/>\n";
    // A disc at the first frequency, a square at the last; the first's label to its left, the
    // last's to its right, so that both read where the two coincide (a pad without parasitics).
    const rf_point& first = sw.points.front();
    const rf_point& last = sw.points.back();
    const std::complex<double> g0 = first.s[t.port][t.port], g1 = last.s[t.port][t.port];
    const double x0 = c.x(g0.real()), y0 = c.y(g0.imag());
    const double x1 = c.x(g1.real()), y1 = c.y(g1.imag());
    s += "<circle class=\"marker start " + std::string(t.name) + "\" cx=\"" + num(x0) + "\" cy=\"" +
         num(y0) + "\" r=\"" + num(t.size / 2) + "\" fill=\"" + t.colour + "\"/>\n";
    s += "<rect class=\"marker stop " + std::string(t.name) + "\" x=\"" + num(x1 - t.size / 2) +
         "\" y=\"" + num(y1 - t.size / 2) + "\" width=\"" + num(t.size) + "\" height=\"" +
         num(t.size) + "\" fill=\"" + t.colour + "\"/>\n";
    const std::string more = " fill=\"" + std::string(t.colour) + "\"";
    s += text_element(x0 - 8, y0 + t.label_dy, "end", engineering_text(first.freq_hz, "Hz"),
                      " class=\"marker-label start " + std::string(t.name) + "\"" + more);
    s += text_element(x1 + 8, y1 + t.label_dy, "start", engineering_text(last.freq_hz, "Hz"),
                      " class=\"marker-label stop " + std::string(t.name) + "\"" + more);
    return s;
}

std::string grid(const chart& c) {
    std::string s = "<g class=\"grid\" fill=\"none\" stroke=\"" + std::string(GRID_GREY) +
                    "\" stroke-width=\"1\">\n";
    s += "<line class=\"real-axis\" x1=\"" + num(c.x(-1)) + "\" y1=\"" + num(c.y(0)) + "\" x2=\"" +
         num(c.x(1)) + "\" y2=\"" + num(c.y(0)) + "\"/>\n";
    // Constant resistance r: the circle through G = (r - 1) / (r + 1) and G = 1, centred on the
    // real axis at r / (r + 1).
    for (double r : GRID)
        s += "<circle class=\"resistance\" data-r=\"" + text_number(r) + "\" cx=\"" +
             num(c.x(r / (1 + r))) + "\" cy=\"" + num(c.y(0)) + "\" r=\"" + num(RADIUS / (1 + r)) +
             "\"/>\n";
    // Constant reactance x: the arc of the circle centred at 1 + j/x of radius 1/|x| from G = 1
    // to where it meets the unit circle, G of z = jx. The arc inside the unit circle is the
    // shorter one, turning clockwise as drawn (y down) for x > 0.
    for (double x : GRID) {
        for (double sign : {1.0, -1.0}) {
            const double sx = sign * x, d = sx * sx + 1;
            const double re = (sx * sx - 1) / d, im = 2 * sx / d;
            s += "<path class=\"reactance\" data-x=\"" + text_number(sx) + "\" d=\"M " +
                 num(c.x(1)) + " " + num(c.y(0)) + " A " + num(RADIUS / x) + " " + num(RADIUS / x) +
                 " 0 0 " + (sign > 0 ? "1" : "0") + " " + num(c.x(re)) + " " + num(c.y(im)) +
                 "\"/>\n";
        }
    }
    s += "</g>\n";
    s += "<circle class=\"unit\" cx=\"" + num(c.x(0)) + "\" cy=\"" + num(c.y(0)) + "\" r=\"" +
         num(RADIUS) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n";
    // The labels: r above the real axis left of where its circle crosses it (clear of the
    // markers of a matched port at the centre), x outside the unit circle where its arc meets
    // it.
    s += "<g class=\"grid-labels\" font-size=\"11\" fill=\"#505050\">\n";
    s += text_element(c.x(-1) + 3, c.y(0) - 4, "start", "0", " class=\"resistance-label\"");
    for (double r : GRID)
        s += text_element(c.x((r - 1) / (r + 1)) - 9, c.y(0) - 4, "end", text_number(r),
                          " class=\"resistance-label\" data-r=\"" + text_number(r) + "\"");
    for (double x : GRID) {
        for (double sign : {1.0, -1.0}) {
            const double sx = sign * x, d = sx * sx + 1;
            const double re = (sx * sx - 1) / d, im = 2 * sx / d;
            const double out = 1 + 16 / RADIUS;
            s += text_element(c.x(re * out), c.y(im * out) + 4, "middle",
                              (sign > 0 ? "+j" : "-j") + text_number(x),
                              " class=\"reactance-label\" data-x=\"" + text_number(sx) + "\"");
        }
    }
    s += text_element(c.x(1) + 6, c.y(0) + 4, "start", "inf", " class=\"resistance-label\"");
    return s + "</g>\n";
}

}  // namespace

bool smith_chart_svg(const rf_sweep& sw, const std::string& title, std::string& text) {
    text.clear();
    if (sw.points.empty()) return false;
    for (const rf_point& p : sw.points)
        for (int i = 0; i < 2; ++i)
            if (!std::isfinite(p.s[i][i].real()) || !std::isfinite(p.s[i][i].imag())) return false;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= title.size();) {
        std::size_t end = title.find('\n', at);
        if (end == std::string::npos) end = title.size();
        lines.push_back(title.substr(at, end - at));
        at = end + 1;
    }
    const double title_height = 14 + 18 * static_cast<double>(lines.size());
    chart c;
    c.cy = title_height + 40 + RADIUS;
    const double legend_y = c.cy + RADIUS + 48, height = legend_y + 52;
    const std::string h = num(height);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(WIDTH) + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + num(WIDTH) + " " + h +
         "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n";
    s += "<title>" + escaped("Smith chart of S11 and S22: " + lines[0]) + "</title>\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    s += "<g class=\"title\" font-size=\"14\">\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        s += text_element(CX, 24 + 18 * static_cast<double>(i), "middle", lines[i]);
    s += "</g>\n" + grid(c);
    const trace_style traces[] = {{0, "s11", BLUE, "", 13, -16},
                                  {1, "s22", RED, " stroke-dasharray=\"8 5\"", 8, 20}};
    for (const trace_style& t : traces)
        s += trace(c, sw, t);

    // The legend: the two traces with their references, then the markers.
    s += "<g class=\"legend\">\n";
    const std::string port_of[] = {"S11, port 1 (Z1 = " + text_number(sw.z_ref[0]) + " ohm)",
                                   "S22, port 2 (Z2 = " + text_number(sw.z_ref[1]) + " ohm)"};
    for (int i = 0; i < 2; ++i) {
        const double x = 60 + 250 * i;
        s += "<line x1=\"" + num(x) + "\" y1=\"" + num(legend_y - 4) + "\" x2=\"" + num(x + 28) +
             "\" y2=\"" + num(legend_y - 4) + "\" stroke=\"" + traces[i].colour +
             "\" stroke-width=\"2\"" + traces[i].dash + "/>\n";
        s += text_element(x + 34, legend_y, "start", port_of[i]);
    }
    const double mx = 560;
    s += "<circle cx=\"" + num(mx) + "\" cy=\"" + num(legend_y - 4) +
         "\" r=\"4.5\" fill=\"#000000\"/>\n";
    s += text_element(mx + 9, legend_y, "start",
                      engineering_text(sw.points.front().freq_hz, "Hz") + " (start)");
    s += "<rect x=\"" + num(mx - 4.5) + "\" y=\"" + num(legend_y + 14.5) +
         "\" width=\"9\" height=\"9\" fill=\"#000000\"/>\n";
    s += text_element(mx + 9, legend_y + 23, "start",
                      engineering_text(sw.points.back().freq_hz, "Hz") + " (stop)");
    s += text_element(60, legend_y + 23, "start",
                      "Each port on the chart of its own reference; r and x in units of it.");
    s += "</g>\n</svg>\n";
    text = std::move(s);
    return true;
}
