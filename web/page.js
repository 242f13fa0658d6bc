'use strict';
// The page: every action runs permatool's core on the file's bytes, as permatool runs on a
// file; every word about the image comes from the core. Nothing is sent anywhere.
const $ = (id) => document.getElementById(id);
const SVG = 'http://www.w3.org/2000/svg';
// An older browser than those the page names keeps their names on screen, not a broken page;
// where the script does not even parse, they stay there too.
if (typeof WebAssembly !== 'object' || !('arrayBuffer' in Blob.prototype) ||
    typeof HTMLDialogElement !== 'function' || !('showModal' in HTMLDialogElement.prototype)) {
  throw new Error('permatool: this browser is too old for the page');
}
$('old-browser').hidden = true;
let tool = null;  // the module, once loaded
// The file as opened, as changed so far, and as last downloaded.
let file = null;  // {name, original, bytes, saved, changes: [lines]}

// ---- Calls into the module -------------------------------------------------------------

function withBytes(bytes, use) {
  const at = tool._page_alloc(bytes.length);
  tool.HEAPU8.set(bytes, at);
  try {
    return use(at);
  } finally {
    tool._page_free(at);
  }
}

function withText(text, use) {
  const size = tool.lengthBytesUTF8(text) + 1;
  const at = tool._page_alloc(size);
  tool.stringToUTF8(text, at, size);
  try {
    return use(at);
  } finally {
    tool._page_free(at);
  }
}

function takeResult(r) {
  const n = tool._page_file_size(r);
  const at = tool._page_file(r);
  const result = {
    status: tool._page_status(r),
    out: tool.UTF8ToString(tool._page_out(r)),
    err: tool.UTF8ToString(tool._page_err(r)),
    file: n ? tool.HEAPU8.slice(at, at + n) : null,
  };
  tool._page_release(r);
  return result;
}

function takeJson(at) {
  const value = JSON.parse(tool.UTF8ToString(at));
  tool._page_free(at);
  return value;
}

// permatool's command `args` (the command, its options and values, no FILE) on `bytes`, the
// file named `name`: the name goes as data, never as a word of the command.
function run(bytes, args, name = file.name) {
  return withBytes(bytes, (b) => withText(name, (n) =>
    withText(args.join('\n'), (t) => takeResult(tool._page_run(b, bytes.length, n, t)))));
}

function view(bytes, name) {
  return withBytes(bytes, (b) =>
    withText(name, (n) => takeJson(tool._page_view(b, bytes.length, n))));
}

function pilotValue(name, text) {
  return withText(name, (n) => withText(text, (t) => takeJson(tool._page_pilot_value(n, t))));
}

// ---- Opening a file --------------------------------------------------------------------

function say(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

async function open(picked) {
  say('');
  document.body.dataset.ready = 'busy';
  try {
    // A file that cannot hold the image is never read: it may be huge.
    if (!tool._page_holds_image(picked.size)) {
      const wrong = withText(picked.name, (n) => takeResult(tool._page_wrong_size(n, picked.size)));
      say(wrong.err);
      return;
    }
    const bytes = new Uint8Array(await picked.arrayBuffer());
    const seen = view(bytes, picked.name);
    if (seen.status !== 0) {
      say(seen.err);
      return;
    }
    file = {name: picked.name, original: bytes, bytes, saved: bytes, changes: []};
    show(seen);
  } catch (e) {
    say(String(e));
  } finally {
    document.body.dataset.ready = 'result';
  }
}

// ---- Showing the image -----------------------------------------------------------------

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, attrs || {});
  e.append(...children);
  return e;
}

function show(seen) {
  if (!seen) seen = view(file.bytes, file.name);
  $('image').hidden = false;
  const check = run(file.bytes, ['check']);
  $('verdict').textContent = check.out + check.err;
  $('verdict').className = seen.checksum.bad ? 'bad' : '';
  $('fix-words').textContent = seen.checksum.fixKeeps;
  $('reset-words').textContent = seen.checksum.resetErases;
  $('fix').disabled = !seen.checksum.bad;
  showSettings(seen);
  showLog(seen);
  showChanges();
  showReport();
}

