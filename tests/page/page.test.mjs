// The page in headless Chromium, checked against the native program (VELT_NATIVE_VELT) for the
// same inputs: the page's values, files and messages must be the command line's.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve, launch, native, setForm, settled, pageDir } from "./browser.mjs";

let server;
let browser;
let scratch;

before(async () => {
    server = await serve(pageDir);
    browser = await launch();
    scratch = mkdtempSync(join(tmpdir(), "velt-page-"));
});
after(async () => {
    await browser?.close();
    await server?.close();
    rmSync(scratch, { recursive: true, force: true });
});

async function open(context, hash = "") {
    const page = await (context || (await browser.newContext())).newPage();
    // Only a guard against a hang: no check here depends on a time.
    page.setDefaultTimeout(120000);
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(server.url + hash);
    await settled(page);
    return { page, errors };
}

// The values of the text report's table of `padName` ("T-pad") in its column `index` (0 exact,
// 1 nearest, 2 chosen), by arm: what C's printf made of them.
function reportValues(text, padName, index) {
    const lines = text.split("\n");
    const start = lines.findIndex((l) => l.startsWith(padName + ":"));
    assert.ok(start >= 0, `no ${padName} in the report`);
    const head = lines.findIndex((l, i) => i > start && /^\s+exact/.test(l));
    const values = {};
    for (let i = head + 1; i < lines.length && lines[i].startsWith("  R"); ++i) {
        const m = /^ {2}(R\d) \[ohm\]\s+(.*)$/.exec(lines[i]);
        if (m) values[m[1]] = m[2].trim().split(/\s+/)[index];
    }
    return values;
}

// The values the page's schematic of pad `type` shows, by arm name ("R1": "18.078").
async function schematicValues(page, type) {
    return page.locator(`section.pad[data-type="${type}"] svg.schematic`).evaluate((svg) => {
        const out = {};
        for (const name of svg.querySelectorAll("text.name")) {
            const value = name.nextElementSibling.textContent.replace(/ Ω$/, "");
            if (name.textContent in out) {
                if (out[name.textContent] !== value) throw new Error("two values for " + name.textContent);
            } else {
                out[name.textContent] = value;
            }
        }
        return out;
    });
}

test("typing the loss recalculates, and every pad type's schematic shows the report's values", async () => {
    const { page, errors } = await open();
    const cases = [
        { form: { z1: "50", z2: "75", type: "t", series: "", view: "exact" }, loss: "12", args: ["50", "75", "12", "--type", "t"], pad: ["t", "T-pad"], col: 0 },
        { form: { z1: "50", z2: "75", type: "pi", series: "E24", view: "chosen" }, loss: "6,5", args: ["50", "75", "6.5", "--type", "pi", "--series", "E24"], pad: ["pi", "Pi-pad"], col: 2 },
        { form: { z1: "50", z2: "50", type: "bt", series: "E12", view: "nearest" }, loss: "20", args: ["50", "50", "20", "--type", "bt", "--series", "E12"], pad: ["bt", "Bridged-T pad"], col: 1 },
        { form: { z1: "600", z2: "600", type: "h", series: "E96", view: "chosen" }, loss: "3", args: ["600", "600", "3", "--type", "h", "--series", "E96"], pad: ["h", "H-pad"], col: 2 },
        { form: { z1: "0,15", z1u: "k", z2: "75", type: "o", series: "", view: "exact" }, loss: "30", args: ["150", "75", "30", "--type", "o"], pad: ["o", "O-pad"], col: 0 },
        { form: { z1: "50", z2: "75", type: "l", series: "E24", view: "nearest" }, loss: "", args: ["50", "75", "--type", "l", "--series", "E24"], pad: ["l", "L-pad"], col: 1 },
        { form: { z1: "50", z2: "50", type: "l", series: "", view: "exact" }, loss: "10", args: ["50", "50", "10", "--type", "l"], pad: ["l", "L-pad"], col: 0 },
    ];
    for (const c of cases) {
        await setForm(page, { z1u: "", ...c.form, loss: "" });
        // The loss typed key by key: every key is an input event the page answers.
        await page.locator("#loss").pressSequentially(c.loss);
        await settled(page);
        const text = native(["design", ...c.args]).stdout.toString();
        const want = reportValues(text, c.pad[1], c.col);
        assert.deepEqual(await schematicValues(page, c.pad[0]), want, `schematic of ${c.args.join(" ")}`);
        // The table's exact column is the report's too.
        const exact = reportValues(text, c.pad[1], 0);
        const cells = await page.locator(`section.pad[data-type="${c.pad[0]}"] table`).first()
            .evaluate((t) => [...t.tBodies[0].rows].map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
        assert.deepEqual(Object.fromEntries(cells), exact);
    }
    // Every pad type at once: as many sections as the report has pads.
    await setForm(page, { z1: "50", z1u: "", z2: "50", loss: "10", type: "all", series: "" });
    await settled(page);
    const report = JSON.parse(native(["design", "50", "50", "10", "--type", "all", "--format", "json"]).stdout);
    assert.deepEqual(await page.locator("section.pad").evaluateAll((s) => s.map((e) => e.dataset.type)), report.pads.map((p) => p.type));
    assert.deepEqual(errors, []);
});

// The rows of a table of the page (`data-table` KIND) of pad TYPE, as text cells.
function pageRows(page, type, kind) {
    return page.locator(`section.pad[data-type="${type}"] table[data-table="${kind}"]`).first()
        .evaluate((t) => [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent)));
}

