// The browser worker (web/velt-worker.mjs) run in node: `self` and `fetch` stand in for the
// worker's, and each run's answer must be what the native program writes, byte for byte.
//
//   node worker_test.mjs NATIVE_VELT BUILD_WEB_DIR
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const [native, web] = process.argv.slice(2).map((p) => resolve(p));
// Skipped (status 77) without the native program, as the byte-equality test is.
if (!existsSync(native)) {
    console.log(`skipped: the native program ${native} is not built (cmake --workflow --preset default)`);
    process.exit(77);
}
const runs = [
    ["design", "50", "75", "10", "--series", "E24", "--type", "t", "--sparams", "--freq", "1M:1G:5",
     "--parasitics", "chip0603", "--touchstone", "t.s2p", "--mc", "50", "--analyse", "chosen", "--mc-dump", "mc.csv"],
    ["minloss", "50", "75", "--format", "json"],
    ["design", "50", "75", "10", "--touchstone", "adir", "--sparams", "--freq", "1M:1G:3"],
    ["design", "50", "0", "10"],
];

const answers = new Map();
globalThis.self = { postMessage: (data) => answers.get(data.id)(data) };
globalThis.fetch = async (url) =>
    new Response(readFileSync(fileURLToPath(url)), { headers: { "Content-Type": "application/wasm" } });
await import(pathToFileURL(join(web, "velt-worker.mjs")).href);

let failed = 0;
for (const [id, args] of runs.entries()) {
    const got = await new Promise((resolve) => {
        answers.set(id, resolve);
        self.onmessage({ data: { id, args, files: {} } });
    });
    const work = mkdtempSync(join(tmpdir(), "velt-worker-"));
    mkdirSync(join(work, "adir"));
    const want = spawnSync(native, args, { cwd: work });
    const wantFiles = readdirSync(work).filter((n) => n !== "adir");
    const same =
        got.error === undefined &&
        got.status === want.status &&
        got.stdout === want.stdout.toString() &&
        got.stderr === want.stderr.toString() &&
        [...got.files.keys()].sort().join() === wantFiles.sort().join() &&
        wantFiles.every((n) => Buffer.from(got.files.get(n)).equals(readFileSync(join(work, n))));
    rmSync(work, { recursive: true });
    if (!same) {
        ++failed;
        console.log(`FAIL velt ${args.join(" ")}: the worker answered`, got, "natively:", {
            status: want.status, stdout: want.stdout.toString(), stderr: want.stderr.toString(), files: wantFiles });
    }
}
console.log(failed ? `FAIL ${failed} of ${runs.length} runs` : `the worker's ${runs.length} runs agree byte for byte`);
process.exitCode = failed ? 1 : 0;
