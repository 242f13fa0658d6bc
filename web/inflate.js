'use strict';
// Inflates a zlib stream (a deflate stream in its two-byte header and Adler-32 trailer) into
// a Uint8Array; throws an Error for bytes that are not one. The one-file page carries its wasm
// so, and uses this where the browser has no DecompressionStream (Safari before 16.4).
function inflateZlib(input) {
  const fail = (why) => {
    throw new Error('inflate: ' + why);
  };
  if (input.length < 6 || (input[0] & 0x0f) !== 8 || ((input[0] << 8) | input[1]) % 31 !== 0 ||
      (input[1] & 0x20) !== 0) {
    fail('not a zlib stream');
  }
  let at = 2;
  let bits = 0;  // read from the input, not yet used, least significant first
  let count = 0;
  const take = (n) => {
    while (count < n) {
      if (at >= input.length) fail('the stream ends early');
      bits |= input[at++] << count;
      count += 8;
    }
    const value = bits & ((1 << n) - 1);
    bits >>>= n;
    count -= n;
    return value;
  };
  let out = new Uint8Array(input.length * 4);
  let size = 0;
  const room = (n) => {
    if (size + n <= out.length) return;
    const more = new Uint8Array(Math.max(2 * out.length, size + n));
    more.set(out.subarray(0, size));
    out = more;
  };

  // A canonical Huffman code from its code lengths: codes per length, symbols in code order.
  const code = (lengths) => {
    const counts = new Uint16Array(16);
    lengths.forEach((length) => counts[length]++);
    counts[0] = 0;
    const next = new Uint16Array(16);
    for (let length = 1; length < 15; length++) next[length + 1] = next[length] + counts[length];
    const symbols = new Uint16Array(lengths.length);
    lengths.forEach((length, symbol) => {
      if (length !== 0) symbols[next[length]++] = symbol;
    });
    return {counts, symbols};
  };
  const decode = ({counts, symbols}) => {
    let value = 0;
    let first = 0;  // the first code of this length
    let index = 0;  // of that code's symbol
    for (let length = 1; length < 16; length++) {
      value |= take(1);
      if (value - first < counts[length]) return symbols[index + value - first];
      index += counts[length];
      first = (first + counts[length]) << 1;
      value <<= 1;
    }
    return fail('a code that is not in the table');
  };

  // Lengths 3 to 258 and distances 1 to 32768: a base and the count of extra bits after it.
  const LENGTHS = [];
  for (let i = 0, base = 3; i < 28; i++) {
    const extra = i < 8 ? 0 : (i >> 2) - 1;
    LENGTHS.push([base, extra]);
    base += 1 << extra;
  }
  LENGTHS.push([258, 0]);
  const DISTANCES = [];
  for (let i = 0, base = 1; i < 30; i++) {
    const extra = i < 4 ? 0 : (i >> 1) - 1;
    DISTANCES.push([base, extra]);
    base += 1 << extra;
  }

  const fixed = () => {
    const lengths = new Uint8Array(288);
    lengths.fill(8, 0, 144);
    lengths.fill(9, 144, 256);
    lengths.fill(7, 256, 280);
    lengths.fill(8, 280, 288);
    return [code(lengths), code(new Uint8Array(30).fill(5))];
  };
  const ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  const dynamic = () => {
    const literals = take(5) + 257;
    const distances = take(5) + 1;
    const told = take(4) + 4;
    if (literals > 286 || distances > 30) fail('too many codes');
    const lengthLengths = new Uint8Array(19);
    for (let i = 0; i < told; i++) lengthLengths[ORDER[i]] = take(3);
    const lengthCode = code(lengthLengths);
    const lengths = new Uint8Array(literals + distances);
    for (let i = 0; i < lengths.length;) {
      const symbol = decode(lengthCode);
      if (symbol < 16) {
        lengths[i++] = symbol;
        continue;
      }
      if (symbol === 16 && i === 0) fail('a repeat with nothing before it');
      const repeated = symbol === 16 ? lengths[i - 1] : 0;
      const times = symbol === 16 ? 3 + take(2) : symbol === 17 ? 3 + take(3) : 11 + take(7);
      if (i + times > lengths.length) fail('code lengths past their count');
      lengths.fill(repeated, i, i + times);
      i += times;
    }
    return [code(lengths.subarray(0, literals)), code(lengths.subarray(literals))];
  };

  let last;
  do {
    last = take(1);
    const type = take(2);
    if (type === 0) {
      bits = count = 0;  // a stored block starts at a byte
      if (at + 4 > input.length) fail('the stream ends early');
      const length = input[at] | (input[at + 1] << 8);
      if ((length ^ 0xffff) !== (input[at + 2] | (input[at + 3] << 8))) fail('a bad stored block');
      at += 4;
      if (at + length > input.length) fail('the stream ends early');
      room(length);
      out.set(input.subarray(at, at + length), size);
      size += length;
      at += length;
    } else if (type === 1 || type === 2) {
      const [literals, distances] = type === 1 ? fixed() : dynamic();
      for (let symbol = decode(literals); symbol !== 256; symbol = decode(literals)) {
        if (symbol < 256) {
          room(1);
          out[size++] = symbol;
          continue;
        }
        if (symbol > 285) fail('a bad length');
        const [lengthBase, lengthExtra] = LENGTHS[symbol - 257];
        const length = lengthBase + take(lengthExtra);
        const d = decode(distances);
        if (d >= 30) fail('a bad distance');
        const distance = DISTANCES[d][0] + take(DISTANCES[d][1]);
        if (distance > size) fail('a distance before the start');
        room(length);
        for (let i = 0; i < length; i++, size++) out[size] = out[size - distance];
      }
    } else {
      fail('a bad block type');
    }
  } while (!last);

  // Adler-32 of what came out, most significant byte first.
  bits = count = 0;
  if (at + 4 > input.length) fail('the stream ends early');
  let a = 1;
  let b = 0;
  for (let i = 0; i < size; i++) {
    a = (a + out[i]) % 65521;
    b = (b + a) % 65521;
  }
  const stored = ((input[at] << 24) | (input[at + 1] << 16) | (input[at + 2] << 8) |
                  input[at + 3]) >>> 0;
  if (((b << 16) | a) >>> 0 !== stored) fail('the checksum differs');
  return out.subarray(0, size);
}
