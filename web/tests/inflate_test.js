'use strict';
// The page's own inflate (web/inflate.js) against node's zlib: every kind of block zlib
// writes, the wasm the page carries, and streams it must refuse.
// node inflate_test.js INFLATE_JS WASM
const assert = require('assert');
const fs = require('fs');
const zlib = require('zlib');

const [inflateJs, wasmPath] = process.argv.slice(2);
const inflateZlib = new Function(fs.readFileSync(inflateJs, 'utf8') + '\nreturn inflateZlib;')();

// Bytes of little regularity, the same on every run.
function noise(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0, x = 12345; i < size; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}
const text = (size) => new TextEncoder().encode('climb, sink, climb. '.repeat(size).slice(0, size));

const sound = [
  ['empty', new Uint8Array(0), {}],
  ['one byte', Uint8Array.of(7), {}],
  ['short text: a fixed block', text(40), {}],
  ['long text: dynamic blocks', text(300000), {level: 9}],
  ['noise: stored blocks', noise(70000), {}],
  ['stored, level 0', text(100000), {level: 0}],
  ['only literals', noise(5000), {strategy: zlib.constants.Z_HUFFMAN_ONLY}],
  ['runs', new Uint8Array(40000).fill(0xaa), {strategy: zlib.constants.Z_RLE}],
  ['fixed codes only', text(20000), {strategy: zlib.constants.Z_FIXED}],
  ['the page\'s wasm', new Uint8Array(fs.readFileSync(wasmPath)), {level: 9}],
];
for (const [name, data, options] of sound) {
  const packed = new Uint8Array(zlib.deflateSync(data, options));
  assert.deepStrictEqual(Buffer.from(inflateZlib(packed)), Buffer.from(data), name);
}

// Writes a stream bit by bit, least significant first; Huffman codes go most significant first.
function stream(write) {
  const bytes = [0x78, 0x9c];
  let bits = 0;
  let count = 0;
  const put = (value, n) => {
    for (let i = 0; i < n; i++) {
      bits |= ((value >> i) & 1) << count++;
      if (count === 8) {
        bytes.push(bits);
        bits = count = 0;
      }
    }
  };
  const huffman = (value, n) => {
    for (let i = n - 1; i >= 0; i--) put((value >> i) & 1, 1);
  };
  write(put, huffman);
  if (count) bytes.push(bits);
  return Uint8Array.from([...bytes, 0, 0, 0, 1]);
}
const good = new Uint8Array(zlib.deflateSync(text(1000)));
const withByte = (at, value) => Uint8Array.from(good, (b, i) => (i === at ? value : b));
const refused = [
  ['not zlib: gzip', new Uint8Array(zlib.gzipSync(text(10))), /not a zlib stream/],
  ['a header whose check fails', withByte(1, good[1] ^ 1), /not a zlib stream/],
  ['a preset dictionary', Uint8Array.of(0x78, 0xbb, 0, 0, 0, 0, 0, 0), /not a zlib stream/],
  ['cut short', good.subarray(0, good.length - 9), /ends early/],
  ['no trailer', good.subarray(0, good.length - 4), /ends early/],
  ['another checksum', withByte(good.length - 1, good[good.length - 1] ^ 1), /checksum differs/],
  ['block type 3', stream((put) => put(0b111, 3)), /bad block type/],
  ['a stored block\'s length not matched', Uint8Array.of(0x78, 0x9c, 1, 5, 0, 5, 0), /bad stored/],
  // A match of three bytes one back, before any byte came out.
  ['a distance before the start', stream((put, huffman) => {
    put(1, 1);
    put(1, 2);
    huffman(0b0000001, 7);
    huffman(0, 5);
  }), /before the start/],
  ['length code 286', stream((put, huffman) => {
    put(1, 1);
    put(1, 2);
    huffman(0b11000110, 8);
  }), /bad length/],
];
for (const [name, data, why] of refused) {
  assert.throws(() => inflateZlib(data), why, name);
}
console.log('inflate: %d streams as zlib made them, %d refused', sound.length, refused.length);
