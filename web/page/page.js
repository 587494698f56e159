// Velt's page: the form becomes the words of `velt design`, the WebAssembly module runs them in a
// worker, and the page draws its JSON report. The page itself computes nothing of a pad.

const FIELDS = ["z1", "z1u", "z2", "z2u", "loss", "lossu", "type", "series", "optimize", "combine", "view", "power",
    "poweru", "faults", "tol", "mc", "seed", "dist", "specloss", "specrl", "freq", "parasitics", "overlay", "log"];
const STORE = "velt-page-inputs";
const $ = (id) => document.getElementById(id);

// ---- the module in workers -------------------------------------------------------------------

// One module worker; runs are answered in the order they were posted. terminate() ends the
// running one at once (its promises reject) and starts a fresh worker.
class Runner {
    constructor(script) {
        this.script = script;
        this.next = 1;
        this.start();
    }
    start() {
        this.pending = new Map();
        this.worker = new Worker(this.script, { type: "module" });
        // A worker that cannot load its script or module fails every run waiting for it.
        this.worker.onerror = (event) => {
            event.preventDefault();
            for (const job of this.pending.values()) job.reject(new Error("the module could not be loaded: " + (event.message || "serve the page over HTTP")));
            this.pending.clear();
        };
        this.worker.onmessage = (event) => {
            const job = this.pending.get(event.data.id);
            if (!job) return;
            if (event.data.progress) {
                if (job.onProgress) job.onProgress(event.data.progress);
                return;
            }
            this.pending.delete(event.data.id);
            if (event.data.error) job.reject(new Error(event.data.error));
            else job.resolve(event.data);
        };
    }
    // onProgress({ drawn, samples }) hears the run's progress lines (page-worker.mjs only).
    run(args, files, histogram, onProgress) {
        const id = this.next++;
        return new Promise((resolve, reject) => {
            this.pending.set(id, { resolve, reject, onProgress });
            this.worker.postMessage({ id, args, files, histogram });
        });
    }
    get busy() {
        return this.pending.size > 0;
    }
    terminate() {
        this.worker.terminate();
        for (const job of this.pending.values()) job.reject(new Error("cancelled"));
        this.start();
    }
}
const quick = new Runner("velt-worker.mjs"); // the design as the user types, and the downloads
const long = new Runner("page-worker.mjs"); // Monte Carlo and sweeps, which may be cancelled

// ---- the form and its words ------------------------------------------------------------------

function readForm() {
    const state = {};
    for (const f of FIELDS) state[f] = $(f).type === "checkbox" ? $(f).checked : $(f).value;
    return state;
}

function writeForm(state) {
    for (const f of FIELDS) {
        if (!(f in state)) continue;
        const el = $(f);
        if (el.type === "checkbox") el.checked = state[f] === true || state[f] === "1";
        else el.value = state[f];
    }
}

// A decimal comma is a decimal point.
const decimal = (s) => s.trim().replace(/,/g, ".");

// The words of the design the form describes (without the output options).
function designWords(s) {
    const w = ["design", decimal(s.z1) + s.z1u, decimal(s.z2) + s.z2u];
    // The loss's unit is a suffix the command line reads ("1.2Np"); dB is the number alone.
    if (!(s.type === "l" && s.loss.trim() === "")) w.push(decimal(s.loss) + s.lossu);
    if (s.type !== "both") w.push("--type", s.type);
    if (s.series) {
        w.push("--series", s.series);
        if (s.optimize !== "balanced") w.push("--optimize", s.optimize);
        if (s.combine) w.push("--combine", "2");
    }
    if (s.power.trim()) w.push("--power", decimal(s.power) + s.poweru);
    if (s.faults.trim()) w.push("--faults", s.faults.trim());
    if (s.tol.trim()) w.push("--tolerance", decimal(s.tol));
    return w;
}

// The words of a Monte Carlo run of the first pad's column drawn.
function mcWords(s, column) {
    const w = designWords(s);
    w.push("--mc", s.mc.trim(), "--seed", s.seed.trim());
    if (s.dist !== "uniform") w.push("--dist", s.dist);
    if (s.specloss.trim()) w.push("--spec-loss", decimal(s.specloss));
    if (s.specrl.trim()) w.push("--spec-rl", decimal(s.specrl));
    w.push("--analyse", column, "--mc-dump", "samples.csv");
    return w;
}

