// What the page's tests and benchmarks share: a static server of the page's folder on
// 127.0.0.1, headless Chromium through playwright-core, and the native program.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { execFileSync, spawnSync } from "node:child_process";
import { join, extname, normalize } from "node:path";
import { chromium } from "playwright-core";

const TYPES = {
    ".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
    ".mjs": "text/javascript", ".wasm": "application/wasm", ".svg": "image/svg+xml",
};

// Serves `dir` on a free port of 127.0.0.1; resolves to { url, close }.
export function serve(dir) {
    const server = createServer(async (req, res) => {
        const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
        const file = join(dir, path.endsWith("/") ? path + "index.html" : path);
        try {
            const body = await readFile(file);
            res.writeHead(200, { "content-type": TYPES[extname(file)] || "application/octet-stream", "cache-control": "no-cache" });
            res.end(body);
        } catch {
            res.writeHead(404).end();
        }
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    })));
}

// Debian's chromium from PATH, headless.
export function launch() {
    const executablePath = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    return chromium.launch({ executablePath, args, headless: true });
}

export const pageDir = process.env.VELT_PAGE_DIR;
export const nativeVelt = process.env.VELT_NATIVE_VELT;

// One run of the native program in folder `cwd`: { status, stdout, stderr } (stdout as bytes).
export function native(args, cwd) {
    const r = spawnSync(nativeVelt, args, { cwd, maxBuffer: 1 << 28 });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString() };
}

// Sets the page's form: text fields are filled, selects chosen, checkboxes set.
export async function setForm(page, values) {
    for (const [id, v] of Object.entries(values)) {
        const loc = page.locator("#" + id);
        const tag = await loc.evaluate((e) => (e.type === "checkbox" ? "checkbox" : e.tagName));
        if (tag === "checkbox") await loc.setChecked(v);
        else if (tag === "SELECT") await loc.selectOption(v);
        else await loc.fill(v);
    }
}

// Waits until the page shows the result of the form as it is now and runs nothing.
export async function settled(page) {
    await page.waitForFunction(() => document.body.dataset.busy === "0" && document.body.dataset.shown === document.body.dataset.wanted);
}
