// The figures of the page in headless Chromium (see README.md, "The page in a browser"), against
// their targets; nothing here checks a time. Each figure is the median of ROUNDS rounds.
//
//   node bench/page.mjs [NATIVE_VELT [PAGE_DIR]]    (VELT_BENCH_PAGE_ROUNDS, default 9)
//
// - first result: from the start of the navigation (performance.timeOrigin) to the first report
//   drawn, in a fresh browser context each round (the module compiled anew), target <= 150 ms;
// - recalculation: `50 75 10 --series E24`, from the input event to the report drawn in the page
//   (the DOM changed, before the paint), target <= 10 ms;
// - a sweep of 6001 points: the page (input of the button to the plot drawn) against the native
//   program writing the same report (--format json), target <= 1.2x;
// - input latency during a Monte Carlo run of a million samples: from the input event to the
//   report drawn while the run goes on, target <= 100 ms.
import { spawnSync } from "node:child_process";
import { resolve } from "node:path";
import { serve, launch, settled, setForm } from "../tests/page/browser.mjs";

const native = resolve(process.argv[2] || "build/default/velt");
const dir = resolve(process.argv[3] || "build/web/page");
const rounds = Number(process.env.VELT_BENCH_PAGE_ROUNDS || 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (name, value, unit, target, ok) =>
    console.log(`${name.padEnd(44)} ${value.toFixed(unit === "x" ? 2 : 1).padStart(8)} ${unit.padEnd(3)} target ${target}: ${ok ? "met" : "NOT met"}`);

// In the page: sets the loss field to `value` as typing would, and resolves with the time from
// the input event to the next report drawn (the page sets data-shown after drawing it).
const typeAndTime = (value) => new Promise((done) => {
    const field = document.getElementById("loss");
    const observer = new MutationObserver(() => {
        if (document.body.dataset.busy === "0" && document.body.dataset.shown === document.body.dataset.wanted) {
            observer.disconnect();
            done(performance.now() - start);
        }
    });
    observer.observe(document.body, { attributes: true });
    field.value = value;
    const event = new Event("input", { bubbles: true });
    const start = performance.now();
    field.dispatchEvent(event);
});

const server = await serve(dir);
const browser = await launch();
try {
    // First result after navigation.
    const first = [];
    for (let i = 0; i < rounds; ++i) {
        const context = await browser.newContext({ serviceWorkers: "block" });
        const page = await context.newPage();
        await page.addInitScript(() => {
            new MutationObserver((_, o) => {
                if (document.body && document.body.dataset.shown !== undefined && !window.firstResult) {
                    window.firstResult = performance.now();
                    o.disconnect();
                }
            }).observe(document, { attributes: true, subtree: true });
        });
        await page.goto(server.url);
        await page.waitForFunction(() => window.firstResult !== undefined);
        first.push(await page.evaluate(() => window.firstResult));
        await context.close();
    }
    line("first result after navigation", median(first), "ms", "<= 150 ms", median(first) <= 150);

    const context = await browser.newContext({ serviceWorkers: "block" });
    const page = await context.newPage();
    await page.goto(server.url);
    await settled(page);
    await setForm(page, { z1: "50", z2: "75", type: "both", series: "E24", loss: "10" });
    await settled(page);
    const recalc = [];
    for (let i = 0; i < rounds * 3; ++i) recalc.push(await page.evaluate(typeAndTime, i % 2 ? "10" : "10.0"));
    line("recalculation of 50 75 10 --series E24", median(recalc), "ms", "<= 10 ms", median(recalc) <= 10);

    // A sweep of 6001 points of the T-pad.
    await setForm(page, { type: "t", freq: "1MHz:6GHz:6001", parasitics: "chip0402" });
    await settled(page);
    const args = ["design", "50", "75", "10", "--type", "t", "--series", "E24", "--sparams", "--freq", "1MHz:6GHz:6001",
        "--parasitics", "chip0402", "--format", "json"];
    const inPage = [];
    const inNative = [];
    for (let i = 0; i < rounds; ++i) {
        const t0 = process.hrtime.bigint();
        const r = spawnSync(native, args, { maxBuffer: 1 << 28 });
        inNative.push(Number(process.hrtime.bigint() - t0) / 1e6);
        if (r.status !== 0) throw new Error(r.stderr.toString());
        inPage.push(await page.evaluate(() => new Promise((done) => {
            const out = document.getElementById("spout");
            const observer = new MutationObserver(() => {
                if (out.querySelector("svg")) {
                    observer.disconnect();
                    done(performance.now() - start);
                }
            });
            observer.observe(out, { childList: true });
            const start = performance.now();
            document.getElementById("sprun").click();
        })));
    }
    const ratio = median(inPage.map((p, i) => p / inNative[i]));
    console.log(`  6001 points: page ${median(inPage).toFixed(1)} ms, native ${median(inNative).toFixed(1)} ms`);
    line("sweep of 6001 points, page / native", ratio, "x", "<= 1.2x", ratio <= 1.2);

    // Typing during a Monte Carlo run of a million samples.
    await setForm(page, { mc: "1000000" });
    await settled(page);
    const during = [];
    for (let i = 0; i < 3; ++i) {
        await page.click("#mcrun");
        for (let k = 0; k < 5; ++k) {
            const ms = await page.evaluate(typeAndTime, k % 2 ? "10" : "10.0");
            if (await page.locator("#mccancel").isEnabled()) during.push(ms);
        }
        if (await page.locator("#mccancel").isEnabled()) await page.click("#mccancel");
    }
    line(`input latency during a long run (${during.length} inputs)`, median(during), "ms", "<= 100 ms", median(during) <= 100);
    await context.close();
} finally {
    await browser.close();
    await server.close();
}
