// Velt's WebAssembly module in a browser's worker (a module worker):
//
//   const worker = new Worker("velt-worker.mjs", { type: "module" });
//   worker.postMessage({ id: 1, args: ["design", "50", "75", "10"] });
//   worker.onmessage = (e) => e.data;   // { id, status, stdout, stderr, files: Map }
//
// stdout and stderr come as text (the command line writes ASCII), the files as bytes. The module
// (velt.wasm beside this file) is fetched and compiled once; every run has a fresh instance and
// a fresh folder, holding the files of the message's `files` (name -> Uint8Array).
import { runVelt } from "./velt-wasi.mjs";

const module = WebAssembly.compileStreaming(fetch(new URL("velt.wasm", import.meta.url)));
const decoder = new TextDecoder();

self.onmessage = async (event) => {
    const { id, args, files } = event.data;
    try {
        const run = await runVelt(await module, args, { files: files || {} });
        const transfer = [...run.files.values()].map((data) => data.buffer);
        self.postMessage(
            { id, status: run.status, stdout: decoder.decode(run.stdout), stderr: decoder.decode(run.stderr), files: run.files },
            transfer,
        );
    } catch (error) {
        self.postMessage({ id, error: String(error) });
    }
};
