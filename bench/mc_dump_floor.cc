// The yardstick of the samples' file (--mc-dump): the cheapest program that writes the same
// bytes. It draws the samples of the exact 10 dB Pi-pad from 50 to 75 ohm (5 %, uniform) with
// the engine's own stream of samples, so that they are the same bits, formats every number with
// std::to_chars straight into a 64 KiB buffer and writes the buffer whenever it is full. As Velt
// puts a file in place only whole, it writes a temporary file beside FILE, syncs it and renames
// it over FILE. What Velt does beyond it is its Monte Carlo run itself and its report.
//
//   velt_mc_dump_floor FILE SAMPLES [SEED]
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pad_circuits.h"
#include "engine/tolerance.h"

namespace {

char buffer[65536];
std::size_t used = 0;
int fd = -1;

void flush() {
    std::size_t done = 0;
    while (done < used) {
        const ssize_t n = write(fd, buffer + done, used - done);
        if (n <= 0) std::exit(1);
        done += static_cast<std::size_t>(n);
    }
    used = 0;
}

void put(const char* s, std::size_t n) {
    if (used + n > sizeof buffer) flush();
    std::memcpy(buffer + used, s, n);
    used += n;
}

void put_number(double v) {
    if (used + 32 > sizeof buffer) flush();
    buffer[used++] = ',';
    if (v == 0) v = 0;
    if (std::isinf(v)) {
        put(v > 0 ? "inf" : "-inf", v > 0 ? 3 : 4);
        return;
    }
    used = static_cast<std::size_t>(std::to_chars(buffer + used, buffer + sizeof buffer, v).ptr -
                                    buffer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velt_mc_dump_floor FILE SAMPLES [SEED]\n");
        return 2;
    }
    const std::string target = argv[1], temp = target + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    // The exact Pi-pad of 10 dB from 50 to 75 ohm, as Velt designs it (its CSV report shows the
    // values to the last digit).
    const arm_parts arm[3] = {single_arm(77.10731456951713), single_arm(207.4348773340987),
                              single_arm(87.1421252896669)};
    mc_result run;
    run.samples = std::strtoull(argv[2], nullptr, 10);
    run.varied = {0, 1, 2};
    run.source = pi_pad_circuit(arm);
    run.source_tolerance = {0.05, 0.05, 0.05};
    run.z1 = 50;
    run.z2 = 75;
    run.settings.seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const char header[] =
        "table,type,column,sample,R1_ohm,R2_ohm,R3_ohm,loss_db,insertion_loss_db,z_port1_ohm,"
        "z_port2_ohm,return_loss1_db,return_loss2_db\n";
    put(header, sizeof header - 1);
    mc_sample_stream samples(run);
    pad_quantities q;
    while (samples.next(q)) {
        put("samples,pi,exact,", 17);
        if (used + 24 > sizeof buffer) flush();
        used = static_cast<std::size_t>(
            std::to_chars(buffer + used, buffer + sizeof buffer, samples.drawn() - 1).ptr - buffer);
        for (double v : samples.ohms())
            put_number(v);
        put_number(q.loss_db);
        put_number(q.insertion_loss_db);
        put_number(q.z_port1);
        put_number(q.z_port2);
        put_number(q.return_loss1_db);
        put_number(q.return_loss2_db);
        if (used + 1 > sizeof buffer) flush();
        buffer[used++] = '\n';
    }
    flush();
    if (fsync(fd) != 0 || close(fd) != 0 || std::rename(temp.c_str(), target.c_str()) != 0)
        return 1;
    return 0;
}