// The form of setting `s`; `typed` says what the pilot types: {label, as (the name set's
// pilot units take), text (the value now), about (more beside the range)}.
function setting(s, typed, locked) {
  const id = 'set-' + s.name;
  const input = el('input', {type: 'text', id, value: typed.text, readOnly: locked,
    inputMode: 'decimal', autocomplete: 'off'});
  const apply = el('button', {type: 'submit', textContent: 'Apply', disabled: locked});
  const factory = el('button', {type: 'button', textContent: 'Factory value',
    disabled: locked || !s.changed});
  apply.setAttribute('aria-label', 'Apply ' + typed.label);
  factory.setAttribute('aria-label', 'Factory value for ' + typed.label);
  const error = el('p', {className: 'bad', id: id + '-error', hidden: true});
  error.setAttribute('role', 'alert');
  input.setAttribute('aria-describedby', id + '-about ' + id + '-error');
  const about = el('span', {id: id + '-about'}, ' ', typed.about,
    ' range ' + s.rangeText + ', factory ' + s.factoryText,
    s.changed ? el('span', {className: 'changed-mark', textContent: ' changed'}) : '');
  const form = el('form', {className: 'setting' + (s.changed ? ' changed' : '')},
    el('label', {htmlFor: id}, typed.label), ' ', input, ' ', apply, factory, about, error);
  form.dataset.setting = s.name;
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const value = pilotValue(typed.as, input.value.trim());
    if (!value.ok) {
      error.textContent = value.error;
      error.hidden = false;
      return;
    }
    change(['set', value.assignment], error);
  });
  factory.addEventListener('click', () =>
    change(['set', s.name + '=' + s.factory], error));
  return form;
}

// "2.50 m/s" -> ["2.50", "m/s"]
function split(text) {
  const space = text.indexOf(' ');
  return space < 0 ? [text, ''] : [text.slice(0, space), text.slice(space + 1)];
}

function showSettings(seen) {
  const locked = seen.checksum.bad;
  $('settings-locked').hidden = !locked;
  const list = $('settings');
  list.textContent = '';
  for (const s of seen.settings) {
    if (s.name === 'table') {
      // The altitude table is chosen by its QNH, its index shown beside.
      const t = seen.table;
      const [qnh, unit] = split(t.qnhText);
      list.append(setting(Object.assign({}, s, {rangeText: t.rangeText}),
        {label: 'QNH (' + unit + ')', as: 'qnh', text: qnh,
          about: 'table ' + t.index + ' (' + t.shiftText + ');'}, locked));
    } else {
      const [value, unit] = split(s.valueText);
      list.append(setting(s, {label: s.label + (unit ? ' (' + unit + ')' : ''), as: s.name,
        text: value, about: ''}, locked));
    }
  }
}

// ---- The log -------------------------------------------------------------------------

function csvRows(text) {
  return text.split('\r\n').filter((l) => l).map((l) => l.split(','));
}

function showLog(seen) {
  const rows = csvRows(run(file.bytes, ['log', '--csv']).out);
  const head = rows.shift();
  const table = $('log');
  table.textContent = '';
  const top = el('tr');
  head.slice(0, -1).forEach((h) => top.append(el('th', {scope: 'col', textContent: h})));
  table.append(el('thead', {}, top));
  const body = el('tbody');
  rows.forEach((cells, i) => {
    const tr = el('tr', {className: seen.records[i].inUse ? '' : 'unused'});
    cells.slice(0, -1).forEach((c) => tr.append(el('td', {textContent: c})));
    body.append(tr);
  });
  table.append(body);
  table.classList.toggle('show-unused', $('unused').checked);
  const log = run(file.bytes, ['log']).out;
  $('totals').textContent = log.slice(log.lastIndexOf('\n\n') + 2);
  drawChart(seen.records.filter((r) => r.inUse), head);
}

// Shared fixed axes: every image is drawn to the same scale.
const ALT_TOP_M = 5000;
const RATE_TOP_CM = 1000;
const BARS = [
  {key: 'launch', column: 9, top: ALT_TOP_M},
  {key: 'max', column: 10, top: ALT_TOP_M},
  {key: 'lz', column: 11, top: ALT_TOP_M},
  {key: 'climb', column: 12, top: RATE_TOP_CM},
  {key: 'sink', column: 13, top: RATE_TOP_CM},
];

