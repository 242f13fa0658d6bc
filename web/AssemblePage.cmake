cmake_minimum_required(VERSION 3.25)
# Writes OUTPUT from page.html, its style and script, and the module: inline from MODULE_JS
# with its wasm packed in WASM_TEXT (the page that opens from disk), or loaded from MODULE_SRC
# beside it (the hosted page, which also names its manifest and starts its service worker,
# to be kept for offline use).
# The page's policy lets it load nothing but its own files.
file(READ ${SOURCE_DIR}/page.html page)
file(READ ${SOURCE_DIR}/page.css style)
file(READ ${SOURCE_DIR}/page.js script)
if(DEFINED MODULE_JS)
    file(READ ${MODULE_JS} module)
    # A script element ends at the first "</script" in it, wherever that is.
    string(REPLACE "</script" "<\\/script" module "${module}")
    # The wasm starts from the head (wasm_inline.js), with the inflate it falls back on.
    file(READ ${WASM_TEXT} wasm)
    file(READ ${SOURCE_DIR}/inflate.js inflate)
    file(READ ${SOURCE_DIR}/wasm_inline.js start)
    string(REPLACE "@WASM@" "${wasm}" start "${start}")
    set(head "<script>\n${inflate}${start}</script>")
    set(module "<script>\n${module}
{
  const made = createPermatool;
  createPermatool = (settings) => new Promise((resolve, reject) => {
    made(Object.assign({instantiateWasm(imports, done) {
      permatoolWasm.then((wasm) => WebAssembly.instantiate(wasm, imports)).then(done, reject);
      return {};
    }}, settings)).then(resolve, reject);
  });
}
</script>")
    set(sources "'unsafe-inline'")
    set(connect "'none'")
    set(images "data:")
    set(kept "")
else()
    set(module "<script src=\"${MODULE_SRC}\"></script>
<script>if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');</script>")
    set(sources "'self' 'unsafe-inline'")
    set(connect "'self'")
    set(head "<link rel=\"manifest\" href=\"manifest.webmanifest\">
<link rel=\"icon\" href=\"icon-192.png\" type=\"image/png\">
<link rel=\"apple-touch-icon\" href=\"icon-192.png\">
<meta name=\"theme-color\" content=\"#0b3d66\">")
    set(kept " manifest-src 'self'; worker-src 'self';")
    set(images "'self' data:")
endif()
set(policy "default-src 'none'; script-src ${sources} 'wasm-unsafe-eval'; connect-src ${connect};${kept} style-src 'unsafe-inline'; img-src ${images}; form-action 'none'; base-uri 'none'")
string(REPLACE "@POLICY@" "${policy}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@MODULE@" "${module}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
# Last, so that no placeholder is looked for inside the wasm's text.
string(REPLACE "@HEAD@" "${head}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
