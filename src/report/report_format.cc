#include "report/report_format.h"

#include "common/key_wait.h"
#include "common/messages.h"
#include "common/narrow.h"
#include "common/output.h"
#include "common/texts.h"
#include "design/history.h"
#include "report/figures.h"

namespace {

void number_line(out_stream s, const char* before, unsigned number) {
    out_str(s, before);
    out_unsigned(s, number);
    out_str(s, NEWLINE);
}

// The loss and the two impedances, as both layouts show them.
void values_lines(out_stream s, double level_db, double z1, double z2) {
    out_str(s, LEVEL_BEFORE);
    out_g(s, level_db);
    out_str(s, LEVEL_AFTER);
    out_str(s, Z1_BEFORE);
    out_g(s, z1);
    out_str(s, OHM_LINE_END);
    out_str(s, Z2_BEFORE);
    out_g(s, z2);
    out_str(s, OHM_LINE_END);
}

void resistor_line(out_stream s, double r1, double r2, double r3) {
    out_str(s, R1_BEFORE);
    out_g(s, r1);
    out_str(s, OHM_GAP);
    out_str(s, R2_BEFORE);
    out_g(s, r2);
    out_str(s, OHM_GAP);
    out_str(s, R3_BEFORE);
    out_g(s, r3);
    out_str(s, OHM_LINE_END);
}

void fresh_section(const char* type, const r_triple& v) {
    out_str(OUT_STDOUT, type);
    resistor_line(OUT_STDOUT, v.r[0], v.r[1], v.r[2]);
    out_str(OUT_STDOUT, NEWLINE);
}

void stored_section(out_stream s, const char* type, float r1, float r2, float r3) {
    out_str(s, type);
    resistor_line(s, double(r1), double(r2), double(r3));
    if (s == OUT_STDOUT) out_str(s, NEWLINE);
}

// The block of stored design number k.
void stored_block(int k, out_stream s) {
    const attr_rec& a = att_attr[k - 1];
    const rval_rec& r = r_value[k - 1];
    number_line(s, STORED_NUMBER_BEFORE, static_cast<unsigned>(k));
    values_lines(s, double(a.level), double(a.z1), double(a.z2));
    if (a.is_t == 1) stored_section(s, TYPE_T, r.t_r1, r.t_r2, r.t_r3);
    if (a.is_pi == 1) stored_section(s, TYPE_PI, r.pi_r1, r.pi_r2, r.pi_r3);
}

// One design in full: in the report file its figures come first.
void one_design(int k, destination to) {
    if (to == destination::file) {
        if (att_attr[k - 1].is_t == 1) t_fig(to);
        if (att_attr[k - 1].is_pi == 1) pi_fig(to);
    }
    stored_block(k, out_target(to));
}

}  // namespace

void outdesign(pad_kind kind, double z1, double z2, double level_db, const r_triple& t_values,
               const r_triple& pi_values) {
    unsigned number = resptr == MAX_DESIGN ? MAX_DESIGN : static_cast<unsigned>(resptr + 1);
    number_line(OUT_STDOUT, FRESH_NUMBER_BEFORE, number);
    values_lines(OUT_STDOUT, level_db, z1, z2);
    switch (kind) {
        case pad_kind::t:
            fresh_section(TYPE_T, t_values);
            break;
        case pad_kind::pi:
            fresh_section(TYPE_PI, pi_values);
            break;
        case pad_kind::both:
            fresh_section(TYPE_T, t_values);
            fresh_section(TYPE_PI, pi_values);
            break;
        default:
            internal_error();
    }
    // The kind was checked above, so the store takes the design.
    inpmem(kind, narrow_fp<float>(z1), narrow_fp<float>(z2), narrow_fp<float>(level_db), t_values,
           pi_values);
}

void out1(destination to) {
    one_design(resptr, to);
}

bool outn(std::int32_t n, destination to) {
    if (n > resptr) {
        out_str(OUT_STDERR, MSG_NO_SUCH_DESIGN);
        return false;
    }
    one_design(n, to);
    return true;
}

void outhis(destination to) {
    if (to == destination::file) {
        bool any_t = false, any_pi = false;
        for (int i = 0; i < resptr; ++i) {
            any_t |= att_attr[i].is_t == 1;
            any_pi |= att_attr[i].is_pi == 1;
        }
        if (any_t) t_fig(to);
        if (any_pi) pi_fig(to);
    }
    for (int k = 1; k <= resptr; ++k) {
        stored_block(k, out_target(to));
        if (to == destination::screen && k < resptr) {
            out_str(OUT_STDOUT, PAGER_PROMPT);
            wait_key();
        }
    }
}
