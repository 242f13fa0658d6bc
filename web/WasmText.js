'use strict';
// Writes the wasm file argv[2] into argv[3] as a JavaScript string literal of one character
// per byte (U+0000 to U+00FF). Inside the one-file page it gzips to about the size of the
// gzipped wasm, where base64 costs over a quarter more. Escaped: what would end the string
// or the script element, and what an HTML parser changes (NUL, CR).
const fs = require('fs');

const [input, output] = process.argv.slice(2);
const bytes = fs.readFileSync(input);
const ESCAPED = {0x0a: '\\n', 0x0d: '\\r', 0x27: "\\'", 0x3c: '\\x3c', 0x5c: '\\\\'};
const isDigit = (b) => b >= 0x30 && b <= 0x39;
const parts = [];
bytes.forEach((b, i) => {
  // "\0" followed by a digit would read as an octal escape.
  if (b === 0) parts.push(isDigit(bytes[i + 1]) ? '\\x00' : '\\0');
  else parts.push(ESCAPED[b] || String.fromCharCode(b));
});
fs.writeFileSync(output, "'" + parts.join('') + "'", 'utf8');
