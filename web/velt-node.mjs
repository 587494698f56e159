// Velt's WebAssembly module in node, through the shim (velt-wasi.mjs):
//
//   node velt-node.mjs velt.wasm WORD...    one run: its standard output, standard error and exit
//                                           status, and the files it wrote put in the current
//                                           folder (it sees an empty folder of its own)
//   node velt-node.mjs --batch velt.wasm    runs read from standard input, one JSON object a
//                                           line: {"args": [WORD...], "dirs": [FOLDER...],
//                                           "files": {NAME: base64}} (files it finds); for
//                                           each one line {"status", "stdout", "stderr",
//                                           "files": {NAME: ...}} with the bytes in base64;
//                                           a run that traps answers status -1
//
// The module is compiled once; every run has a fresh instance and a fresh folder.
import { readFileSync, writeFileSync, writeSync } from "node:fs";
import { createInterface } from "node:readline";
import { runVelt } from "./velt-wasi.mjs";

const b64 = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("base64");

async function main(argv) {
    const batch = argv[0] === "--batch";
    if (batch) argv = argv.slice(1);
    if (argv.length < 1) {
        process.stderr.write("usage: node velt-node.mjs [--batch] velt.wasm [WORD...]\n");
        return 2;
    }
    const module = await WebAssembly.compile(readFileSync(argv[0]));
    if (!batch) {
        const run = await runVelt(module, argv.slice(1));
        for (const [name, data] of run.files) writeFileSync(name, data);
        writeSync(1, run.stdout);
        writeSync(2, run.stderr);
        return run.status;
    }
    for await (const line of createInterface({ input: process.stdin, crlfDelay: Infinity })) {
        if (!line.trim()) continue;
        const job = JSON.parse(line);
        let answer;
        try {
            const given = {};
            for (const [name, data] of Object.entries(job.files || {})) given[name] = new Uint8Array(Buffer.from(data, "base64"));
            const run = await runVelt(module, job.args, { dirs: job.dirs || [], files: given });
            const files = {};
            for (const [name, data] of run.files) files[name] = b64(data);
            answer = { status: run.status, stdout: b64(run.stdout), stderr: b64(run.stderr), files };
        } catch (error) {
            // A trap of the module (an access out of bounds, say) is that run's answer, status
            // -1 and the trap as its standard error, so that the runs after it still run.
            const text = new TextEncoder().encode(`trap: ${error}\n`);
            answer = { status: -1, stdout: "", stderr: b64(text), files: {} };
        }
        writeSync(1, JSON.stringify(answer) + "\n");
    }
    return 0;
}

process.exitCode = await main(process.argv.slice(2));