// The lines of the text report that follow the line starting with `title` (and its header line)
// while they match `pattern`.
function reportLines(text, title, pattern) {
    const lines = text.split("\n");
    const out = [];
    for (let i = lines.findIndex((l) => l.startsWith(title)) + 2; i > 1 && pattern.test(lines[i]); ++i) out.push(lines[i]);
    return out;
}

test("a loss in nepers goes to the command line with its unit, and the minimum loss is set in dB", async () => {
    const { page, errors } = await open();
    await setForm(page, { z1: "50", z1u: "", z2: "75", z2u: "", type: "pi", series: "E24", view: "chosen", lossu: "Np", loss: "1,2" });
    await settled(page);
    assert.equal(await page.locator("#words").textContent(), "velt design 50 75 1.2Np --type pi --series E24");
    const inNepers = native(["design", "50", "75", "1.2Np", "--type", "pi", "--series", "E24"]).stdout.toString();
    const inDecibels = native(["design", "50", "75", "1.2", "--type", "pi", "--series", "E24"]);
    assert.equal(inDecibels.status, 0);
    assert.deepEqual(await schematicValues(page, "pi"), reportValues(inNepers, "Pi-pad", 2));
    assert.notDeepEqual(reportValues(inNepers, "Pi-pad", 2), reportValues(inDecibels.stdout.toString(), "Pi-pad", 2));
    // Below the minimum loss (0.5 Np is 4.3 dB): the button sets the report's minimum, in dB.
    await setForm(page, { series: "", loss: "0,5" });
    await settled(page);
    const report = JSON.parse(native(["design", "50", "75", "0.5Np", "--type", "pi", "--format", "json"]).stdout);
    assert.ok(report.warning);
    assert.equal(await page.locator("#warning").textContent(), report.warning);
    await page.click("#setmin");
    await settled(page);
    assert.equal(await page.locator("#lossu").inputValue(), "");
    assert.equal(Number(await page.locator("#loss").inputValue()), report.min_loss_db);
    assert.equal(await page.locator("#warning").textContent(), "");
    // With a space before a unit the command line refuses it, in nepers as in dB.
    await setForm(page, { lossu: "Np", loss: "1.2 Np" });
    await settled(page);
    const refused = native(["design", "50", "75", "1.2 NpNp", "--type", "pi"]);
    assert.equal(refused.status, 2);
    const message = await page.locator("#message").textContent();
    assert.ok(message.includes("'1.2 NpNp' is not a decimal number") && refused.stderr.includes(message), message);
    assert.equal(await page.locator("#loss").getAttribute("aria-invalid"), "true");
    assert.deepEqual(errors, []);
});

