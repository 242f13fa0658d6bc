# Writes OUTPUT from page.html, its style and script, and the module: inline from MODULE_JS
# (the page that opens from disk), or loaded from MODULE_SRC beside it (the hosted page).
# The page's policy lets it load nothing but its own files.
file(READ ${SOURCE_DIR}/page.html page)
file(READ ${SOURCE_DIR}/page.css style)
file(READ ${SOURCE_DIR}/page.js script)
if(DEFINED MODULE_JS)
    file(READ ${MODULE_JS} module)
    # A script element ends at the first "</script" in it, wherever that is.
    string(REPLACE "</script" "<\\/script" module "${module}")
    set(module "<script>\n${module}</script>")
    set(sources "'unsafe-inline'")
    # The module decodes its wasm from a data: URL.
    set(connect "data:")
else()
    set(module "<script src=\"${MODULE_SRC}\"></script>")
    set(sources "'self' 'unsafe-inline'")
    set(connect "'self'")
endif()
set(policy "default-src 'none'; script-src ${sources} 'wasm-unsafe-eval'; connect-src ${connect}; style-src 'unsafe-inline'; img-src data:; form-action 'none'; base-uri 'none'")
string(REPLACE "@POLICY@" "${policy}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@MODULE@" "${module}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