function sweepWords(s, parasitics = s.parasitics) {
    const w = designWords(s);
    w.push("--sparams", "--freq", s.freq.trim());
    if (parasitics !== "none") w.push("--parasitics", parasitics);
    if (s.log) w.push("--log");
    return w;
}

// ---- permalink and memory --------------------------------------------------------------------

function encodeState(state) {
    const p = new URLSearchParams();
    for (const f of FIELDS) p.set(f, typeof state[f] === "boolean" ? (state[f] ? "1" : "0") : state[f]);
    return "#" + p.toString();
}

function decodeState(hash) {
    const p = new URLSearchParams(hash.replace(/^#/, ""));
    const state = {};
    for (const f of FIELDS) if (p.has(f)) state[f] = p.get(f);
    return state;
}

function remember(state) {
    const link = encodeState(state);
    $("permalink").href = link;
    history.replaceState(null, "", link);
    try {
        localStorage.setItem(STORE, JSON.stringify(state));
    } catch {
        // Storage may be refused (private windows); the permalink still holds the inputs.
    }
}

function recall() {
    const fromLink = decodeState(location.hash);
    if (Object.keys(fromLink).length) return fromLink;
    try {
        return JSON.parse(localStorage.getItem(STORE) || "{}");
    } catch {
        return {};
    }
}

// ---- numbers as the report prints them (C's %g, 6 significant digits) ------------------------

function g(x) {
    if (typeof x === "string") return { inf: "Inf", "-inf": "-Inf", nan: "NaN" }[x] || x;
    if (x === null || x === undefined) return "";
    if (x === 0) return "0";
    const [mant, exp] = x.toExponential(5).split("e");
    const e = Number(exp);
    const strip = (t) => (t.includes(".") ? t.replace(/0+$/, "").replace(/\.$/, "") : t);
    if (e < -4 || e >= 6) return strip(mant) + "e" + (e < 0 ? "-" : "+") + String(Math.abs(e)).padStart(2, "0");
    return strip(x.toFixed(5 - e));
}

function armText(arm) {
    if (!arm || arm.kind === "none") return "none";
    if (arm.kind === "link") return "link";
    if (arm.kind === "open") return "open";
    if (arm.join === "series") return arm.parts_ohm.map(g).join(" + ");
    if (arm.join === "parallel") return arm.parts_ohm.map(g).join(" ∥ ");
    return g(arm.ohm);
}

// ---- the schematics --------------------------------------------------------------------------

const SVGNS = "http://www.w3.org/2000/svg";
function el(name, attrs, text) {
    const e = document.createElementNS(SVGNS, name);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
}

// Resistor of arm `arm` (its index in the column) between (x1,y1) and (x2,y2), horizontal or
// vertical, with its name and value beside it.
function resistor(svg, x1, y1, x2, y2, name, value, armName) {
    const horizontal = y1 === y2;
    const cx = (x1 + x2) / 2;
    const cy = (y1 + y2) / 2;
    const half = 18;
    if (horizontal) {
        svg.append(el("line", { x1, y1, x2: cx - half, y2: y1 }), el("line", { x1: cx + half, y1, x2, y2 }));
        svg.append(el("rect", { x: cx - half, y: cy - 6, width: 2 * half, height: 12, class: "r" }));
        svg.append(el("text", { x: cx, y: cy - 10, "text-anchor": "middle", class: "name" }, name));
        svg.append(el("text", { x: cx, y: cy + 20, "text-anchor": "middle", class: "value", "data-arm": armName }, value));
    } else {
        svg.append(el("line", { x1, y1, x2, y2: cy - half }), el("line", { x1, y1: cy + half, x2, y2 }));
        svg.append(el("rect", { x: cx - 6, y: cy - half, width: 12, height: 2 * half, class: "r" }));
        svg.append(el("text", { x: cx + 10, y: cy - 3, class: "name" }, name));
        svg.append(el("text", { x: cx + 10, y: cy + 11, class: "value", "data-arm": armName }, value));
    }
}

function wire(svg, points) {
    svg.append(el("polyline", { points: points.map((p) => p.join(",")).join(" "), fill: "none" }));
}

function port(svg, x, y, label, anchor) {
    svg.append(el("circle", { cx: x, cy: y, r: 3, fill: "#fff" }));
    svg.append(el("text", { x: x + (anchor === "end" ? -6 : 6), y: y - 6, "text-anchor": anchor }, label));
}

// The schematic of a pad with the values of one column: ports 1 at the left, 2 at the right,
// the common (or lower) conductor below.
function schematic(pad, column) {
    const W = 420;
    const H = 180;
    const top = 58;
    const bottom = 148;
    const svg = el("svg", { viewBox: `0 0 ${W} ${H}`, class: "schematic", role: "img", stroke: "#222", "stroke-width": 1.4 });
    const topo = pad.topology;
    const names = topo.arms.map((a) => a.name);
    const arms = column.arms;
    const label = (i) => armText(arms[i]) + (arms[i] && arms[i].kind === "resistor" ? " Ω" : "");
    const R = (i, x1, y1, x2, y2) => resistor(svg, x1, y1, x2, y2, names[i], label(i), arms[i].name);
    const L = 30;
    const Rt = W - 30;
    port(svg, L, top, "1", "start");
    port(svg, L, bottom, "", "start");
    port(svg, Rt, top, "2", "end");
    port(svg, Rt, bottom, "", "end");
    const mid = W / 2;
    switch (topo.type) {
        case "t":
        case "bt":
            R(0, L, top, mid, top);
            R(1, mid, top, Rt, top);
            R(topo.type === "t" ? 2 : 3, mid, top, mid, bottom);
            wire(svg, [[L, bottom], [Rt, bottom]]);
            if (topo.type === "bt") {
                wire(svg, [[L + 20, top], [L + 20, 26], [mid - 60, 26]]);
                wire(svg, [[mid + 60, 26], [Rt - 20, 26], [Rt - 20, top]]);
                R(2, mid - 60, 26, mid + 60, 26);
            }
            break;
        case "pi":
            wire(svg, [[L, top], [110, top]]);
            R(0, 110, top, 110, bottom);
            R(2, 110, top, Rt - 80, top);
            wire(svg, [[Rt - 80, top], [Rt, top]]);
            R(1, Rt - 80, top, Rt - 80, bottom);
            wire(svg, [[L, bottom], [Rt, bottom]]);
            break;
        case "h":
            R(0, L, top, mid, top);
            R(1, mid, top, Rt, top);
            R(0, L, bottom, mid, bottom);
            R(1, mid, bottom, Rt, bottom);
            R(2, mid, top, mid, bottom);
            break;
        case "o":
            wire(svg, [[L, top], [110, top]]);
            wire(svg, [[L, bottom], [110, bottom]]);
            R(0, 110, top, 110, bottom);
            R(2, 110, top, Rt - 80, top);
            R(2, 110, bottom, Rt - 80, bottom);
            R(1, Rt - 80, top, Rt - 80, bottom);
            wire(svg, [[Rt - 80, top], [Rt, top]]);
            wire(svg, [[Rt - 80, bottom], [Rt, bottom]]);
            break;
        case "l":
            if (topo.l_shunt_port === 1) {
                wire(svg, [[L, top], [130, top]]);
                R(1, 130, top, 130, bottom);
                R(0, 130, top, Rt, top);
            } else {
                R(0, L, top, Rt - 110, top);
                R(1, Rt - 110, top, Rt - 110, bottom);
                wire(svg, [[Rt - 110, top], [Rt, top]]);
            }
            wire(svg, [[L, bottom], [Rt, bottom]]);
            break;
    }
    svg.querySelectorAll("rect, circle").forEach((n) => n.setAttribute("fill", "#fff"));
    svg.querySelectorAll("text").forEach((n) => {
        n.setAttribute("stroke", "none");
        n.setAttribute("fill", "#111");
    });
    const desc = topo.name + ": " + names.map((n, i) => `${n} ${label(i)}`).join(", ");
    svg.setAttribute("aria-label", desc);
    return svg;
}

// ---- the results -----------------------------------------------------------------------------

function h(tag, attrs = {}, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    for (const c of children) e.append(c);
    return e;
}

function table(head, rows, caption, kind) {
    const t = h("table", kind ? { "data-table": kind } : {});
    if (caption) t.append(h("caption", {}, caption));
    t.append(h("thead", {}, h("tr", {}, ...head.map((c) => h("th", { scope: "col" }, c)))));
    t.append(h("tbody", {}, ...rows.map((r) => h("tr", {}, ...r.map((c, i) => (i === 0 ? h("th", { scope: "row" }, c) : h("td", {}, c)))))));
    return h("div", { class: "table-wrap" }, t);
}

function copyButton(text, what) {
    const b = h("button", { type: "button", "aria-label": "copy " + what, "data-copy": text }, "copy");
    b.addEventListener("click", async () => {
        try {
            await navigator.clipboard.writeText(text);
            b.textContent = "copied";
        } catch {
            b.textContent = "select it";
        }
    });
    return b;
}

// The quantities of the tolerance corners, in the order and with the names of the text report.
const SPAN_ROWS = [["loss [dB]", "loss_db"], ["insertion loss [dB]", "insertion_loss_db"], ["Z at port 1 [ohm]", "z_port1_ohm"],
    ["Z at port 2 [ohm]", "z_port2_ohm"], ["return loss 1 [dB]", "return_loss1_db"], ["return loss 2 [dB]", "return_loss2_db"]];

function padSection(pad, view) {
    const exact = pad.columns[0];
    const shown = pad.columns.find((c) => c.column === view) || pad.columns.find((c) => c.column === "chosen") || exact;
    const build = pad.columns.find((c) => c.column === "chosen") || exact;
    const sec = h("section", { class: "pad", "data-type": pad.type, "data-column": shown.column });
    sec.append(h("h2", {}, pad.topology.name));
    sec.append(h("p", { class: "notes" }, pad.arms));
    for (const n of pad.notes) sec.append(h("p", { class: "notes" }, n));
    sec.append(h("p", { class: "notes" }, "Drawn: " + shown.title + " values"));
    sec.append(schematic(pad, shown));
    const rows = pad.topology.arms.map((a, i) => [
        a.name,
        g(exact.arms[i].exact_ohm),
        armText(build.arms[i]),
        build.arms[i].deviation_pct === null || build.arms[i].deviation_pct === undefined ? "" : g(build.arms[i].deviation_pct),
        build.arms[i].kind === "none" ? "" : copyButton(armText(build.arms[i]), a.name),
    ]);
    sec.append(table(["arm", "exact [Ω]", build.title + " [Ω]", "deviation [%]", ""], rows));
    const q = [
        ["Z at port 1 [Ω]", "z_port1_ohm"], ["Z at port 2 [Ω]", "z_port2_ohm"],
        ["return loss 1 [dB]", "return_loss1_db"], ["return loss 2 [dB]", "return_loss2_db"],
        ["loss [dB]", "loss_db"], ["insertion loss [dB]", "insertion_loss_db"], ["loss error [dB]", "loss_error_db"],
    ];
    sec.append(table(["", ...pad.columns.map((c) => c.title)], q.map(([t, k]) => [t, ...pad.columns.map((c) => g(c[k]))])));
    for (const c of pad.columns) {
        if (c.tolerance) {
            const t = c.tolerance;
            sec.append(h("p", { class: "notes" }, `${c.title}: ${t.corner_count} tolerance corners; worst return loss ` +
                `${g(t.worst_return_loss.db)} dB (nominal ${g(t.worst_return_loss.nominal_db)} dB)`));
            const rows = SPAN_ROWS.filter(([, k]) => t.span[k]).map(([label, k]) => [label, g(t.nominal[k]), g(t.span[k].min), g(t.span[k].max)]);
            sec.append(table([c.title + " over the corners", "nominal", "least", "greatest"], rows, null, "tolerance"));
        }
        if (c.faults) {
            const f = c.faults;
            const parts = Object.entries(f.parts).map(([name, p]) => [name, g(p.worst_power_w), p.worst_case, g(p.voltage_at_worst_v),
                g(p.current_at_worst_a), g(p.min_rating_w), p.standard_rating_w === null ? "none" : g(p.standard_rating_w) + " W"]);
            sec.append(table(["part (" + c.title + ")", "worst power [W]", "case", "voltage [V]", "current [A]", "rating needed [W]", "rating"],
                parts, null, "faults"));
        }
    }
    return sec;
}

let last = null; // the last report shown

function render(report) {
    last = report;
    const view = $("view").value;
    const pads = $("pads");
    pads.classList.remove("stale");
    pads.replaceChildren(...report.pads.map((p) => padSection(p, view)));
    $("leftout").replaceChildren(...report.left_out.map((t) => h("p", { class: "notes" }, t)));
    $("warning").textContent = report.warning || "";
    $("minloss").textContent = `Minimum loss: ${g(report.min_loss_db)} dB`;
    $("setmin").disabled = false;
    $("setmin").dataset.value = String(report.min_loss_db);
}

// Which field a refusal of the command line is about.
function fieldOf(message) {
    const m = /^velt: (Z1|Z2|DB) /.exec(message);
    if (m) return { Z1: "z1", Z2: "z2", DB: "loss" }[m[1]];
    for (const [opt, field] of [["--power", "power"], ["--faults", "faults"], ["--tolerance", "tol"], ["--mc", "mc"],
        ["--seed", "seed"], ["--spec-loss", "specloss"], ["--spec-rl", "specrl"], ["--freq", "freq"]]) {
        if (message.includes(opt + " ") || message.includes(opt + "'")) return field;
    }
    return null;
}

function showError(stderr) {
    const text = stderr.trim().split("\n")[0].replace(/^velt: /, "").replace(/; see 'velt design --help'$/, "");
    $("message").textContent = text || "the module stopped without a message";
    const field = fieldOf(stderr);
    for (const f of FIELDS) $(f).removeAttribute("aria-invalid");
    if (field) $(field).setAttribute("aria-invalid", "true");
    $("pads").classList.add("stale");
}

function clearError() {
    $("message").textContent = "";
    for (const f of FIELDS) $(f).removeAttribute("aria-invalid");
}

// ---- recalculation as the user types ---------------------------------------------------------

let running = false;
let again = false;

async function recalc() {
    document.body.dataset.wanted = designWords(readForm()).join("\u0000");
    if (running) {
        again = true;
        return;
    }
    running = true;
    document.body.dataset.busy = "1";
    do {
        again = false;
        const state = readForm();
        remember(state);
        const words = designWords(state);
        $("words").textContent = "velt " + words.join(" ");
        try {
            const run = await quick.run([...words, "--format", "json"]);
            if (run.status === 0) {
                clearError();
                render(JSON.parse(run.stdout));
            } else {
                showError(run.stderr);
            }
        } catch (error) {
            showError(String(error));
        }
        document.body.dataset.shown = words.join("\u0000");
    } while (again);
    running = false;
    document.body.dataset.busy = "0";
}

// ---- downloads -------------------------------------------------------------------------------

function save(name, data, type) {
    const url = URL.createObjectURL(new Blob([data], { type }));
    const a = h("a", { href: url, download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function download(kind) {
    const s = readForm();
    const words = designWords(s);
    try {
        if (kind === "plot") {
            const svg = document.querySelector("#spout svg");
            if (!svg) throw new Error("draw the S-parameters first");
            save("velt-sparams.svg", new XMLSerializer().serializeToString(svg), "image/svg+xml");
            return;
        }
        const args = {
            json: [...words, "--format", "json"],
            csv: [...words, "--format", "csv"],
            spice: [...words, "--spice", "--format", "json"],
            touchstone: [...sweepWords(s), "--touchstone", "velt.s2p"],
        }[kind];
        const run = await quick.run(args);
        if (run.status !== 0) return showError(run.stderr);
        if (kind === "json") save("velt.json", run.stdout, "application/json");
        else if (kind === "csv") save("velt.csv", run.stdout, "text/csv");
        else if (kind === "spice") save("velt.cir", JSON.parse(run.stdout).pads.map((p) => p.spice).join("\n"), "text/plain");
        else save("velt.s2p", run.files.get("velt.s2p"), "text/plain");
    } catch (error) {
        $("message").textContent = String(error.message || error);
    }
}

// ---- Monte Carlo -----------------------------------------------------------------------------

// A histogram as the worker counted it: { lo, hi, counts, finite, total }.
function histogram(hist, title, unit) {
    const W = 420;
    const H = 150;
    const svg = el("svg", { viewBox: `0 0 ${W} ${H}`, class: "plot", role: "img", "aria-label": "histogram of " + title });
    const bins = hist.counts.length;
    const most = Math.max(1, ...hist.counts);
    const x0 = 40;
    const plotW = W - 50;
    const plotH = H - 45;
    hist.counts.forEach((c, i) => {
        const bh = (c / most) * plotH;
        svg.append(el("rect", { x: x0 + (i * plotW) / bins, y: 15 + plotH - bh, width: plotW / bins - 1, height: bh, fill: "#4a78b8" }));
    });
    const apart = hist.total - hist.finite;
    svg.append(el("text", { x: W / 2, y: 11, "text-anchor": "middle" },
        `${title}: ${hist.total} samples` + (apart ? `, ${apart} infinite` : "")));
    if (hist.finite) {
        svg.append(el("text", { x: x0, y: H - 15, "text-anchor": "start" }, g(hist.lo) + " " + unit));
        svg.append(el("text", { x: x0 + plotW, y: H - 15, "text-anchor": "end" }, g(hist.hi) + " " + unit));
    }
    return svg;
}

async function runMc() {
    const s = readForm();
    const column = s.series ? ($("view").value === "exact" ? "exact" : $("view").value) : "exact";
    const words = mcWords(s, column);
    if (s.type === "both" || s.type === "all") words.splice(4, 0, "--type", "t");
    $("mcrun").disabled = true;
    $("mccancel").disabled = false;
    const bar = $("mcprogress");
    bar.removeAttribute("value"); // indeterminate until the first progress line
    bar.hidden = false;
    const started = performance.now();
    let done = "";
    const status = () => {
        $("mcstatus").textContent = `running${done}, ${((performance.now() - started) / 1000).toFixed(1)} s`;
    };
    status();
    const tick = setInterval(status, 250);
    // The samples drawn of the run's first pass over them (the percentiles may need a short
    // further pass, which the bar does not count).
    const onProgress = ({ drawn, samples }) => {
        bar.max = samples;
        bar.value = drawn;
        done = ` ${Math.floor((100 * drawn) / samples)} % (${drawn} of ${samples} samples)`;
        bar.setAttribute("aria-valuetext", `${Math.floor((100 * drawn) / samples)} %`);
        status();
    };
    try {
        const columns = ["insertion_loss_db", "return_loss1_db", "return_loss2_db"];
        const run = await long.run([...words, "--progress", "--format", "json"], {},
            { file: "samples.csv", columns, bins: 40 }, onProgress);
        if (run.status !== 0) {
            $("mcstatus").textContent = run.stderr.trim().replace(/^velt: /, "");
            return;
        }
        const report = JSON.parse(run.stdout);
        const col = report.pads[0].columns.find((c) => c.monte_carlo);
        const mc = col.monte_carlo;
        const out = [h("h2", {}, `Monte Carlo: ${report.pads[0].topology.name}, ${col.title}`)];
        if (mc.yield) {
            const y = mc.yield;
            const p = h("p", { id: "yield", "data-yield": JSON.stringify(y) },
                `Yield: ${y.passed} of ${mc.samples} samples pass (fraction ${g(y.fraction)}, 95 % interval ${g(y.wilson95_low)} to ` +
                `${g(y.wilson95_high)}): insertion loss within ${g(y.spec_loss_db)} dB of ${g(y.target_db)} dB` +
                (y.spec_rl_db === null || y.spec_rl_db === undefined ? "" : `, return loss at least ${g(y.spec_rl_db)} dB`));
            out.push(p);
        }
        out.push(histogram(run.histograms.insertion_loss_db, "insertion loss", "dB"));
        out.push(histogram(run.histograms.return_loss1_db, "return loss at port 1", "dB"));
        out.push(histogram(run.histograms.return_loss2_db, "return loss at port 2", "dB"));
        $("mcout").replaceChildren(...out);
        $("mcstatus").textContent = `done, ${mc.samples} samples`;
    } catch (error) {
        $("mcstatus").textContent = error.message === "cancelled" ? "cancelled" : String(error);
    } finally {
        clearInterval(tick);
        $("mcrun").disabled = false;
        $("mccancel").disabled = true;
        $("mcprogress").hidden = true;
    }
}

// ---- S-parameters ----------------------------------------------------------------------------

// The presets of --parasitics, in the order of the page's choice.
const PRESETS = ["none", "chip0402", "chip0603", "chip1206", "axial"];
const COLORS = ["#1f5fbf", "#c0392b", "#2e8b57", "#8e44ad", "#d35400", "#555"];

// The curves of one report: |S21| and |S11| of each pad swept.
function reportCurves(report) {
    const curves = [];
    report.sweeps.forEach((sw, i) => {
        const color = COLORS[(2 * i) % COLORS.length];
        const other = COLORS[(2 * i + 1) % COLORS.length];
        curves.push({ name: `|S21| of ${sw.title}`, color, pts: sw.points.map((p) => [p.freq_hz, p.s21_db]) });
        curves.push({ name: `|S11| of ${sw.title}`, color: other, pts: sw.points.map((p) => [p.freq_hz, p.s11_db]) });
    });
    return curves;
}

// The curves of one pad swept with every preset: a colour for each preset, |S21| drawn solid and
// |S11| dashed.
function presetCurves(reports) {
    const curves = [];
    reports.forEach((report, i) => {
        const sw = report.sweeps[0];
        const color = COLORS[i % COLORS.length];
        curves.push({ name: `|S21| ${PRESETS[i]}`, preset: PRESETS[i], color, pts: sw.points.map((p) => [p.freq_hz, p.s21_db]) });
        curves.push({ name: `|S11| ${PRESETS[i]}`, preset: PRESETS[i], color, dash: "5 3", pts: sw.points.map((p) => [p.freq_hz, p.s11_db]) });
    });
    return curves;
}

// The curves over frequency in dB. The legend is one line a curve, or with `byPreset` one line a
// preset (its colour) under a line that tells solid from dashed.
function sweepPlot(curves, logx, byPreset) {
    const legend = byPreset
        ? [{ key: true }, ...PRESETS.filter((p) => curves.some((c) => c.preset === p)).map((p) => ({ preset: p }))]
        : curves.map((c) => ({ curve: c }));
    // The legend of the presets is read on a phone too, where the drawing is scaled down.
    const rowH = byPreset ? 22 : 15;
    const W = 560;
    const m = { l: 50, r: 15, t: 12, b: 34 + rowH * legend.length };
    const H = 260 + rowH * legend.length;
    const svg = el("svg", { viewBox: `0 0 ${W} ${H}`, class: "plot", role: "img", xmlns: SVGNS, "font-family": "sans-serif", "font-size": 11 });
    svg.setAttribute("aria-label", "S-parameters over frequency");
    const xs = curves.flatMap((s) => s.pts.map((p) => p[0]));
    const ys = curves.flatMap((s) => s.pts.map((p) => p[1])).filter(Number.isFinite);
    const fx = logx ? Math.log10 : (v) => v;
    const xmin = Math.min(...xs);
    const xmax = Math.max(...xs);
    const y1 = Math.ceil(Math.max(...ys, 0) / 10) * 10;
    const y0 = Math.max(Math.floor(Math.min(...ys) / 10) * 10, -120);
    const X = (v) => m.l + ((fx(v) - fx(xmin)) / (fx(xmax) - fx(xmin) || 1)) * (W - m.l - m.r);
    const Y = (v) => m.t + ((y1 - Math.max(v, y0)) / (y1 - y0 || 1)) * (H - m.t - m.b);
    svg.append(el("rect", { x: m.l, y: m.t, width: W - m.l - m.r, height: H - m.t - m.b, fill: "#fff", stroke: "#999" }));
    for (let y = y0; y <= y1; y += 10) {
        svg.append(el("line", { x1: m.l, x2: W - m.r, y1: Y(y), y2: Y(y), stroke: "#e4e4e4" }));
        svg.append(el("text", { x: m.l - 4, y: Y(y) + 4, "text-anchor": "end" }, `${y} dB`));
    }
    svg.append(el("text", { x: m.l, y: H - m.b + 14 }, g(xmin) + " Hz"));
    svg.append(el("text", { x: W - m.r, y: H - m.b + 14, "text-anchor": "end" }, g(xmax) + " Hz" + (logx ? " (log)" : "")));
    for (const c of curves) {
        const d = c.pts.filter((p) => Number.isFinite(p[1])).map((p) => `${X(p[0]).toFixed(1)},${Y(p[1]).toFixed(1)}`).join(" ");
        const line = el("polyline", { points: d, fill: "none", stroke: c.color, "stroke-width": 1.5, "data-curve": c.name });
        if (c.dash) line.setAttribute("stroke-dasharray", c.dash);
        svg.append(line);
    }
    const swatch = (x, y, color, dash) => {
        const s = el("line", { x1: x, x2: x + 24, y1: y - 4, y2: y - 4, stroke: color, "stroke-width": 2 });
        if (dash) s.setAttribute("stroke-dasharray", dash);
        svg.append(s);
    };
    legend.forEach((row, i) => {
        const ly = H - m.b + 32 + rowH * i;
        if (row.curve) {
            swatch(m.l, ly, row.curve.color, row.curve.dash);
            svg.append(el("text", { x: m.l + 30, y: ly, "font-size": 9 }, row.curve.name));
        } else if (row.key) {
            swatch(m.l, ly, "#222");
            svg.append(el("text", { x: m.l + 30, y: ly, style: "font-size: 16px" }, "|S21|"));
            swatch(m.l + 90, ly, "#222", "5 3");
            svg.append(el("text", { x: m.l + 120, y: ly, style: "font-size: 16px" }, "|S11|"));
        } else {
            const color = curves.find((c) => c.preset === row.preset).color;
            swatch(m.l, ly, color);
            swatch(m.l + 28, ly, color, "5 3");
            svg.append(el("text", { x: m.l + 60, y: ly, style: "font-size: 16px", class: "legend" }, row.preset));
        }
    });
    return svg;
}

async function runSweep() {
    const s = readForm();
    $("spout").replaceChildren(h("p", {}, "sweeping…"));
    try {
        // With every preset: one pad (the T-pad of both or all), one run of the command line for
        // each preset.
        const presets = s.overlay ? PRESETS : [s.parasitics];
        const reports = [];
        for (const preset of presets) {
            const words = [...sweepWords(s, preset), "--format", "json"];
            if (s.overlay && (s.type === "both" || s.type === "all")) words.splice(4, 0, "--type", "t");
            const run = await long.run(words);
            if (run.status !== 0) {
                $("spout").replaceChildren(h("p", { class: "error" }, run.stderr.trim().replace(/^velt: /, "")));
                return;
            }
            reports.push(JSON.parse(run.stdout));
        }
        const logx = reports[0].sweeps[0] && reports[0].sweeps[0].log;
        const plot = s.overlay ? sweepPlot(presetCurves(reports), logx, true) : sweepPlot(reportCurves(reports[0]), logx, false);
        const head = s.overlay
            ? [h("h2", {}, "S-parameters, every parasitic preset"), h("p", { class: "notes" }, reports[0].sweeps[0].title.split("\n")[0])]
            : [h("h2", {}, "S-parameters")];
        $("spout").replaceChildren(...head, plot);
        document.body.dataset.sweepPoints = String(reports.reduce((n, r) => n + r.sweeps.reduce((k, sw) => k + sw.points.length, 0), 0));
    } catch (error) {
        $("spout").replaceChildren(h("p", {}, error.message === "cancelled" ? "cancelled" : String(error)));
    }
}

// ---- start -----------------------------------------------------------------------------------

$("message").textContent = "";
$("message").classList.remove("boot");

writeForm(recall());
for (const f of FIELDS) {
    $(f).addEventListener("input", recalc);
    $(f).addEventListener("change", recalc);
}
for (const form of document.forms) form.addEventListener("submit", (e) => e.preventDefault());
$("setmin").addEventListener("click", () => {
    $("loss").value = $("setmin").dataset.value;
    $("lossu").value = ""; // the report's minimum is in dB
    recalc();
});
$("mcrun").addEventListener("click", runMc);
$("mccancel").addEventListener("click", () => long.terminate());
$("sprun").addEventListener("click", runSweep);
for (const b of document.querySelectorAll("[data-download]")) b.addEventListener("click", () => download(b.dataset.download));
window.addEventListener("hashchange", () => {
    writeForm(decodeState(location.hash));
    recalc();
});
recalc();

if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
}
