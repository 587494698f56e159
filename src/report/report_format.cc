#include "report/report_format.h"

#include "common/hot.h"
#include "common/key_wait.h"
#include "common/messages.h"
#include "common/narrow.h"
#include "common/output.h"
#include "common/texts.h"
#include "design/history.h"
#include "report/figures.h"

namespace {

// Room for the longest report block: the texts and nine numbers of at most 16 bytes each.
constexpr std::size_t BLOCK_ROOM = 512;

// The loss and the two impedances, as both layouts show them.
[[gnu::always_inline]] inline char* values_lines(char* p, double level_db, double z1, double z2) {
    p = put_text(p, LEVEL_BEFORE);
    p = put_g(p, level_db);
    p = put_text(p, LEVEL_AFTER);
    p = put_text(p, Z1_BEFORE);
    p = put_g(p, z1);
    p = put_text(p, OHM_LINE_END);
    p = put_text(p, Z2_BEFORE);
    p = put_g(p, z2);
    return put_text(p, OHM_LINE_END);
}

// The type line and the resistor line of one pad; on the screen an empty line follows.
template <std::size_t N>
[[gnu::always_inline]] inline char* pad_section(char* p, const char (&type)[N], double r1,
                                                double r2, double r3, bool screen) {
    p = put_text(p, type);
    p = put_text(p, R1_BEFORE);
    p = put_g(p, r1);
    p = put_text(p, OHM_GAP);
    p = put_text(p, R2_BEFORE);
    p = put_g(p, r2);
    p = put_text(p, OHM_GAP);
    p = put_text(p, R3_BEFORE);
    p = put_g(p, r3);
    p = put_text(p, OHM_LINE_END);
    return screen ? put_text(p, NEWLINE) : p;
}

// The block of stored design number k.
char* stored_block_at(char* p, int k, bool screen) {
    const attr_rec& a = att_attr[k - 1];
    const rval_rec& r = r_value[k - 1];
    p = put_text(p, STORED_NUMBER_BEFORE);
    p = put_unsigned(p, static_cast<unsigned>(k));
    p = put_text(p, NEWLINE);
    p = values_lines(p, double(a.level), double(a.z1), double(a.z2));
    if (a.is_t == 1)
        p = pad_section(p, TYPE_T, double(r.t_r1), double(r.t_r2), double(r.t_r3), screen);
    if (a.is_pi == 1)
        p = pad_section(p, TYPE_PI, double(r.pi_r1), double(r.pi_r2), double(r.pi_r3), screen);
    return p;
}

// The block goes straight into standard output's buffer, or through the report file's line ends.
void stored_block(int k, out_stream s) {
    if (s == OUT_STDOUT) {
        out_took(stored_block_at(out_room(BLOCK_ROOM), k, true));
    } else {
        char block[BLOCK_ROOM];
        out_write(s, block, static_cast<std::size_t>(stored_block_at(block, k, false) - block));
    }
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
    char* p = out_room(BLOCK_ROOM);
    p = put_text(p, FRESH_NUMBER_BEFORE);
    p = put_unsigned(p, number);
    p = put_text(p, NEWLINE);
    p = values_lines(p, level_db, z1, z2);
    const double* t = t_values.r;
    const double* pi = pi_values.r;
    if (kind != pad_kind::t && kind != pad_kind::pi && kind != pad_kind::both) {
        out_took(p);
        internal_error();
    }
    if (has_t(kind)) p = pad_section(p, TYPE_T, t[0], t[1], t[2], true);
    if (has_pi(kind)) p = pad_section(p, TYPE_PI, pi[0], pi[1], pi[2], true);
    out_took(p);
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
