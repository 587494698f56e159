// Runs Velt's WebAssembly command module (velt.wasm) in node or in a browser's worker: plain
// JavaScript, no other module. One call is one run of the command line in a fresh instance: the
// words go in as its arguments; standard output, standard error, the exit status and the files it
// wrote come back, the files held in memory under their names.
//
//   const module = await WebAssembly.compile(bytes);
//   const run = await runVelt(module, ["design", "50", "75", "10", "--mc-dump", "s.csv"]);
//   run.status; run.stdout; run.stderr; run.files.get("s.csv");   // (Uint8Array)
//
// The module sees one folder, its current folder, which holds the files and folders given in
// options.files (name -> Uint8Array) and options.dirs (names), and what it writes. Only the WASI
// calls the module makes are here; a module that asked for more would fail to instantiate.
// options.onStderr, when given, is called with each piece the module writes to standard error as
// it writes it (a copy), while the run goes on: what --progress reports arrives in time.

const ERRNO = { SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52, NOTDIR: 54 };
const FILETYPE = { CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const FDFLAGS_APPEND = 1;
const PREOPEN_FD = 3;

class Exit {
    constructor(status) {
        this.status = status;
    }
}

// A growing buffer of bytes.
class Bytes {
    constructor(data = new Uint8Array(0)) {
        this.data = new Uint8Array(Math.max(64, data.length));
        this.data.set(data);
        this.size = data.length;
    }
    writeAt(pos, src) {
        const end = pos + src.length;
        if (end > this.data.length) {
            const grown = new Uint8Array(Math.max(end, 2 * this.data.length));
            grown.set(this.data.subarray(0, this.size));
            this.data = grown;
        }
        this.data.set(src, pos);
        this.size = Math.max(this.size, end);
    }
    bytes() {
        return this.data.slice(0, this.size);
    }
}

// A path of the module's folder as a key: its parts without "." and empty ones; null when it
// leaves the folder.
function normalise(path) {
    const parts = [];
    for (const p of path.split("/")) {
        if (p === "" || p === ".") continue;
        if (p === "..") {
            if (parts.length === 0) return null;
            parts.pop();
        } else {
            parts.push(p);
        }
    }
    return parts.join("/");
}

export async function runVelt(module, args, options = {}) {
    const files = new Map(); // name -> Bytes
    for (const [name, data] of Object.entries(options.files || {})) files.set(normalise(name), new Bytes(data));
    const dirs = new Set([""]);
    for (const d of options.dirs || []) dirs.add(normalise(d));
    const argv = ["velt", ...args].map((a) => new TextEncoder().encode(a + "\0"));
    const out = new Bytes();
    const err = new Bytes();
    const open = new Map(); // fd -> { name, pos, append }
    let nextFd = PREOPEN_FD + 1;
    let memory;

    const view = () => new DataView(memory.buffer);
    const u8 = () => new Uint8Array(memory.buffer);
    const text = (ptr, len) => new TextDecoder().decode(u8().subarray(ptr, ptr + len));
    const kind = (name) => (dirs.has(name) ? FILETYPE.DIRECTORY : files.has(name) ? FILETYPE.REGULAR_FILE : 0);
    const parentOf = (name) => (name.includes("/") ? name.slice(0, name.lastIndexOf("/")) : "");
    // Whether the folder that would hold `name` is there: 0, or the error.
    const parentError = (name) => {
        const parent = parentOf(name);
        if (dirs.has(parent)) return ERRNO.SUCCESS;
        const parts = parent.split("/");
        for (let i = 1; i <= parts.length; ++i) {
            const prefix = parts.slice(0, i).join("/");
            if (files.has(prefix)) return ERRNO.NOTDIR;
            if (!dirs.has(prefix)) return ERRNO.NOENT;
        }
        return ERRNO.NOENT;
    };
    // The name of a path under the preopened folder, or an error number.
    const pathName = (fd, ptr, len) => {
        if (fd !== PREOPEN_FD) return ERRNO.BADF;
        const name = normalise(text(ptr, len));
        return name === null ? ERRNO.NOENT : name;
    };

    const wasi = {
        args_sizes_get(countPtr, sizePtr) {
            view().setUint32(countPtr, argv.length, true);
            view().setUint32(sizePtr, argv.reduce((n, a) => n + a.length, 0), true);
            return ERRNO.SUCCESS;
        },
        args_get(argvPtr, bufPtr) {
            for (const [i, a] of argv.entries()) {
                view().setUint32(argvPtr + 4 * i, bufPtr, true);
                u8().set(a, bufPtr);
                bufPtr += a.length;
            }
            return ERRNO.SUCCESS;
        },
        fd_write(fd, iovs, count, writtenPtr) {
            const target = fd === 1 ? out : fd === 2 ? err : open.get(fd);
            if (!target) return ERRNO.BADF;
            let n = 0;
            for (let i = 0; i < count; ++i) {
                const ptr = view().getUint32(iovs + 8 * i, true);
                const len = view().getUint32(iovs + 8 * i + 4, true);
                const piece = u8().subarray(ptr, ptr + len);
                if (target === out || target === err) {
                    target.writeAt(target.size, piece);
                    if (target === err && options.onStderr) options.onStderr(piece.slice());
                } else {
                    const file = files.get(target.name);
                    if (target.append) target.pos = file.size;
                    file.writeAt(target.pos, piece);
                    target.pos += len;
                }
                n += len;
            }
            view().setUint32(writtenPtr, n, true);
            return ERRNO.SUCCESS;
        },
        // Reads of the files given or written (a stock file); standard input is empty.
        fd_read(fd, iovs, count, readPtr) {
            const f = open.get(fd);
            if (!f) {
                if (fd !== 0) return ERRNO.BADF;
                view().setUint32(readPtr, 0, true);
                return ERRNO.SUCCESS;
            }
            const file = files.get(f.name);
            let n = 0;
            for (let i = 0; i < count; ++i) {
                const ptr = view().getUint32(iovs + 8 * i, true);
                const len = view().getUint32(iovs + 8 * i + 4, true);
                const piece = file.data.subarray(Math.min(f.pos, file.size), Math.min(f.pos + len, file.size));
                u8().set(piece, ptr);
                f.pos += piece.length;
                n += piece.length;
                if (piece.length < len) break;
            }
            view().setUint32(readPtr, n, true);
            return ERRNO.SUCCESS;
        },
        fd_seek(fd, offset, whence, resultPtr) {
            const f = open.get(fd);
            if (!f) return fd <= 2 ? 70 /* ESPIPE */ : ERRNO.BADF;
            const base = whence === 0 ? 0 : whence === 1 ? f.pos : files.get(f.name).size;
            const pos = base + Number(offset);
            if (pos < 0) return ERRNO.INVAL;
            f.pos = pos;
            view().setBigUint64(resultPtr, BigInt(pos), true);
            return ERRNO.SUCCESS;
        },
        fd_sync(fd) {
            return open.has(fd) ? ERRNO.SUCCESS : ERRNO.BADF;
        },
        fd_close(fd) {
            if (fd <= 2 || fd === PREOPEN_FD) return ERRNO.SUCCESS;
            return open.delete(fd) ? ERRNO.SUCCESS : ERRNO.BADF;
        },
        fd_fdstat_get(fd, statPtr) {
            let type;
            if (fd <= 2) type = FILETYPE.CHARACTER_DEVICE;
            else if (fd === PREOPEN_FD) type = FILETYPE.DIRECTORY;
            else if (open.has(fd)) type = FILETYPE.REGULAR_FILE;
            else return ERRNO.BADF;
            const v = view();
            v.setUint8(statPtr, type);
            v.setUint16(statPtr + 2, 0, true);
            v.setBigUint64(statPtr + 8, 0xffffffffffffffffn, true);
            v.setBigUint64(statPtr + 16, 0xffffffffffffffffn, true);
            return ERRNO.SUCCESS;
        },
        fd_prestat_get(fd, ptr) {
            if (fd !== PREOPEN_FD) return ERRNO.BADF;
            view().setUint8(ptr, 0);
            view().setUint32(ptr + 4, 1, true);
            return ERRNO.SUCCESS;
        },
        fd_prestat_dir_name(fd, ptr, len) {
            if (fd !== PREOPEN_FD) return ERRNO.BADF;
            u8().set(new TextEncoder().encode(".").subarray(0, len), ptr);
            return ERRNO.SUCCESS;
        },
        path_filestat_get(fd, flags, ptr, len, statPtr) {
            const name = pathName(fd, ptr, len);
            if (typeof name === "number") return name;
            const type = kind(name);
            if (!type) return parentError(name) || ERRNO.NOENT;
            const v = view();
            for (let i = 0; i < 64; i += 8) v.setBigUint64(statPtr + i, 0n, true);
            v.setUint8(statPtr + 16, type);
            v.setBigUint64(statPtr + 24, 1n, true);
            v.setBigUint64(statPtr + 32, BigInt(type === FILETYPE.REGULAR_FILE ? files.get(name).size : 0), true);
            return ERRNO.SUCCESS;
        },
        path_open(fd, dirflags, ptr, len, oflags, rightsBase, rightsInheriting, fdflags, fdPtr) {
            const name = pathName(fd, ptr, len);
            if (typeof name === "number") return name;
            const type = kind(name);
            if (type === FILETYPE.DIRECTORY) return oflags & OFLAGS.CREAT ? ERRNO.ISDIR : ERRNO.NOSYS;
            if (oflags & OFLAGS.DIRECTORY) return type ? ERRNO.NOTDIR : ERRNO.NOENT;
            if (type && oflags & OFLAGS.CREAT && oflags & OFLAGS.EXCL) return ERRNO.EXIST;
            if (!type) {
                if (!(oflags & OFLAGS.CREAT)) return parentError(name) || ERRNO.NOENT;
                const why = parentError(name);
                if (why) return why;
                files.set(name, new Bytes());
            } else if (oflags & OFLAGS.TRUNC) {
                files.set(name, new Bytes());
            }
            const newFd = nextFd++;
            open.set(newFd, { name, pos: 0, append: (fdflags & FDFLAGS_APPEND) !== 0 });
            view().setUint32(fdPtr, newFd, true);
            return ERRNO.SUCCESS;
        },
        path_rename(fd, oldPtr, oldLen, newDirFd, newPtr, newLen) {
            const from = pathName(fd, oldPtr, oldLen);
            if (typeof from === "number") return from;
            const to = pathName(newDirFd, newPtr, newLen);
            if (typeof to === "number") return to;
            if (!files.has(from)) return dirs.has(from) ? ERRNO.NOSYS : ERRNO.NOENT;
            if (dirs.has(to)) return ERRNO.ISDIR;
            const why = parentError(to);
            if (why) return why;
            const data = files.get(from);
            files.delete(from);
            files.set(to, data);
            for (const f of open.values()) if (f.name === from) f.name = to;
            return ERRNO.SUCCESS;
        },
        path_unlink_file(fd, ptr, len) {
            const name = pathName(fd, ptr, len);
            if (typeof name === "number") return name;
            if (dirs.has(name)) return ERRNO.ISDIR;
            return files.delete(name) ? ERRNO.SUCCESS : ERRNO.NOENT;
        },
        // Standard output is never full here, so nothing waits.
        poll_oneoff() {
            return ERRNO.NOSYS;
        },
        proc_exit(status) {
            throw new Exit(status);
        },
    };

    const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi });
    memory = instance.exports.memory;
    let status = 0;
    try {
        instance.exports._start();
    } catch (e) {
        if (!(e instanceof Exit)) throw e;
        status = e.status;
    }
    const written = new Map();
    for (const [name, data] of files) written.set(name, data.bytes());
    return { status, stdout: out.bytes(), stderr: err.bytes(), files: written };
}
