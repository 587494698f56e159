// The page's worker for long runs: one run of the module (as velt-worker.mjs does), and of a
// Monte Carlo run's samples' file only the histograms the page draws, so that a file of a
// million rows is neither sent to the page nor read where the user types.
//
//   { id, args, histogram: { file, columns, bins } }  ->  { id, status, stdout, stderr, histograms }
//   histograms: { COLUMN: { lo, hi, counts, finite, total } }
//
// While the run goes on, each line "progress DRAWN/N" that the module writes to standard error
// (with --progress) is sent at once as { id, progress: { drawn, samples } }; such lines are left
// out of the answer's stderr.
import { runVelt } from "./velt-wasi.mjs";

const module = WebAssembly.compileStreaming(fetch(new URL("velt.wasm", import.meta.url)));
const decoder = new TextDecoder();

// Counts of the finite values of each column in `bins` equal bins from the least to the
// greatest; infinite return losses (a perfect match) are counted apart.
function histograms(bytes, columns, bins) {
    const text = decoder.decode(bytes);
    const firstEnd = text.indexOf("\n");
    const head = text.slice(0, firstEnd).split(",");
    const index = columns.map((c) => head.indexOf(c));
    const values = columns.map(() => []);
    let total = 0;
    for (let start = firstEnd + 1; start < text.length; ) {
        let end = text.indexOf("\n", start);
        if (end < 0) end = text.length;
        const cells = text.slice(start, end).split(",");
        start = end + 1;
        if (cells.length < head.length) continue;
        ++total;
        index.forEach((k, j) => values[j].push(Number(cells[k])));
    }
    const out = {};
    columns.forEach((c, j) => {
        let lo = Infinity;
        let hi = -Infinity;
        let finite = 0;
        for (const v of values[j]) {
            if (!Number.isFinite(v)) continue;
            ++finite;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        const counts = new Array(bins).fill(0);
        const width = hi > lo ? (hi - lo) / bins : 1;
        for (const v of values[j]) if (Number.isFinite(v)) counts[Math.min(bins - 1, Math.floor((v - lo) / width))]++;
        out[c] = { lo, hi, counts, finite, total };
    });
    return out;
}

self.onmessage = async (event) => {
    const { id, args, files, histogram } = event.data;
    try {
        let line = "";
        const onStderr = (piece) => {
            line += decoder.decode(piece);
            for (let end = line.indexOf("\n"); end >= 0; end = line.indexOf("\n")) {
                const m = /^progress (\d+)\/(\d+)$/.exec(line.slice(0, end));
                if (m) self.postMessage({ id, progress: { drawn: Number(m[1]), samples: Number(m[2]) } });
                line = line.slice(end + 1);
            }
        };
        const run = await runVelt(await module, args, { files: files || {}, onStderr });
        const stderr = decoder.decode(run.stderr).replace(/^progress \d+\/\d+\n/gm, "");
        const answer = { id, status: run.status, stdout: decoder.decode(run.stdout), stderr };
        if (histogram && run.files.has(histogram.file)) {
            answer.histograms = histograms(run.files.get(histogram.file), histogram.columns, histogram.bins);
        } else {
            answer.files = run.files;
        }
        self.postMessage(answer);
    } catch (error) {
        self.postMessage({ id, error: String(error) });
    }
};