test("the tolerance corners and the fault cases' ratings are the report's", async () => {
    const { page } = await open();
    await setForm(page, { z1: "50", z2: "75", loss: "10", type: "t", series: "", power: "1", poweru: "W", faults: "open,short", tol: "1" });
    await settled(page);
    const text = native(["design", "50", "75", "10", "--type", "t", "--power", "1W", "--faults", "open,short", "--tolerance", "1"]).stdout.toString();
    const corners = reportLines(text, "Tolerance corners", /^ {2}\S.*\] /).map((l) => /^ {2}(.*\])\s+(\S+)\s+(\S+)\s+(\S+)$/.exec(l).slice(1));
    assert.equal(corners.length, 6);
    assert.deepEqual(await pageRows(page, "t", "tolerance"), corners);
    const worst = reportLines(text, "Worst case per part", /^ {2}R\d/);
    const ratings = reportLines(text, "Ratings", /^ {2}R\d/);
    const want = worst.map((l, i) => {
        const [part, power, kase, voltage, current] = l.trim().split(/\s+/);
        const [, min, rating, unit] = ratings[i].trim().split(/\s+/);
        return [part, power, kase, voltage, current, min, `${rating} ${unit}`];
    });
    assert.equal(want.length, 3);
    assert.deepEqual(await pageRows(page, "t", "faults"), want);
});

test("every download equals the native program's file for the same inputs", async () => {
    const context = await browser.newContext({ acceptDownloads: true });
    const { page } = await open(context);
    const cases = [
        { form: { z1: "50", z2: "75", loss: "10", type: "both", series: "E24", optimize: "match", power: "30", poweru: "dBm", faults: "open,short" },
            button: "json", name: "velt.json",
            args: ["design", "50", "75", "10", "--series", "E24", "--optimize", "match", "--power", "30dBm", "--faults", "open,short", "--format", "json"] },
        { form: { z1: "0,6", z1u: "k", z2: "600", loss: "6,02", type: "all", series: "E12", combine: true, power: "250", poweru: "mW", faults: "" }, button: "csv", name: "velt.csv",
            args: ["design", "0.6k", "600", "6.02", "--type", "all", "--series", "E12", "--optimize", "match", "--combine", "2", "--power", "250mW", "--format", "csv"] },
        { form: { z1: "50", z1u: "", z2: "75", loss: "10", type: "both", series: "E24", optimize: "balanced", combine: false, power: "", faults: "", tol: "1" }, button: "spice", name: "velt.cir",
            args: ["design", "50", "75", "10", "--series", "E24", "--tolerance", "1", "--spice"], spice: true },
        { form: { type: "t", tol: "", freq: "1MHz:3GHz:61", parasitics: "chip0603", log: true }, button: "touchstone", name: "velt.s2p",
            args: ["design", "50", "75", "10", "--type", "t", "--series", "E24", "--sparams", "--freq", "1MHz:3GHz:61", "--parasitics", "chip0603", "--log", "--touchstone", "velt.s2p"], file: "velt.s2p" },
    ];
    for (const c of cases) {
        await setForm(page, c.form);
        await settled(page);
        const [download] = await Promise.all([page.waitForEvent("download"), page.click(`[data-download="${c.button}"]`)])
            .catch(async (e) => assert.fail(`${c.name}: ${await page.locator("#message").textContent()} ${e.message}`));
        assert.equal(download.suggestedFilename(), c.name);
        const got = readFileSync(await download.path());
        const dir = mkdtempSync(join(scratch, "run-"));
        const run = native(c.args, dir);
        assert.equal(run.status, 0, run.stderr);
        let want = c.file ? readFileSync(join(dir, c.file)) : run.stdout;
        // The SPICE cards are the end of the text report, from the first card's comment line.
        if (c.spice) want = want.subarray(want.indexOf("\n* ") + 1);
        assert.ok(want.length > 0);
        assert.ok(got.equals(want), `${c.name} differs from velt ${c.args.join(" ")}`);
    }
    await context.close();
});

test("the permalink restores every input, and a plain reload the last inputs", async () => {
    const context = await browser.newContext();
    const { page } = await open(context);
    const state = { z1: "1,2", z1u: "k", z2: "300", z2u: "", loss: "14,5", lossu: "Np", type: "pi", series: "E48", optimize: "loss", combine: true, view: "nearest",
        power: "2", poweru: "W", faults: "open", tol: "2", mc: "5000", seed: "7", dist: "normal", specloss: "0.3", specrl: "25",
        freq: "10MHz:1GHz:11", parasitics: "axial", log: true };
    await setForm(page, state);
    await settled(page);
    const read = (p) => p.evaluate((ids) => Object.fromEntries(ids.map((id) => {
        const e = document.getElementById(id);
        return [id, e.type === "checkbox" ? e.checked : e.value];
    })), Object.keys(state));
    const link = await page.locator("#permalink").getAttribute("href");
    const words = await page.locator("#words").textContent();
    // In a fresh browser, with nothing remembered.
    const other = await browser.newContext();
    const { page: restored } = await open(other, link);
    assert.deepEqual(await read(restored), state);
    assert.equal(await restored.locator("#words").textContent(), words);
    await other.close();
    // The bare address in the first browser: the inputs it remembered.
    const { page: again } = await open(context);
    assert.deepEqual(await read(again), state);
    await context.close();
});

