#include "report/report_format.h"

#include "common/key_wait.h"
#include "common/messages.h"
#include "common/narrow.h"
#include "common/output.h"
#include "design/history.h"
#include "report/figures.h"

namespace {

const char LEVEL_LINE[] = "Power Attenuate Level  -%g [dB]\n";
const char Z1_LINE[] = "   Input impedance Z1  %g [ohm]\n";
const char Z2_LINE[] = "  Output impedance Z2  %g [ohm]\n";
const char TYPE_T[] = "\nType of ATT : T\n";
const char TYPE_PI[] = "\nType of ATT : Pi\n";
const char PAGER_PROMPT[] = "\nどれかキーを押してください.\n";

void fresh_section(const char* type, const r_triple& v) {
    out_str(OUT_STDOUT, type);
    out_fmt(OUT_STDOUT, "\tR1=%g [ohm]  R2=%g [ohm]  R3=%g [ohm]\n\n", v.r[0], v.r[1], v.r[2]);
}

void stored_section(out_stream s, const char* type, float r1, float r2, float r3) {
    out_str(s, type);
    out_fmt(s, "\tR1=%g [ohm]  R2=%g [ohm]  R3=%g [ohm]\n", double(r1), double(r2), double(r3));
    if (s == OUT_STDOUT) out_str(s, "\n");
}

// The block of stored design number k.
void stored_block(int k, out_stream s) {
    const attr_rec& a = att_attr[k - 1];
    const rval_rec& r = r_value[k - 1];
    out_fmt(s, "\nDesigned No.%u\n", static_cast<unsigned>(k));
    out_fmt(s, LEVEL_LINE, double(a.level));
    out_fmt(s, Z1_LINE, double(a.z1));
    out_fmt(s, Z2_LINE, double(a.z2));
    if (a.is_t == 1) stored_section(s, TYPE_T, r.t_r1, r.t_r2, r.t_r3);
    if (a.is_pi == 1) stored_section(s, TYPE_PI, r.pi_r1, r.pi_r2, r.pi_r3);
}

// One design in full: in the report file its figures come first.
void one_design(int k, std::uint8_t to_file) {
    if (to_file) {
        if (att_attr[k - 1].is_t == 1) t_fig(to_file);
        if (att_attr[k - 1].is_pi == 1) pi_fig(to_file);
    }
    stored_block(k, out_target(to_file));
}

}  // namespace

int outdesign(std::uint8_t kind, double z1, double z2, double level_db, const r_triple& t_values,
              const r_triple& pi_values) {
    unsigned number = resptr == MAX_DESIGN ? MAX_DESIGN : static_cast<unsigned>(resptr + 1);
    out_fmt(OUT_STDOUT, "\n\nDesigned No.%u\n", number);
    out_fmt(OUT_STDOUT, LEVEL_LINE, level_db);
    out_fmt(OUT_STDOUT, Z1_LINE, z1);
    out_fmt(OUT_STDOUT, Z2_LINE, z2);
    switch (kind) {
        case KIND_T:
            fresh_section(TYPE_T, t_values);
            break;
        case KIND_PI:
            fresh_section(TYPE_PI, pi_values);
            break;
        case KIND_BOTH:
            fresh_section(TYPE_T, t_values);
            fresh_section(TYPE_PI, pi_values);
            break;
        default:
            internal_error();
    }
    std::uint8_t stored = inpmem(kind, narrow_fp<float>(z1), narrow_fp<float>(z2),
                                 narrow_fp<float>(level_db), t_values, pi_values);
    if (stored == 0) internal_error();
    return stored;
}

void out1(std::uint8_t to_file) {
    one_design(resptr, to_file);
}

void outn(std::int32_t n, std::uint8_t to_file) {
    if (n > resptr) {
        out_str(OUT_STDERR, MSG_NO_SUCH_DESIGN);
        err_exist = 1;
        return;
    }
    if (err_exist) return;
    one_design(n, to_file);
}

void outhis(std::uint8_t to_file) {
    if (to_file) {
        bool any_t = false, any_pi = false;
        for (int i = 0; i < resptr; ++i) {
            any_t |= att_attr[i].is_t == 1;
            any_pi |= att_attr[i].is_pi == 1;
        }
        if (any_t) t_fig(to_file);
        if (any_pi) pi_fig(to_file);
    }
    for (int k = 1; k <= resptr; ++k) {
        stored_block(k, out_target(to_file));
        if (!to_file && k < resptr) {
            out_str(OUT_STDOUT, PAGER_PROMPT);
            wait_key();
        }
    }
}
