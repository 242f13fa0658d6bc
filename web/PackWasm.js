'use strict';
// Writes the wasm file argv[2] into argv[3] as base64 of its zlib stream, for the one-file
// page: it gzips to about the size of the gzipped wasm, needs no escape inside a script, and
// the browser turns it back into bytes in its own code (see wasm_inline.js).
const fs = require('fs');
const zlib = require('zlib');

const [input, output] = process.argv.slice(2);
const packed = zlib.deflateSync(fs.readFileSync(input), {level: zlib.constants.Z_BEST_COMPRESSION});
fs.writeFileSync(output, packed.toString('base64'), 'ascii');