test("bad input shows the command line's message in place, and the minimum loss button sets it", async () => {
    const { page, errors } = await open();
    const cases = [
        { form: { z1: "50", z2: "75", loss: "10 dB" }, args: ["50", "75", "10 dB"], field: "loss" },
        { form: { z1: "0", z2: "75", loss: "10" }, args: ["0", "75", "10"], field: "z1" },
        { form: { z1: "50", z2: "-5", loss: "10" }, args: ["50", "-5", "10"], field: "z2" },
    ];
    await setForm(page, { type: "both", series: "" });
    for (const c of cases) {
        await setForm(page, c.form);
        await settled(page);
        const run = native(["design", ...c.args]);
        assert.equal(run.status, 2);
        const message = await page.locator("#message").textContent();
        assert.ok(message.length > 10 && run.stderr.includes(message), `'${message}' is not in '${run.stderr}'`);
        assert.equal(await page.locator("#" + c.field).getAttribute("aria-invalid"), "true");
        // The last good results stay, never a blank page.
        assert.ok((await page.locator("section.pad").count()) > 0);
    }
    // Below the minimum loss the report's warning is shown, and the button gives the minimum.
    await setForm(page, { z1: "50", z2: "75", loss: "2" });
    await settled(page);
    const report = JSON.parse(native(["design", "50", "75", "2", "--format", "json"]).stdout);
    assert.ok(report.warning);
    assert.equal(await page.locator("#warning").textContent(), report.warning);
    assert.equal(await page.locator("#message").textContent(), "");
    await page.click("#setmin");
    await settled(page);
    const loss = await page.locator("#loss").inputValue();
    assert.equal(Number(loss), report.min_loss_db);
    const atMin = JSON.parse(native(["design", "50", "75", loss, "--format", "json"]).stdout);
    assert.equal(atMin.warning, null);
    assert.equal(await page.locator("#warning").textContent(), "");
    assert.deepEqual(errors, []);
    // Opened as a file, where the browser refuses its script, the page still says what to do.
    const fileContext = await browser.newContext();
    const file = await fileContext.newPage();
    await file.goto("file://" + join(pageDir, "index.html"));
    await file.waitForFunction(() => getComputedStyle(document.getElementById("message")).opacity === "1");
    assert.match(await file.locator("#message").textContent(), /serve this folder over HTTP/);
    await fileContext.close();
});

test("a million-sample Monte Carlo run leaves typing answered, and it can be cancelled", async () => {
    const { page } = await open();
    await setForm(page, { z1: "50", z2: "75", loss: "10", type: "t", series: "E24", view: "chosen", mc: "1000000", tol: "" });
    await settled(page);
    await page.click("#mcrun");
    assert.match(await page.locator("#mcstatus").textContent(), /running/);
    await page.locator("#loss").fill("11");
    await settled(page);
    const text = native(["design", "50", "75", "11", "--type", "t", "--series", "E24"]).stdout.toString();
    assert.deepEqual(await schematicValues(page, "t"), reportValues(text, "T-pad", 2));
    // The run has not ended: it is cancelled, and the page goes on computing.
    assert.equal(await page.locator("#mccancel").isEnabled(), true);
    await page.click("#mccancel");
    await page.waitForFunction(() => document.getElementById("mcstatus").textContent === "cancelled");
    assert.equal(await page.locator("#mcout").innerHTML(), "");
    // A short run after it: its yield is the native program's.
    await setForm(page, { mc: "2000" });
    await settled(page);
    await page.click("#mcrun");
    await page.waitForFunction(() => /^done/.test(document.getElementById("mcstatus").textContent));
    const run = native(["design", "50", "75", "11", "--type", "t", "--series", "E24", "--mc", "2000", "--seed", "1", "--spec-loss", "0.5",
        "--spec-rl", "20", "--analyse", "chosen", "--format", "json"]);
    const mc = JSON.parse(run.stdout).pads[0].columns.find((c) => c.monte_carlo).monte_carlo;
    assert.deepEqual(JSON.parse(await page.locator("#yield").getAttribute("data-yield")), mc.yield);
    assert.match(await page.locator("#yield").textContent(), new RegExp(`^Yield: ${mc.yield.passed} of 2000 samples`));
    assert.deepEqual(await page.locator("#mcout svg > text:first-of-type").allTextContents(),
        ["insertion loss", "return loss at port 1", "return loss at port 2"].map((t) => `${t}: 2000 samples`));
});

