// The page offline: every file of the page is kept in a cache when the service worker is
// installed; a request goes to the network first and is answered from the cache when the
// network is not there.
const CACHE = "velt-page-1";
const FILES = ["./", "index.html", "page.css", "page.js", "page-worker.mjs", "velt-worker.mjs", "velt-wasi.mjs", "velt.wasm"];

self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        caches.keys()
            .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
            .then(() => self.clients.claim()),
    );
});

self.addEventListener("fetch", (event) => {
    if (event.request.method !== "GET") return;
    event.respondWith(
        fetch(event.request)
            .then((response) => {
                if (response.ok) {
                    const copy = response.clone();
                    caches.open(CACHE).then((cache) => cache.put(event.request, copy));
                }
                return response;
            })
            .catch(() => caches.match(event.request, { ignoreSearch: true })),
    );
});
