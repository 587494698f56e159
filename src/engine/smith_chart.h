// The Smith chart of a sweep as SVG text, written by the engine itself so that any face (the
// command line, a browser page) gets the same drawing without a drawing library.
#pragma once

#include <string>

#include "engine/rf_sweep.h"

// The whole SVG document: `title` (its lines), the unit circle (class "unit"), the circles of
// constant resistance r = 0.2, 0.5, 1, 2, 5 (class "resistance", data-r) and the arcs of
// constant reactance x = +-0.2 ... +-5 (class "reactance", data-x), each labelled; S11 (class
// "trace s11", blue) and S22 (class "trace s22", red and dashed) as polylines with one vertex
// per point, a disc at the first frequency and a square at the last, each named in engineering
// notation; a legend. Each port is drawn on the chart of its own reference impedance: a
// reflection coefficient G is at (cx + radius Re G, cy - radius Im G) of the unit circle, to
// 0.001 of a unit of the drawing. False when a reflection coefficient is not finite, with the
// text left empty.
bool smith_chart_svg(const rf_sweep& sweep, const std::string& title, std::string& text);