test("the Monte Carlo bar shows the samples drawn as the command line's --progress counts them", async () => {
    const { page, errors } = await open();
    await setForm(page, { z1: "50", z2: "75", loss: "10", type: "t", series: "", tol: "1", mc: "300000", seed: "7", dist: "uniform",
        specloss: "0.5", specrl: "" });
    await settled(page);
    // What the bar and the status show at every value the bar is given (each progress message is
    // a task of its own, and the observer runs right after it).
    await page.evaluate(() => {
        const bar = document.getElementById("mcprogress");
        window.barSeen = [];
        new MutationObserver(() => window.barSeen.push({
            value: bar.getAttribute("value"), max: bar.max, hidden: bar.hidden,
            status: document.getElementById("mcstatus").textContent, text: bar.getAttribute("aria-valuetext"),
        })).observe(bar, { attributes: true, attributeFilter: ["value"] });
    });
    await page.click("#mcrun");
    await page.waitForFunction(() => /^done/.test(document.getElementById("mcstatus").textContent));
    const seen = (await page.evaluate(() => window.barSeen)).filter((s) => s.value !== null);
    const run = native(["design", "50", "75", "10", "--type", "t", "--tolerance", "1", "--mc", "300000", "--seed", "7",
        "--spec-loss", "0.5", "--analyse", "exact", "--progress", "--format", "json"]);
    assert.equal(run.status, 0);
    const drawn = run.stderr.trim().split("\n").map((l) => Number(/^progress (\d+)\/300000$/.exec(l)[1]));
    assert.ok(drawn.length > 50);
    assert.deepEqual(seen.map((s) => Number(s.value)), drawn);
    for (const s of seen) {
        const pct = Math.floor((100 * Number(s.value)) / 300000);
        assert.equal(s.max, 300000);
        assert.equal(s.hidden, false);
        assert.equal(s.text, `${pct} %`);
        assert.match(s.status, new RegExp(`^running ${pct} % \\(${s.value} of 300000 samples\\), \\d+\\.\\d s$`));
    }
    // The progress lines are no part of what the page shows of the run.
    const mc = JSON.parse(run.stdout).pads[0].columns.find((c) => c.monte_carlo).monte_carlo;
    assert.equal(await page.locator("#mcstatus").textContent(), `done, ${mc.samples} samples`);
    assert.equal(await page.locator("#mcprogress").isHidden(), true);
    assert.deepEqual(errors, []);
});

