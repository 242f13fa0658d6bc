cmake_minimum_required(VERSION 3.25)
# Writes OUTPUT, the hosted page's service worker, from WORKER: the page's files (FILES, in
# DIR) that it keeps, and a version made from their bytes, so any change to one of them is
# a new worker that the browser installs in place of the old.
set(hashes "")
set(names "")
foreach(name IN LISTS FILES)
    file(SHA256 ${DIR}/${name} hash)
    string(APPEND hashes "${name} ${hash}\n")
    list(APPEND names "\"${name}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
list(JOIN names ", " names)
file(READ ${WORKER} worker)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
string(REPLACE "'@FILES@'" "${names}" worker "${worker}")
file(WRITE ${OUTPUT} "${worker}")