function svg(tag, attrs, text) {
  const e = document.createElementNS(SVG, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  if (text !== undefined) e.textContent = text;
  return e;
}

function drawChart(flights, head) {
  const chart = $('chart');
  chart.textContent = '';
  if (!flights.length) return;
  // Labels of values past an axis stack above it, a row for each kind of bar.
  const bar = 8, gap = 10, left = 56, right = 30, top = 64, height = 160;
  const group = BARS.length * bar + gap;
  const width = left + right + flights.length * group;
  const root = svg('svg', {viewBox: '0 0 ' + width + ' ' + (top + height + 36), role: 'img'});
  root.setAttribute('aria-label', 'Flight log chart');
  // A few flights are not blown up to the page's width.
  root.setAttribute('width', width * 1.5);
  const base = top + height;
  root.append(svg('line', {x1: left, y1: base, x2: width - right, y2: base, stroke: '#000'}));
  root.append(svg('text', {x: 0, y: top + 4}, ALT_TOP_M + ' m'));
  root.append(svg('text', {x: 0, y: base}, '0'));
  root.append(svg('text', {x: 0, y: top + 16}, RATE_TOP_CM + ' cm/s'));
  root.append(svg('line', {x1: left, y1: top, x2: width - right, y2: top, stroke: '#ccc'}));
  flights.forEach((f, n) => {
    const x0 = left + n * group;
    BARS.forEach((b, k) => {
      const value = f[b.key];
      const past = value > b.top;
      const h = Math.round(Math.min(value, b.top) / b.top * height);
      const r = svg('rect', {x: x0 + k * bar, y: base - h, width: bar - 1, height: h,
        class: 'bar-' + b.key + (past ? ' past' : '')});
      r.append(svg('title', {}, head[b.column] + ', record ' + f.index + ': ' + value));
      root.append(r);
      if (past) {
        root.append(svg('text', {x: x0 + k * bar, y: top - 4 - k * 11, class: 'past-label'},
          String(value)));
      }
    });
    root.append(svg('text', {x: x0, y: base + 14}, String(f.index)));
  });
  const legend = el('p', {className: 'legend'});
  BARS.forEach((b) => legend.append(el('span', {className: 'key-' + b.key}, head[b.column])));
  chart.append(root, legend);
}

// ---- Changes and downloads -------------------------------------------------------------

// Runs a command that changes the image; what it refuses or finds already done is shown in
// `where` and nothing changes.
function change(args, where) {
  const done = run(file.bytes, args);
  if (!done.file) {
    const shown = where || $('message');
    shown.textContent = (done.err + done.out).trim();
    shown.hidden = false;
    return;
  }
  say('');
  file.bytes = done.file;
  file.changes.push(done.out.trim().split('\n').pop());
  // The form is drawn anew: keep the keyboard where it was.
  const focused = document.activeElement && document.activeElement.id;
  show();
  const again = focused && document.getElementById(focused);
  if (again) again.focus();
}

function showChanges() {
  const list = $('changes');
  list.textContent = '';
  file.changes.forEach((c) => list.append(el('li', {textContent: c})));
  $('download').disabled = !unsaved();
  $('no-changes').hidden = file.changes.length > 0;
}

function same(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function unsaved() {
  return file !== null && !same(file.bytes, file.saved);
}

// "flight.img" -> "flight-changed.img": the original file is never the target.
function changedName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) + '-changed' + name.slice(dot) : name + '-changed';
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], {type}));
  const a = el('a', {href: url, download: name});
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- The report ------------------------------------------------------------------------

function showReport() {
  const parts = [['check'], ['show'], ['log']].map((c) => {
    const r = run(file.bytes, c);
    return '$ permatool ' + c[0] + ' ' + file.name + '\n' + r.err + r.out;
  });
  $('report').value = parts.join('\n');
}

// ---- Wiring ---------------------------------------------------------------------------

$('file').addEventListener('change', (e) => {
  if (e.target.files.length) open(e.target.files[0]);
  e.target.value = '';
});
const drop = document.body;
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  $('drop').classList.add('over');
});
drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  $('drop').classList.remove('over');
  if (e.dataTransfer.files.length) open(e.dataTransfer.files[0]);
});
$('fix').addEventListener('click', () => change(['fix']));
$('reset').addEventListener('click', () => {
  const seen = view(file.bytes, file.name);
  $('confirm-text').textContent = seen.checksum.resetErases;
  $('confirm-yes').textContent = 'Reset, erasing ' + seen.resetErases + ' flights';
  $('confirm').showModal();
});
$('confirm-yes').addEventListener('click', () => {
  $('confirm').close();
  change(['reset']);
});
$('confirm-no').addEventListener('click', () => $('confirm').close());
$('unused').addEventListener('change', (e) =>
  $('log').classList.toggle('show-unused', e.target.checked));
$('download').addEventListener('click', () => {
  download(file.bytes, changedName(file.name), 'application/octet-stream');
  file.saved = file.bytes;
  showChanges();
});
$('csv').addEventListener('click', () => {
  const dot = file.name.lastIndexOf('.');
  const base = dot > 0 ? file.name.slice(0, dot) : file.name;
  download(new TextEncoder().encode(run(file.bytes, ['log', '--csv']).out),
    base + '-log.csv', 'text/csv');
});
$('copy').addEventListener('click', () => {
  $('report').select();
  if (navigator.clipboard) navigator.clipboard.writeText($('report').value).catch(() => {});
});
window.addEventListener('beforeunload', (e) => {
  if (unsaved()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

createPermatool().then((m) => {
  tool = m;
  document.body.dataset.ready = 'yes';
  $('file').disabled = false;
});