test("every parasitic preset's |S21| and |S11| of the chosen set are drawn over each other, each the command line's", async () => {
    const { page, errors } = await open();
    const presets = ["none", "chip0402", "chip0603", "chip1206", "axial"];
    await setForm(page, { z1: "50", z1u: "", z2: "75", z2u: "", loss: "10", lossu: "", type: "both", series: "E24", view: "chosen",
        tol: "", power: "", faults: "", freq: "1MHz:3GHz:31", parasitics: "chip0603", log: false, overlay: true });
    await settled(page);
    await page.click("#sprun");
    await page.waitForSelector("#spout svg");
    // The curves as drawn, read back into Hz and dB through the axis labels.
    const drawn = await page.locator("#spout svg").evaluate((svg) => {
        const labels = [...svg.querySelectorAll("text")].filter((t) => / dB$/.test(t.textContent))
            .map((t) => [Number(t.textContent.replace(" dB", "")), Number(t.getAttribute("y")) - 4]);
        const curves = [...svg.querySelectorAll("polyline")].map((p) => ({
            name: p.dataset.curve, color: p.getAttribute("stroke"), dash: p.getAttribute("stroke-dasharray"),
            pts: p.getAttribute("points").split(" ").map((xy) => xy.split(",").map(Number)),
        }));
        const legend = [...svg.querySelectorAll("text.legend")].map((t) => ({
            name: t.textContent,
            swatches: [...svg.querySelectorAll("line")].filter((l) => Math.abs(Number(l.getAttribute("y1")) + 4 - Number(t.getAttribute("y"))) < 0.01)
                .map((l) => [l.getAttribute("stroke"), l.getAttribute("stroke-dasharray")]),
        }));
        return { labels, curves, legend };
    });
    const [[v0, y0], [v1, y1]] = [drawn.labels[0], drawn.labels[drawn.labels.length - 1]];
    const dB = (y) => v0 + ((y - y0) * (v1 - v0)) / (y1 - y0);
    assert.deepEqual(drawn.curves.map((c) => c.name), presets.flatMap((p) => [`|S21| ${p}`, `|S11| ${p}`]));
    assert.deepEqual(drawn.legend.map((l) => l.name), presets);
    const colors = new Set();
    for (const preset of presets) {
        const args = ["design", "50", "75", "10", "--type", "t", "--series", "E24", "--sparams", "--freq", "1MHz:3GHz:31", "--format", "json"];
        if (preset !== "none") args.push("--parasitics", preset);
        const sweep = JSON.parse(native(args).stdout).sweeps;
        assert.equal(sweep.length, 1);
        assert.equal(sweep[0].column, "chosen");
        const s21 = drawn.curves.find((c) => c.name === `|S21| ${preset}`);
        const s11 = drawn.curves.find((c) => c.name === `|S11| ${preset}`);
        for (const [curve, key] of [[s21, "s21_db"], [s11, "s11_db"]]) {
            assert.equal(curve.pts.length, sweep[0].points.length);
            curve.pts.forEach(([, y], i) => assert.ok(Math.abs(dB(y) - sweep[0].points[i][key]) < 0.05,
                `${curve.name} at ${sweep[0].points[i].freq_hz} Hz: ${dB(y)} dB drawn, ${sweep[0].points[i][key]} dB`));
        }
        // One colour a preset, |S11| dashed, and the legend's swatches in that colour.
        assert.equal(s11.color, s21.color);
        assert.equal(s21.dash, null);
        assert.ok(s11.dash);
        colors.add(s21.color);
        assert.deepEqual(drawn.legend.find((l) => l.name === preset).swatches, [[s21.color, null], [s21.color, s11.dash]]);
    }
    assert.equal(colors.size, presets.length);
    assert.deepEqual(errors, []);
});

test("with the network cut, a reload still computes", async () => {
    const context = await browser.newContext();
    const { page } = await open(context);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    await page.reload();
    await setForm(page, { loss: "13" });
    await settled(page);
    assert.equal(await page.locator("#message").textContent(), "");
    const text = native(["design", "50", "75", "13"]).stdout.toString();
    assert.deepEqual(await schematicValues(page, "t"), reportValues(text, "T-pad", 0));
    await context.close();
});

test("the keyboard alone reaches every labelled control and changes the loss", async () => {
    // A fresh browser: the default inputs, and the focus at the start of the page.
    const { page } = await open();
    const order = [];
    for (let i = 0; i < 40; ++i) {
        await page.keyboard.press("Tab");
        const info = await page.evaluate(() => {
            const e = document.activeElement;
            const label = e.labels && e.labels.length ? e.labels[0].textContent : e.getAttribute("aria-label") || e.textContent;
            return { id: e.id || e.dataset.download || e.tagName, label: (label || "").trim() };
        });
        assert.ok(info.label, `control ${info.id} has no label`);
        order.push(info.id);
    }
    assert.deepEqual(order.slice(0, 8), ["z1", "z1u", "z2", "z2u", "loss", "lossu", "setmin", "type"]);
    for (const id of ["series", "optimize", "view", "power", "mcrun", "freq", "sprun", "permalink", "json", "touchstone"]) {
        assert.ok(order.includes(id), `${id} is not reached by Tab`);
    }
    // Back to the loss with Shift+Tab from the pad type, and a new loss typed.
    await page.focus("#type");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "loss");
    await page.keyboard.press("Control+A");
    await page.keyboard.type("20");
    await settled(page);
    const text = native(["design", "50", "75", "20"]).stdout.toString();
    assert.deepEqual(await schematicValues(page, "pi"), reportValues(text, "Pi-pad", 0));
    assert.equal(await page.locator("#words").textContent(), "velt design 50 75 20");
});
