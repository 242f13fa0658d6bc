'use strict';
// The one-file page's wasm, held in it as base64 of its zlib stream (a browser fetches nothing
// beside a page opened from disk). It is started from the head, so that it is unpacked and
// compiled, on the browser's own threads where it can, while the rest of the page is parsed;
// the module is handed the compiled wasm. A promise of it, rejected if it cannot be had.
const permatoolWasm = typeof WebAssembly !== 'object' ? null : (() => {
  try {
    const text = '@WASM@';
    let packed;
    if (typeof Uint8Array.fromBase64 === 'function') {
      packed = Uint8Array.fromBase64(text);
    } else {
      const bytes = atob(text);
      packed = new Uint8Array(bytes.length);
      for (let i = 0; i < bytes.length; i++) packed[i] = bytes.charCodeAt(i);
    }
    if (typeof DecompressionStream !== 'function') return WebAssembly.compile(inflateZlib(packed));
    // Only where the line above found it; the others take inflateZlib.
    // eslint-disable-next-line compat/compat
    const wasm = new Response(packed).body.pipeThrough(new DecompressionStream('deflate'));
    return WebAssembly.compileStreaming(
      new Response(wasm, {headers: {'Content-Type': 'application/wasm'}}));
  } catch (e) {
    return Promise.reject(e);
  }
})();
