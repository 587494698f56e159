#include "design/history.h"

#include <cstdlib>

#include "common/messages.h"
#include "common/narrow.h"
#include "common/output.h"
#include "common/texts.h"

attr_rec* att_attr = nullptr;
rval_rec* r_value = nullptr;
int resptr = 0;

bool create_store() {
    resptr = 0;
    if (att_attr != nullptr && r_value != nullptr) return true;
    att_attr = static_cast<attr_rec*>(std::calloc(MAX_DESIGN, sizeof(attr_rec)));
    if (att_attr == nullptr) return false;
    r_value = static_cast<rval_rec*>(std::calloc(MAX_DESIGN, sizeof(rval_rec)));
    return r_value != nullptr;
}

void reset_store() {
    resptr = 0;
}

namespace {

// The warning that the store is full from now on. Out of line: it is seldom needed.
[[gnu::noinline]] void caution_store_full() {
    outbeep();
    out_str(OUT_STDERR, CAUTION_BEFORE);
    out_unsigned(OUT_STDERR, MAX_DESIGN);
    out_str(OUT_STDERR, CAUTION_AFTER);
}

}  // namespace

std::uint8_t inpmem(pad_kind kind, float z1, float z2, float level, const r_triple& t_values,
                    const r_triple& pi_values) {
    if (kind != pad_kind::t && kind != pad_kind::pi && kind != pad_kind::both) return 0;
    if (resptr == MAX_DESIGN) {
        for (int i = 0; i < MAX_DESIGN - 1; ++i) {
            att_attr[i] = att_attr[i + 1];
            r_value[i] = r_value[i + 1];
        }
        resptr = MAX_DESIGN - 1;
    }
    attr_rec& a = att_attr[resptr];
    rval_rec& r = r_value[resptr];
    a.z1 = z1;
    a.z2 = z2;
    a.level = level;
    a.is_t = has_t(kind);
    a.is_pi = has_pi(kind);
    if (a.is_t) {
        r.t_r1 = narrow_fp<float>(t_values.r[0]);
        r.t_r2 = narrow_fp<float>(t_values.r[1]);
        r.t_r3 = narrow_fp<float>(t_values.r[2]);
    }
    if (a.is_pi) {
        r.pi_r1 = narrow_fp<float>(pi_values.r[0]);
        r.pi_r2 = narrow_fp<float>(pi_values.r[1]);
        r.pi_r3 = narrow_fp<float>(pi_values.r[2]);
    }
    ++resptr;
    if (resptr == MAX_DESIGN) caution_store_full();
    return 1;
}
